// A bounded random run of the whole program: keys and clicks drawn from the
// real commands (moving, copy, cut, paste, replace, edit, add), answers that
// never quit, fixed seeds. After every step each entry the run has not
// touched must stand in the file byte for byte as it stood at the start.
// KIPLEX_SOAK_STEPS sets the steps of each seed (a short run by default).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "session.h"
#include "store/entry_extent.h"

namespace kiplex {
namespace {

std::string Config() {
  return "\\parameters{\nversion = 1.3b\nauxdir = [bibdir]\ncheckduplicate = no\n"
         "autocapitalize = no\naddmultiple = no\neditfields = required\n}\n"
         "\\fields{\nauthor\ntitle\nyear\n}\n"
         "\\entrytypes{\narticle{author, title}\nmisc{title}\n}\n"
         "\\showformat{\n<<author>>\\cr{0}<<title>>\n}\nend\n";
}

// Entries laid out as users have them: on lines of their own, two on a
// line, text between them, a field that is no declared one.
std::string Bibliography() {
  std::string text = "% kept as it is\n";
  for (int i = 1; i <= 14; ++i) {
    const std::string n = std::to_string(i);
    if (i % 5 == 0) {
      text +=
          "@misc{m" + n + ", title={Title " + n + "}} @misc{s" + n + ", title={Side " + n + "}}\n";
    } else {
      text += "@article{a" + n + ",\n  author = {Author " + n + "},\n  title  = {Title " + n +
              "},\n  extra = \"kept " + n + "\"\n}\n";
    }
    if (i % 3 == 0) text += "text between entries " + n + "\n";
    text += "\n";
  }
  return text;
}

// Each entry of a file by label: its bytes (every one, for labels that stand twice).
std::multimap<std::string, std::string> EntriesOf(const std::string& text) {
  std::multimap<std::string, std::string> entries;
  EntryScan scan([&](const EntrySpan& span) {
    entries.emplace(span.key.label, text.substr(static_cast<size_t>(span.start),
                                                static_cast<size_t>(span.end - span.start)));
  });
  scan.Feed(text);
  scan.End();
  return entries;
}

// The label of the entry shown ("" for none).
std::string Current(const ScreenSession& s) {
  const std::string top = TopLine(s);
  const size_t first = top.find(' '), second = top.find(' ', first + 1);
  if (first == std::string::npos || second == std::string::npos) return "";
  return top.substr(first + 1, second - first - 1);
}

// The main menu waits, with no box or pull-down over the entry window.
bool AtMainMenu(const ScreenSession& s) {
  if (s.Row(1).substr(0, 8) != "  Next  " || s.Row(2).rfind("▲", 0) != 0) return false;
  for (int row = 2; row <= 25; ++row)
    for (const char* corner : {"╔", "┌"})
      if (s.Row(row).find(corner) != std::string::npos) return false;
  return true;
}

class Soak {
 public:
  Soak(ScreenSession& s, unsigned seed) : s_(s), random_(seed) {
    for (const auto& [label, bytes] : EntriesOf(s.ReadFile("refs.bib")))
      untouched_.emplace(label, bytes);
  }

  // One command drawn at random, then back to the main menu.
  void Step() {
    const int pick = std::uniform_int_distribution<int>(0, 99)(random_);
    const std::string current = Current(s_);
    if (pick < 25) {
      s_.Type("N");
    } else if (pick < 35) {
      s_.Type("B");
    } else if (pick < 42) {
      s_.Click(1, 3);  // " Next " on the menu bar
    } else if (pick < 47) {
      s_.Click(1, 9);  // " Back "
    } else if (pick < 55) {
      s_.Type("EO");  // copy
    } else if (pick < 63) {
      Touch(current);
      s_.Type("EC");  // cut
      Answer("Y");
    } else if (pick < 71) {
      s_.Type("EP");  // paste
    } else if (pick < 76) {
      Touch(current);
      s_.Type("ER");  // replace by the clipboard
      Answer("Y");
    } else if (pick < 92) {
      Touch(current);
      EditTitle();
    } else {
      AddAtEnd();
    }
    BackToMainMenu();
  }

  // Every entry not touched stands in the file as it stood.
  void Check(int step) {
    const std::multimap<std::string, std::string> now = EntriesOf(s_.ReadFile("refs.bib"));
    for (const auto& [label, bytes] : untouched_) {
      bool found = false;
      for (auto [at, end] = now.equal_range(label); at != end && !found; ++at)
        found = at->second == bytes;
      EXPECT_TRUE(found) << "after step " << step << ", entry " << label << " is not as it was:\n"
                         << s_.ReadFile("refs.bib");
    }
  }

  size_t Untouched() const { return untouched_.size(); }

 private:
  void Touch(const std::string& label) { untouched_.erase(label); }

  // A question, if one is asked, gets `keys`.
  void Answer(const std::string& keys) {
    if (!AtMainMenu(s_)) s_.Type(keys);
  }

  // The title of the entry shown, edited in the entry editor and saved.
  void EditTitle() {
    s_.Type("EE");
    for (int row = 2; row <= 25; ++row) {
      if (s_.Row(row).find("Title") == std::string::npos &&
          s_.Row(row).find("Side") == std::string::npos)
        continue;
      s_.Click(row, 10);
      s_.Type("<end> z<enter>S");
      return;
    }
  }

  void AddAtEnd() {
    const std::string name = "new" + std::to_string(++added_);
    s_.Type("AE");
    if (!OnScreen(s_, "Enter entry name")) return;
    s_.Type(name + "<enter>");
    if (OnScreen(s_, " Which? ")) s_.Type("DSomeone<enter>Added<enter>S");
  }

  // Boxes left open are closed, the way a user gets out of them.
  void BackToMainMenu() {
    for (int i = 0; i < 6 && !AtMainMenu(s_); ++i) s_.Type(i % 2 ? "<enter>" : "<esc>");
  }

  ScreenSession& s_;
  std::mt19937 random_;
  std::multimap<std::string, std::string> untouched_;
  int added_ = 0;
};

TEST(Soak, RandomCommandsLeaveEveryUntouchedEntryByteForByte) {
  const char* steps = std::getenv("KIPLEX_SOAK_STEPS");
  const int count = steps ? std::atoi(steps) : 60;
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SessionOptions options = OnFile(Bibliography());
    options.config = Config();
    ScreenSession s(options);
    Soak soak(s, seed);
    for (int step = 1; step <= count && !testing::Test::HasFailure(); ++step) {
      soak.Step();
      ASSERT_FALSE(s.Ended()) << "the program ended at step " << step << "\n" << s.Screen();
      soak.Check(step);
    }
    EXPECT_GT(soak.Untouched(), 0u);
  }
}

}  // namespace
}  // namespace kiplex

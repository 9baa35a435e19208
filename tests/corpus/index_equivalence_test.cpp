// The entry index changes nothing the user sees: on every corpus file a
// random run of moves (Next, Back, Goto Number and Label, the entry list,
// the overview, the pattern switched on and off, cOpy, Replace, Cut and
// Paste) is typed into the whole program with its index and again without
// it, and every screen, with the entry's numbers on its frame, must be
// the same.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "corpus_fixture.h"
#include "session.h"

namespace kiplex {
namespace {

struct Step {
  std::string keys;
  std::string screen;
};

// The keys of the entries' headers, in file order.
std::vector<std::string> Keys(const std::string& text) {
  std::vector<std::string> keys;
  static const std::regex header(R"(^[ \t]*@[A-Za-z]+[ \t]*[{(][ \t]*([A-Za-z0-9:_-]+))");
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::smatch m;
    const std::string line = text.substr(from, end - from);
    if (std::regex_search(line, m, header)) keys.push_back(m[1]);
    from = end + 1;
  }
  return keys;
}

class Moves {
 public:
  Moves(unsigned seed, std::vector<std::string> keys) : random_(seed), keys_(std::move(keys)) {}

  std::string Next() {
    const int count = static_cast<int>(keys_.size());
    switch (Pick(13)) {
      case 0:
      case 1: return "N";
      case 2:
      case 3:
      case 4: return "B";
      case 5: return "GN" + std::to_string(Pick(count + 2) + 1) + "<enter>";
      case 6: return "GL" + keys_[Pick(count)].substr(0, 4) + "<enter>";
      case 7: return "GE" + Repeat("<pgdn>", Pick(4)) + (Pick(2) ? "<right><enter>" : "<esc>");
      case 8:
        return "GO" + Repeat("<pgdn>", Pick(4)) + Repeat("<pgup>", Pick(2)) +
               (Pick(2) ? "<down><enter>" : "<esc>");
      case 9:
        if (!patternSet_) {
          patternSet_ = true;
          return "PA" + std::string(Pick(2) ? "an" : "in") + "<enter><enter>";
        }
        return "PO<enter>";
      case 10: copied_ = true; return "EO";
      case 11:
        if (copied_) return Pick(2) ? "ERY" : "EP";
        return "EO";
      default: return "ECY";
    }
  }

 private:
  int Pick(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random_); }
  static std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }

  std::mt19937 random_;
  std::vector<std::string> keys_;
  bool patternSet_ = false, copied_ = false;
};

// Boxes that wait for an answer (a message, a question of Yes or No) get the
// answer that changes nothing.
std::string Dismiss(ScreenSession& s) {
  std::string typed;
  for (int turn = 0; turn < 4; ++turn) {
    const std::string screen = s.Screen();
    std::string key;
    if (screen.find("│ Ok │") != std::string::npos) key = "<enter>";
    else if (screen.find("│ Yes │") != std::string::npos) key = "n";
    else break;
    s.Type(key);
    typed += key;
  }
  return typed;
}

// The screen with the session's own directory (a new one each run) taken out.
std::string Screen(const ScreenSession& s) {
  std::string screen = s.Screen();
  const std::string dir = s.Dir().string();
  for (size_t at; (at = screen.find(dir)) != std::string::npos;)
    screen.replace(at, dir.size(), "DIR");
  static const std::regex cut(R"(\.\.[^═\s]*refs\.bib)");
  return std::regex_replace(screen, cut, "..refs.bib");
}

SessionOptions On(const std::string& text, bool index) {
  SessionOptions o = OnFile(text);
  o.entryIndex = index;
  return o;
}

TEST(EntryIndexEquivalence, RandomMovesShowTheSameScreensWithAndWithoutTheIndex) {
  const std::vector<std::string> files = corpus::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus (KIPLEX_CORPUS_DIR)";
  constexpr int kMoves = 80;
  int compared = 0, indexed = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    const std::string text = corpus::ReadWhole(files[f]);
    const std::vector<std::string> keys = Keys(text);
    if (keys.size() < 2 * 16) continue;  // too few entries for checkpoints
    SCOPED_TRACE(files[f]);
    std::vector<Step> steps;
    {
      ScreenSession s(On(text, true));
      Moves moves(static_cast<unsigned>(f) + 1, keys);
      for (int i = 0; i < kMoves && !s.Ended(); ++i) {
        Step step{moves.Next(), ""};
        s.Type(step.keys);
        step.keys += Dismiss(s);
        step.screen = Screen(s);
        steps.push_back(step);
      }
      if (s.ProgramStore().index.Size() > 0) ++indexed;
    }
    ScreenSession s(On(text, false));
    for (size_t i = 0; i < steps.size(); ++i) {
      s.Type(steps[i].keys);
      ASSERT_EQ(Screen(s), steps[i].screen) << "move " << i << ": " << steps[i].keys;
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
  EXPECT_GT(indexed, compared / 2);  // the index served most runs
}

}  // namespace
}  // namespace kiplex

// Every item of the menu bar and of every pull-down answers a click, built or
// not: after the click, and the box or dialog it opens, the program takes the
// next key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "session.h"

namespace kiplex {
namespace {

// Answers whatever the click opened the way that changes nothing, until the
// main screen is back; returns what was answered, e.g. "Ok".
std::string Answer(ScreenSession& s) {
  std::string answered;
  for (int turn = 0; turn < 5; ++turn) {
    if (OnScreen(s, "│ Yes │")) {
      s.Type("n");
      answered += "YesNo ";
    } else if (OnScreen(s, "│ Ok │")) {
      s.Type("<enter>");
      answered += "Ok ";
    } else if (OnScreen(s, "│ Resume │")) {
      s.Type("<enter>");
      answered += "Resume ";
    } else if (OnScreen(s, "Goto where?") || OnScreen(s, "Goto entry number") ||
               OnScreen(s, " Change to: ")) {
      s.Type("<esc><enter>");
      answered += "Line ";
    } else if (OnScreen(s, "[■]")) {
      s.Type("<esc>");
      answered += "List ";
    } else {
      break;
    }
  }
  return answered;
}

// The program answers a key: Quit asks its question, and No goes back.
void ExpectItAnswersTheNextKey(ScreenSession& s, const std::string& what) {
  ASSERT_FALSE(s.Ended()) << what;
  s.Type("Q");
  EXPECT_TRUE(OnScreen(s, "Really leave?")) << what << "\n" << s.Screen();
  s.Type("n");
  EXPECT_FALSE(OnScreen(s, "Really leave?")) << what << "\n" << s.Screen();
}

const char kBib[] = "@book{one,\n  title = {One}\n}\n\n@book{two,\n  title = {Two}\n}\n";

struct BarItem {
  const char* name;
  int col;
};
const std::vector<BarItem> kBar = {{"Next", 3},  {"Back", 10}, {"Goto", 17},    {"Edit", 24},
                                   {"Add", 31},  {"Dump", 37}, {"Pattern", 44}, {"Files", 54},
                                   {"Misc", 62}, {"Quit", 75}};

TEST(MenuClicks, EveryBarItemAnswersAClick) {
  ScreenSession s(OnFile(kBib));
  for (const BarItem& item : kBar) {
    SCOPED_TRACE(item.name);
    s.Click(1, item.col);
    std::string answered = Answer(s);
    if (std::string(item.name) == "Goto" || std::string(item.name) == "Edit" ||
        std::string(item.name) == "Dump" || std::string(item.name) == "Misc" ||
        std::string(item.name) == "Add") {
      EXPECT_TRUE(OnScreen(s, "Quit")) << s.Screen();  // its pull-down is open: Esc leaves it
      s.Type("<esc>");
      answered += Answer(s);
    }
    if (std::string(item.name) == "Pattern") {
      // The editor on an empty pattern: its field chooser, then the editor, each left with Esc.
      EXPECT_TRUE(OnScreen(s, "Edit Pattern")) << s.Screen();
      s.Type("<esc><esc>");
      EXPECT_FALSE(OnScreen(s, "Edit Pattern")) << s.Screen();
    }
    if (std::string(item.name) == "Files") {
      EXPECT_EQ(answered, "List ") << "the dialog, left with Esc";
    }
    ExpectItAnswersTheNextKey(s, item.name);
  }
}

struct PullDown {
  const char* name;
  int barCol;  // where the bar item is clicked
  int left;    // the pull-down's left column
  int items;   // its items, the last being Quit
};

TEST(MenuClicks, EveryPullDownItemAnswersAClick) {
  const std::vector<PullDown> pullDowns = {
      {"Goto", 17, 16, 6}, {"Edit", 24, 23, 6}, {"Misc", 62, 61, 9}};
  // What each Misc item shows, answered as Answer does: About, Count,
  // Validate (the list of what the entries lack), Options, cHange dir, the
  // shell (a command that ends at once), Suspend, Reset.
  const std::vector<std::string> misc = {"Ok ",  "Ok ", "List ",   "List ",
                                         "Line ", "",    "Resume ", ""};
  setenv("COMSPEC", "/bin/true", 1);
  SessionOptions options = OnFile(kBib);
  options.readOnly = {"refs.bib"};  // the entry commands answer with their refusals
  ScreenSession s(options);
  s.Type("N");
  for (const PullDown& p : pullDowns) {
    for (int item = 1; item <= p.items; ++item) {
      const std::string what = std::string(p.name) + " item " + std::to_string(item);
      SCOPED_TRACE(what);
      s.Click(1, p.barCol);
      ASSERT_TRUE(OnScreen(s, "Quit")) << s.Screen();
      s.Click(2 + item, p.left + 3);
      const std::string answered = Answer(s);
      if (std::string(p.name) == "Misc" && item < p.items) {
        EXPECT_EQ(answered, misc[item - 1]);
      }
      ExpectItAnswersTheNextKey(s, what);
    }
  }
  EXPECT_EQ(s.ReadFile("refs.bib"), kBib);  // nothing was changed by the answers
  unsetenv("COMSPEC");
}

// A double click on a box's button closes the box; the second click is
// consumed with the first and does not act on what lies under the box.
TEST(MenuClicks, TheSecondClickOfADoubleClickThatClosesABoxIsConsumed) {
  SessionOptions options = OnFile(kBib);
  options.readOnly = {"refs.bib"};
  ScreenSession s(options);
  s.Type("N");
  s.Click(1, 31);  // Add on a read-only file: an error box
  ASSERT_TRUE(OnScreen(s, "is Read Only!")) << s.Screen();
  s.Click(11, 40);  // the "Ok" button
  s.Click(11, 40);  // the same cell again at once: over the entry text, edit by mouse
  EXPECT_FALSE(OnScreen(s, "is Read Only!")) << s.Screen();
  s.Advance(1000);
  s.Click(11, 40);  // later, a click of its own
  EXPECT_TRUE(OnScreen(s, "is Read Only!")) << s.Screen();
  s.Type("<enter>");
  ExpectItAnswersTheNextKey(s, "after the boxes");
}

// A double click on a row of the entry list chooses it; the second click does
// not land on the main window.
TEST(MenuClicks, ADoubleClickInTheEntryListLeavesTheMainWindowWithoutABox) {
  SessionOptions options = OnFile(kBib);
  options.readOnly = {"refs.bib"};
  ScreenSession s(options);
  s.Type("GE");
  ASSERT_TRUE(OnScreen(s, "[■]")) << s.Screen();
  s.Click(4, 20);  // the second key, "two"
  s.Click(4, 20);
  EXPECT_EQ(TopLine(s), "▲ two 2 ▲") << s.Screen();
  EXPECT_FALSE(OnScreen(s, "Read Only")) << s.Screen();
  ExpectItAnswersTheNextKey(s, "after the list");
}

}  // namespace
}  // namespace kiplex

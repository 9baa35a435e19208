// Undo: the changes of the run taken back one by one, each by a safe
// replace of the whole file proved by reading it back, to the file's
// first state; refused when another program changed the file since.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "session.h"

namespace kiplex {
namespace {

std::string Config() {
  return "\\parameters{\nversion = 1.3b\nauxdir = [bibdir]\ncheckduplicate = yes\n"
         "autocapitalize = no\naddmultiple = no\neditfields = required\nkeeplayout = yes\n}\n"
         "\\fields{\nauthor\ntitle\n}\n"
         "\\entrytypes{\narticle{author, title}\nmisc{title}\n}\n"
         "\\showformat{\n<<author>>\\cr{0}<<title>>\n}\nend\n";
}

const char kBib[] =
    "% head\r\n"
    "@article{one, author = {Ann}, title = {First}}\r\n"
    "@misc{two,\r\n  title = {Second}\r\n} @misc{three, title={Third}}\r\n"
    "% tail\r\n";

TEST(Undo, TakesBackAnEditACutAnAddAndAPasteStepByStep) {
  SessionOptions o = OnFile(kBib);
  o.config = Config();
  ScreenSession s(o);
  std::vector<std::string> states = {kBib};

  s.Type("NEE");  // edit the title of "one"
  const int row = RowOf(s, "First");
  ASSERT_GT(row, 0) << s.Screen();
  s.Click(row, 10);
  s.Type("<esc>Changed<enter>S");
  states.push_back(s.ReadFile("refs.bib"));
  ASSERT_NE(states.back(), states[0]);

  s.Type("N");  // cut "two"
  s.Type("EC<enter>");
  states.push_back(s.ReadFile("refs.bib"));
  ASSERT_EQ(states.back().find("Second"), std::string::npos);

  s.Type("AE");  // add at the end of the file
  s.Type("new<enter>");
  ASSERT_TRUE(OnScreen(s, " Which? ")) << s.Screen();
  s.Type("DBen<enter>Added<enter>S");
  states.push_back(s.ReadFile("refs.bib"));
  ASSERT_NE(states.back().find("{new,"), std::string::npos);

  s.Paste("@misc{pasted, title={P}}\n");
  s.Type("<enter>");
  states.push_back(s.ReadFile("refs.bib"));
  ASSERT_NE(states.back().find("pasted"), std::string::npos);

  for (size_t back = states.size() - 1; back > 0; --back) {
    SCOPED_TRACE(back);
    s.Type("EU");
    EXPECT_EQ(s.ReadFile("refs.bib"), states[back - 1]) << s.Screen();
    EXPECT_TRUE(OnScreen(s, " Next ")) << s.Screen();
  }
  s.Type("EU");
  EXPECT_TRUE(OnScreen(s, " Nothing to undo. ")) << s.Screen();
  EXPECT_EQ(s.ReadFile("refs.bib"), kBib);
  EXPECT_EQ(s.ReadFile("refs.bak"), kBib);
}

TEST(Undo, NothingToUndoAtTheStart) {
  SessionOptions o = OnFile(kBib);
  o.config = Config();
  ScreenSession s(o);
  s.Type("EU");
  EXPECT_TRUE(OnScreen(s, " Nothing to undo. ")) << s.Screen();
}

TEST(Undo, RefusedWhenAnotherProgramChangedTheFileSince) {
  SessionOptions o = OnFile(kBib);
  o.config = Config();
  ScreenSession s(o);
  s.Type("NEC<enter>");  // cut "one"
  const std::string cut = s.ReadFile("refs.bib");
  const std::string outside = cut + "@misc{other, title={O}}\r\n";
  std::ofstream(s.Dir() / "refs.bib", std::ios::binary) << outside;
  s.Type("EU");
  EXPECT_TRUE(OnScreen(s, "nothing was undone.")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(s.ReadFile("refs.bib"), outside);
}

}  // namespace
}  // namespace kiplex

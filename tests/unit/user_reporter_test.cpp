// The store's questions and boxes as the user meets them: the box of an
// unbalanced value, the two-answer questions and the " Enter new AuxDir: "
// line, on the headless screen.
#include "core/user_reporter.h"

#include "headless_fixture.h"
#include "tui/widgets.h"

namespace kiplex {
namespace {

using UserReporterTest = HeadlessTest;

TEST_F(UserReporterTest, AnUnbalancedValueIsShownWithOK) {
  WhileWaiting([] {
    EXPECT_NE(Row(6).find(" The following text is unbalanced: "), std::string::npos);
    EXPECT_NE(Row(7).find(" a{b\"c "), std::string::npos);
    EXPECT_NE(Row(9).find("│ OK │"), std::string::npos);
  });
  Type("\r");
  UserReporter().Unbalanced("a{b\"c");
  EXPECT_TRUE(ScriptDone());
}

// 300 characters: the box shows 252 of them and "...", in lines as wide
// as the widest box.
TEST_F(UserReporterTest, ALongUnbalancedValueIsShownCut) {
  WhileWaiting([] {
    EXPECT_EQ(Row(7, 4, 77), "}" + std::string(73, 'x'));
    EXPECT_EQ(Row(10, 4, 77), std::string(30, 'x') + "..." + std::string(41, ' '));
  });
  Type("\r");
  UserReporter().Unbalanced("}" + std::string(299, 'x'));
  EXPECT_TRUE(ScriptDone());
}

TEST_F(UserReporterTest, AQuestionOffersBothAnswersFirstByDefault) {
  const std::string question = " Not enough disk space in drive /x/: for auxiliary file. ";
  WhileWaiting([] {
    bool both = false;
    for (int r = 1; r <= kScreenRows; ++r)
      if (Row(r).find("│ Disable file edit │") != std::string::npos &&
          Row(r).find("│ Use anyway │") != std::string::npos)
        both = true;
    EXPECT_TRUE(both);
  });
  Type("\r");
  EXPECT_TRUE(UserReporter().AskTwo(question, "", "Disable file edit", "Use anyway"));
  Type(Ext(kScanRight) + "\r");
  EXPECT_FALSE(UserReporter().AskTwo(question, "", "Disable file edit", "Use anyway"));
  EXPECT_TRUE(ScriptDone());
}

// The list is asked for in a box of 76 columns, the old one to edit; Esc
// empties the line.
TEST_F(UserReporterTest, TheNewAuxDirIsAskedForOnOneLine) {
  const std::string old = "/old/aux/";
  WhileWaiting([old] {
    EXPECT_EQ(Row(10, 4, 4), "╔");
    EXPECT_EQ(Row(10, 79, 79), "╗");
    EXPECT_EQ(Row(12, 4, 4), "╚");
    EXPECT_EQ(Row(11, 5, 23), " Enter new AuxDir: ");
    EXPECT_EQ(Row(11, 24, 24 + old.size() - 1), old);
  });
  Type("\x1b\r");
  EXPECT_EQ(UserReporter().AskAuxDir(old), "");
  Type("\x1b/new/dir\r");
  EXPECT_EQ(UserReporter().AskAuxDir(old), "/new/dir");
  EXPECT_TRUE(ScriptDone());
}

}  // namespace
}  // namespace kiplex

/*
 * Turns conditions in postfix notation into codes with CompileCondition and runs them against
 * small entries with EvaluateCondition. The later tests put conditions into \if formats and go
 * through Compile and Draw, since a stack that comes out wrong shows itself at drawing time. Too
 * few values end the program; too many give a box, and drawing goes on.
 */
#include "config/condition.h"

#include <gtest/gtest.h>

#include <string>

#include "showformat_fixture.h"
#include "text/text.h"
#include "view/renderer.h"

namespace kiplex {
namespace {

class Condition : public ShowFormatFixture {};

TEST_F(Condition, EvaluatesPostfixExpressions) {
  const Entry book = MakeEntry("book", "b", {{"author", "A"}, {"isbn", "1"}});
  const Entry article = MakeEntry("article", "a", {{"editor", "E"}});
  const Entry bare = MakeEntry("misc", "m", {});
  // The flags are the results expected for book, article and bare. In "book, inbook, +, isbn, *"
  // the book gives true and false, + makes that true, isbn is filled and * keeps it true. Text in
  // parentheses counts for nothing: "editor (author)" is false for the book although it has an
  // author.
  const struct {
    const char* condition;
    bool book, article, bare;
  } cases[] = {
      {"", true, true, true},
      {"author editor +", true, true, false},
      {"author editor *", false, false, false},
      {"article ^", true, false, true},
      {"book, inbook, +, isbn, *", true, false, false},
      {"Book ISBN *", true, false, false},
      {"author ^ ^", true, false, false},
      {"editor (author)", false, true, false},
  };
  for (const auto& c : cases) {
    const std::string codes = CompileCondition(c.condition);
    EXPECT_EQ(EvaluateCondition(codes, book), c.book) << c.condition;
    EXPECT_EQ(EvaluateCondition(codes, article), c.article) << c.condition;
    EXPECT_EQ(EvaluateCondition(codes, bare), c.bare) << c.condition;
  }
}

TEST_F(Condition, TypeComparedInLowerCaseWithoutBlanks) {
  EXPECT_TRUE(EvaluateCondition(CompileCondition("inbook"), MakeEntry("In Book", "k", {})));
}

TEST_F(Condition, MissingOperandsStopTheProgramWhenDrawn) {
  DrawBox({2, 1, 24, 80}, PlainBox(Colour(kEntry1)));
  const Entry entry = MakeEntry("misc", "k", {{"author", "A"}});
  // + and * need two values and give error 1, ^ needs one and gives error 2. The byte \x81 is 128
  // + 1, the code of author as field 1.
  const struct {
    const char* format;
    std::string message;
  } cases[] = {
      {"\\if{+}{A}}", "Config error 1 in logical expression \"+\""},
      {"\\if{author *}{A}}", "Config error 1 in logical expression \"\x81*\""},
      {"\\if{^}{A}}", "Config error 2 in logical expression \"^\""},
  };
  for (const auto& c : cases) {
    ClearShowFormat();
    Compile({c.format});  // compiling does not look at the stack
    EXPECT_EQ(FatalMessage([&] { Draw(entry, macros, 0, false, false); }), "\n" + c.message + "\n")
        << c.format;
  }
}

TEST_F(Condition, ValuesLeftOverShowAnErrorBoxAndTheLastCounts) {
  DrawBox({2, 1, 24, 80}, PlainBox(Colour(kEntry1)));
  Compile({"\\if{author year}{A}\\else{B}}"});
  std::string shown;
  int waits = 0;
  // Runs while the box waits for a key: it copies the screen, then pushes Enter so that the wait
  // can end.
  terminal_.SetIdleHandler([&](int) {
    ++waits;
    for (int row = 1; row <= 25; ++row) {
      std::u32string line;
      for (int col = 1; col <= 80; ++col) line += terminal_.Cells()[(row - 1) * 80 + col - 1].ch;
      shown += EncodeUtf8(line) + "\n";
    }
    terminal_.PushKeys("\r");
  });
  const std::string expression = EncodeUtf8(Cp437(128 + 1)) + EncodeUtf8(Cp437(128 + 3));
  const struct {
    Entry entry;
    const char* text;
  } cases[] = {
      {MakeEntry("misc", "k", {{"author", "A"}}), "B"},
      {MakeEntry("misc", "k", {{"year", "1"}}), "A"},
  };
  // The year is pushed last and decides: without one the \else text B is drawn, even though author
  // is filled.
  for (const auto& c : cases) {
    shown.clear();
    waits = 0;
    Draw(c.entry, macros, 0, false, false);
    EXPECT_EQ(waits, 1);
    EXPECT_NE(shown.find(" Config error 3 in logical expression \"" + expression + "\" "),
              std::string::npos)
        << shown;
    EXPECT_EQ(GetCharAt(3, 2), static_cast<char32_t>(c.text[0]));
  }
}

}  // namespace
}  // namespace kiplex

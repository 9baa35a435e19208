/*
 * Checks how ShowFormat lines are compiled into a vector of 16-bit codes. The tests compile short
 * definitions through the fixture, spell the codes out as readable text and compare that with the
 * expected form, so a failure shows which code differs. Others read a section directly to see
 * where reading stops, fill a definition up to the size limit and one byte beyond it, and compare
 * the fatal messages of malformed sections. The result lives in the fixture's showFormat, which
 * the cases reuse one after another.
 */
#include "config/showformat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bib/fields.h"
#include "config/condition.h"
#include "config/config_error.h"
#include "core/app.h"
#include "showformat_fixture.h"

namespace kiplex {
namespace {

// The compiled ShowFormat in a readable form: text as it stands, "|" for a
// line end, codes in brackets with field and type names.
std::string Describe(const std::vector<uint16_t>& code) {
  // Operands of a condition share one number range. Fields lie above kCondField, so they are
  // tested first; operators are stored as their own character, and what remains is taken as an
  // entry type counted from kCondType.
  auto name = [](uint16_t c) -> std::string {
    if (c > kCondField) return " F:" + Fields.decl[c - kCondField].name;
    if (c == kCondAnd || c == kCondOr || c == kCondNot) return std::string(" ") + char(c);
    return " T:" + EntryTypes.type[c - kCondType].name;
  };
  std::string out;
  for (size_t i = 0; i < code.size(); ++i) {
    const uint16_t u = code[i];
    // Codes below 0x100 are the text itself. Line breaks and values carry an operand in the next
    // element, which ++i steps over; read as a code, the operand of [cr 44] would print as a
    // comma.
    if (u < 0x100) out += static_cast<char>(u);
    else if (u == kShowBold) out += "[bf]";
    else if (u == kShowBoldEnd) out += "[/bf]";
    else if (u == kShowLineBreak) out += "[cr " + std::to_string(code[++i]) + "]";
    else if (u == kShowValue) out += "[v " + Fields.decl[code[++i]].name + "]";
    else if (u == kShowNamedValue) out += "[nv " + Fields.decl[code[++i]].name + "]";
    else if (u == kShowLineEnd) out += "|";
    else if (u == kShowIf || u == kShowElseIf) {
      // The inner loop stops on kShowBranch and consumes it. It relies on that code closing the
      // condition, even an empty one, because it does not look at the vector's size.
      out += u == kShowIf ? "[if" : "[elseif";
      while (code[++i] != kShowBranch) out += name(code[i]);
      out += "]";
    } else if (u >= kShowBranchEnd) out += "[end " + std::to_string(u - kShowBranchEnd) + "]";
    else out += "[?]";
  }
  return out;
}

class ShowFormatCompile : public ShowFormatFixture {};

struct CompileCase {
  const char* what;
  // The text after the section's opening brace, so the first brace without a partner closes the
  // section.
  std::vector<std::string> lines;
  const char* compiled;
};

TEST_F(ShowFormatCompile, CompilesMarkupIntoCodes) {
  // The number in [end n] is the brace depth, counting the section as 1: in the nested case the
  // outer \if group is 2, the plain group 3 and the inner \if group 4. An \else compiles to an
  // elseif with an empty condition.
  const CompileCase cases[] = {
      {"highlight group", {"A\\bf{B}C", "}"}, "A[bf]B[/bf]C|"},
      {"keywords in any case", {"\\BF{x}\\Cr{2}", "}"}, "[bf]x[/bf][cr 2]|"},
      {"line break 0", {"\\cr{0}A}"}, "[cr 0]A"},
      {"line break 3", {"A\\cr{3}B}"}, "A[cr 3]B"},
      {"line break without digits is 1", {"\\cr{}A}"}, "[cr 1]A"},
      {"line break number taken modulo 256", {"\\cr{300}}"}, "[cr 44]"},
      {"line break text after the digits dropped", {"\\cr{2 lines}B}"}, "[cr 2]B"},
      {"escapes are plain characters",
       {"a\\\\b \\{x\\} \\; \\<year\\>", "}"},
       "a\\b {x} ; <year>|"},
      {"escaped backslash before a keyword", {"\\\\bf{x}", "}"}, "\\bfx|"},
      {"comment joins the next line", {"A ; a note", "B", "}"}, "A B|"},
      {"empty source line", {"A", "", "B", "}"}, "A||B|"},
      {"leading blanks dropped, trailing kept", {"   A  ", " B", "}"}, "A  |B|"},
      {"field references in any case", {"<AUTHOR> <<Year>>", "}"}, "[v author] [nv year]|"},
      {"undeclared field stays literal", {"<title> <<title>>", "}"}, "<title> <<title>>|"},
      {"plain group vanishes", {"{A}B}"}, "AB"},
      {"text after the closing brace dropped", {"A} B", "C"}, "A"},
      {"if, elseif, else",
       {"\\if{article}{A}\\elseif{book}{B}\\else{C}}"},
       "[if T:article]A[end 2][elseif T:book]B[end 2][elseif]C[end 2]"},
      {"nested branch ends carry their depth",
       {"\\if{author}{x{\\if{year}{y}}z}}"},
       "[if F:author]x[if F:year]y[end 4]z[end 2]"},
      {"two operands and an operator",
       {"\\if{author, editor +}{A}}"},
       "[if F:author F:editor +]A[end 2]"},
      {"a parenthesis ends the condition", {"\\if{author (editor)}{A}}"}, "[if F:author]A[end 2]"},
      {"a digit ends the condition", {"\\if{author 2 editor}{A}}"}, "[if F:author]A[end 2]"},
      {"upper-case names", {"\\if{AUTHOR Article * ^}{A}}"}, "[if F:author T:article * ^]A[end 2]"},
      {"empty condition", {"\\if{}{A}}"}, "[if]A[end 2]"},
      {"condition over a line end",
       {"\\if{author", "editor +}{A}}"},
       "[if F:author F:editor +]A[end 2]"},
  };
  for (const CompileCase& c : cases) {
    // The cases share one showFormat, so each expected text also requires that nothing of the case
    // before is left in it.
    Compile(c.lines);
    EXPECT_TRUE(showFormat.compiled) << c.what;
    EXPECT_EQ(Describe(showFormat.code), c.compiled) << c.what;
  }
}

TEST_F(ShowFormatCompile, FieldNamedLikeATypeIsAField) {
  // In the cases above "book" is an entry type; once a field has the same name, the condition must
  // take the field.
  DeclareFields({"book"});
  Compile({"\\if{book}{A}}"});
  EXPECT_EQ(Describe(showFormat.code), "[if F:book]A[end 2]");
}

TEST_F(ShowFormatCompile, ReadsNoFurtherThanTheClosingLine) {
  VectorLines lines({"A", "}", "\\other{"});
  ReadShowFormatSection(lines, showFormat);
  std::string next;
  ASSERT_TRUE(lines.Next(next));
  EXPECT_EQ(next, "\\other{");
}

TEST_F(ShowFormatCompile, SizeLimitCountsEveryCompiledByte) {
  // 63 lines of 255 characters and their line ends, one more line, and the
  // closing line ("}" and its line end) make exactly 16384 bytes.
  std::vector<std::string> lines(63, std::string(255, 'x'));
  lines.push_back(std::string(253, 'x'));
  lines.push_back("}");
  Compile(lines);
  EXPECT_EQ(showFormat.code.size(), 16382u);  // the closing line is cut off
  // One character more makes 16385 bytes, the smallest size that is refused.
  lines[63] += 'x';
  EXPECT_EQ(FatalMessage([&] { Compile(lines); }), "\n ShowFormat definition too large! \n");
}

TEST_F(ShowFormatCompile, SectionErrorsStopTheProgram) {
  // Running out of lines after \if{author} counts as unbalanced, while another character where the
  // group's brace belongs, even a blank, is a missing brace.
  const struct {
    std::vector<std::string> lines;
    const char* message;
  } cases[] = {
      {{"\\bf{A"}, " Unbalanced parentheses in ShowFormat environment! "},
      {{}, " Unbalanced parentheses in ShowFormat environment! "},
      {{"\\if{author} {A}", "}"}, " Error in ShowFormat - missing brace after \\if! "},
      {{"\\if{author}"}, " Unbalanced parentheses in ShowFormat environment! "},
      {{"\\if{author}}"}, " Error in ShowFormat - missing brace after \\if! "},
      {{"\\if{Publisher}{A}}"}, " Error in ShowFormat - field or entry publisher not known! "},
  };
  for (const auto& c : cases) {
    // The fatal message comes with a line end on both sides, which the table leaves out.
    EXPECT_EQ(FatalMessage([&] { Compile(c.lines); }), std::string("\n") + c.message + "\n")
        << c.message;
  }
}

}  // namespace
}  // namespace kiplex

// LaTeX read as the letters it makes, macros shown as their text, and the
// folded form Find compares.
#include "bib/tex_text.h"

#include <gtest/gtest.h>

#include "fresh_globals.h"
#include "text/text.h"

namespace kiplex {
namespace {

class TexText : public FreshGlobalsTest {
 protected:
  StringMacroTable macros;
};

TEST_F(TexText, DecodesTheTable) {
  struct Case {
    const char* tex;
    const char* shown;
  } cases[] = {
      // accents of every form, with and without braces
      {"Andr{\\'e}", "André"},
      {"Andr\\'e", "André"},
      {"Andr\\'{e}", "André"},
      {"\\`a \\^o \\\"u \\~n \\=a \\.z", "à ô ü ñ ā ż"},
      {"\\u{g} \\v{s} \\v s \\H{o} \\c{c} \\c c \\k{a} \\r{u}", "ğ š š ő ç ç ą ů"},
      {"\\'{\\i}", "í"},
      {"\\'\\i", "í"},
      // special letters; a control word swallows the blanks after it
      {"Stra\\ss{}e \\o{} \\O{} \\aa{} \\AA ngstr\\\"om", "Straße ø Ø å Ångström"},
      {"\\ae \\AE \\oe \\OE \\l \\L \\i \\j", "æÆœŒłŁıȷ"},
      // dashes, ties, escaped characters, grouping braces
      {"1--10, a---b, c-d", "1\u201310, a\u2014b, c-d"},
      {"D.~E.~Knuth", "D. E. Knuth"},
      {"\\& \\% \\$ \\_ \\# \\{x\\}", "& % $ _ # {x}"},
      {"{The {B}ayesian} way", "The Bayesian way"},
      // unknown commands stay as written, with their argument's braces
      {"\\emph{New} \\LaTeX", "\\emph{New} \\LaTeX"},
      // an accent with no single character for it stays as written
      {"\\c{x}", "\\c{x}"},
      {"already é", "already é"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeTex(c.tex), c.shown) << c.tex;
}

TEST_F(TexText, RawValuesShowTheirMacrosAndMonthsAsText) {
  macros.Note("@string{jcl = {Journal of {C}omputational Linguistics}}");
  macros.Note("@STRING( acm = \"ACM\", short = jcl )");
  macros.Note("@article{notamacro, title = {x}}");
  struct Case {
    const char* stored;
    bool raw;
    const char* shown;
  } cases[] = {
      {"@jcl", true, "Journal of Computational Linguistics"},
      {"@JCL", true, "Journal of Computational Linguistics"},
      {"@short", true, "Journal of Computational Linguistics"},
      {"@acm # \" Press\"", true, "ACM Press"},
      {"@jan", true, "January"},
      {"@dec # {~1}", true, "December 1"},
      {"@unknown", true, "@unknown"},  // nothing known: as it is stored
      {"@notamacro", true, "@notamacro"},
      {"jcl", false, "jcl"},  // a delimited value is no macro
  };
  for (const Case& c : cases) EXPECT_EQ(ShownValue(c.stored, c.raw, macros), c.shown) << c.stored;
}

// A definition read again changes nothing, even after another line gave
// the macro a new text; the table of lines taken grows as they come.
TEST_F(TexText, AStringLineReadAgainIsPassedOver) {
  macros.Note("@string{jcl = {First}}");
  macros.Note("@string{jcl = {Second}}");
  macros.Note("@string{jcl = {First}}");
  EXPECT_EQ(ShownValue("@jcl", true, macros), "Second");
  for (int i = 0; i < 3000; ++i) macros.Note("@string{m" + std::to_string(i) + " = {t}}");
  macros.Note("@string{m7 = {other}}");
  macros.Note("@string{m7 = {t}}");
  EXPECT_EQ(ShownValue("@m7", true, macros), "other");
  EXPECT_EQ(ShownValue("@m2999", true, macros), "t");
  // Definitions are read in the order their lines came, however late the
  // first value is shown: a macro defined by another takes the text that
  // one had then.
  macros.Note("@string{x = {Old}}");
  macros.Note("@string{y = x}");
  macros.Note("@string{x = {New}}");
  EXPECT_EQ(ShownValue("@y", true, macros), "Old");
  EXPECT_EQ(ShownValue("@x", true, macros), "New");
}

TEST_F(TexText, FoldingSetsCaseAccentsAndBlanksAside) {
  struct Case {
    const char* text;
    const char* folded;
  } cases[] = {
      {"Gómez", "gomez"},
      {"MÜLLER", "muller"},
      {"Straße", "strasse"},
      {"Æsop Œuvre Øre Łódź", "aesop oeuvre ore lodz"},
      {"a \t\n  b", "a b"},
      {"1\u201310", "1-10"},
      {"ΑΒΓ", "αβγ"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeUtf8(FoldText(c.text)), c.folded) << c.text;
}

}  // namespace
}  // namespace kiplex

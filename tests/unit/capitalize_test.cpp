#include "edit/capitalize.h"

#include <gtest/gtest.h>

namespace kiplex {
namespace {

struct Case {
  const char* in;
  const char* out;
};

class Capitalize : public ::testing::TestWithParam<Case> {};

TEST_P(Capitalize, GivesTheTitleStyle) {
  std::string text = GetParam().in;
  CapitalizeWords(text);
  EXPECT_EQ(text, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Capitalize,
    ::testing::Values(
        // Small words inside the text; the first word always.
        Case{"the theory of everything", "The Theory of Everything"},
        Case{"on some results from the war", "On some Results from the War"},
        // After a sentence end the next word is capitalised, "and" and "or" aside.
        Case{"a study. and then on", "A Study. and Then on"},
        Case{"results. the end", "Results. The End"},
        Case{"why? or not! of course", "Why? or Not! Of Course"},
        // Braces: nothing inside changes, and a braced first word is the first word.
        Case{"{DNA} in vitro", "{DNA} in Vitro"}, Case{"{the} art", "{the} Art"},
        Case{"the {big {inner} word} of it", "The {big {inner} word} of It"},
        // An escaped brace opens nothing, and the word glued to it is no word start.
        Case{"an \\{escaped} brace", "An \\{escaped} Brace"},
        // A first word that does not begin at position 1.
        Case{" and more", " and More"}, Case{"3 of them", "3 Of Them"},
        // No capital after an apostrophe.
        Case{"o'neil's work", "O'neil's Work"},
        // Mathematics, and an escaped dollar sign that starts none.
        Case{"$x$-ray diffraction", "$x$-Ray Diffraction"},
        Case{"the $a b$ case", "The $a b$ Case"}, Case{"cost \\$5 per unit", "Cost \\$5 Per Unit"},
        // Control words: the letters after the backslash stay.
        Case{"\\emph{word} study", "\\emph{word} Study"},
        // Digits end the inside of a word but belong to it for the small words.
        Case{"x2y", "X2Y"}, Case{"a1 b", "A1 B"},
        // Only lower-case small words are protected; nothing is ever lowered.
        Case{"The", "The"}, Case{"THE", "THE"}, Case{"Of", "Of"},
        Case{"war of THE worlds", "War of THE Worlds"},
        // Raw values: the macro part before the first delimiter stays.
        Case{"@jan # {the meeting}", "@jan # {the Meeting}"},
        Case{"@jan # \"the meeting\"", "@jan # \"the Meeting\""},
        Case{"@{the meeting} # jan", "@{the Meeting} # Jan"},
        // Letters beyond ASCII go on with their word.
        Case{"naïve étude of art", "Naïve étude of Art"}, Case{"", ""}));

}  // namespace
}  // namespace kiplex

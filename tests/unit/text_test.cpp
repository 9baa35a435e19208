#include "text/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace kiplex {
namespace {

// One cell a character: combining marks composed into the character before
// them where Unicode has one character for both, anything else that does not
// fit one cell shown as the replacement character.
TEST(Text, CombiningMarksComposeAndWhatDoesNotFitOneCellIsReplaced) {
  const std::string r = EncodeUtf8(kReplacement);
  struct Case {
    const char* text;
    std::string cells;
  };
  const std::vector<Case> cases = {
      {"e\xcc\x81", "é"},            // e + U+0301
      {"Mu\xcc\x88ller", "Müller"},  // u + U+0308
      {"A\xcc\x8a\xcc\x81", "Ǻ"},    // two marks, composed one after the other
      {"q\xcc\x81x", r + "x"},       // no precomposed q with acute
      {"\xcc\x81"
       "a",
       r + "a"},  // a mark with nothing before it
      {"\xe6\xbc\xa2"
       "a",
       r + "a"},          // 漢 takes two cells
      {"\xc2\x85", r},    // a C1 control
      {"\xcd", "═"},      // a lone code page 437 byte is its glyph
      {"\xc3\xa9", "é"},  // the precomposed form stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeUtf8(DecodeText(c.text)), c.cells) << c.text;
    EXPECT_EQ(TextWidth(c.text), static_cast<int>(DecodeText(c.cells).size())) << c.text;
  }
  // Cutting keeps a character and its marks together, with the file's bytes.
  EXPECT_EQ(CutText("e\xcc\x81x", 1), "e\xcc\x81");
  EXPECT_EQ(BytesOfChars("Mu\xcc\x88ller", 3), 5u);
}

}  // namespace
}  // namespace kiplex

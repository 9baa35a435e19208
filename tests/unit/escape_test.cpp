/*
 * Checks the escape codec against a slow model that follows the definition literally, then decodes
 * and expects the original text back.
 */
#include "bib/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace kiplex {
namespace {

// The codec as defined: each protected sequence replaced over the whole text
// in turn, backslash-backslash first.
std::string EncodeInTurn(std::string text) {
  const char* sequences[] = {"\\\\", "\\{", "\\}", "\\%", "\\\""};
  for (int k = 0; k < 5; ++k) {
    const std::string to = std::string("\\") + static_cast<char>(1 + k);
    // Searching on from at + 2 steps over the pair just written, so backslashes pair off from the
    // left: three backslashes and a brace become backslash 1, backslash 2.
    for (size_t at = text.find(sequences[k]); at != std::string::npos;
         at = text.find(sequences[k], at + 2))
      text.replace(at, 2, to);
  }
  return text;
}

TEST(EscapeCodec, HidesAndRestoresAsReplacingEachSequenceInTurn) {
  const std::string cases[] = {
      "",           "plain",     "\\",        "a\\",           "\\\\",
      "\\\\\\",     "\\\\{",     "\\\\\\{",   "\\{\\}\\%\\\"", "x\\y\\{z",
      "{\\}}",      "\\\\\\\\}", "\\\t\\ \\", "end\\\"",       "\\\\\\\\\\\\",
      "a\\%b\\\\%",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    std::string encoded = text;
    EncodeEscapes(encoded);
    EXPECT_EQ(encoded, EncodeInTurn(text));
    DecodeEscapes(encoded);
    EXPECT_EQ(encoded, text);
  }
}

}  // namespace
}  // namespace kiplex

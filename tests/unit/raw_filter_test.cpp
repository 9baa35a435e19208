// The raw-byte test of a pattern: a term's text is found in an entry's
// bytes wherever it stands in them, in whichever of their lines, with
// letter case folded only when the pattern ignores case.
#include "store/raw_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "fresh_globals.h"
#include "store/wide_vectors.h"
#include "store_fixture.h"

namespace kiplex {
namespace {

class RawFilterTest : public FreshGlobalsTest {
 protected:
  Pattern p;
  void SetUp() override {
    DeclareStandardFields();
    p = Pattern{};
  }
  // The pattern "author contains `text`".
  void Term(const std::string& text, bool ignoreCase) {
    p = Pattern{};
    p.termCount = p.tokenCount = p.stackDepth = 1;
    p.tokens[1] = 1;
    p.SetTerm(1, text);
    p.fieldLists[1][++p.fieldCounts[1]] = static_cast<uint8_t>(FieldNumber("author"));
    p.ignoreCase = ignoreCase;
    p.on = true;
  }
  // The bytes, given whole or a line at a time, may hold the term.
  bool MayMatch(const std::string& bytes, bool byLines) {
    RawFilter filter(p);
    EXPECT_TRUE(filter.Usable());
    filter.Start();
    for (size_t at = 0; at < bytes.size();) {
      const size_t end =
          byLines ? std::min(bytes.find('\n', at), bytes.size() - 1) + 1 : bytes.size();
      filter.Passed(std::string_view(bytes).substr(at, end - at));
      at = end;
    }
    return !filter.CannotMatch();
  }
};

// With the 32-byte search, where the processor has it, and without.
TEST_F(RawFilterTest, FindsTheTextAtEveryPlaceAndOnlyThere) {
  const std::string fill = std::string(60, '.') + "\n" + std::string(59, ',');
  for (bool wide : {true, false}) {
    WideVectorsAllowed() = wide;
    for (bool ignoreCase : {true, false}) {
      for (const std::string text : {"knuth", "k", "1984", "-x-"}) {
        Term(text, ignoreCase);
        std::string upper = text;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const bool folds = upper != text;
        for (size_t at : {0, 1, 15, 16, 17, 31, 32, 33, 40, 47, 48, 63, 64, 65, 80, 100, 119}) {
          for (bool piece : {false, true}) {
            SCOPED_TRACE(text + " at " + std::to_string(at) + (piece ? " by lines" : "") +
                         (ignoreCase ? ", case ignored" : "") + (wide ? ", wide" : ""));
            const std::string before = fill.substr(0, at), after = fill.substr(at);
            EXPECT_TRUE(MayMatch(before + text + after, piece));
            EXPECT_EQ(MayMatch(before + upper + after, piece), !folds || ignoreCase);
            // Only the first or the last character of it, or all but one.
            EXPECT_FALSE(MayMatch(before + text.substr(0, 1) + after, piece) && text.size() > 1);
            EXPECT_FALSE(MayMatch(before + text.substr(1) + after, piece));
            // Bytes that equal the letters once their case bit is set.
            std::string bits = text;
            for (char& c : bits) c = static_cast<char>(c & ~0x20);
            EXPECT_EQ(MayMatch(before + bits + after, piece),
                      bits == text || (ignoreCase && bits == upper));
          }
        }
      }
    }
  }
  WideVectorsAllowed() = true;
  Term("knuth", true);
  EXPECT_FALSE(MayMatch("", false));
  EXPECT_FALSE(MayMatch("knut", false));
  EXPECT_FALSE(MayMatch("knu\nth", true));
}

TEST_F(RawFilterTest, ATermWithLettersBeyondAsciiInTheOtherCaseIsNotPassedOver) {
  Term("G\xc3\x93MEZ", true);  // "GÓMEZ"
  RawFilter filter(p);
  filter.Start();
  filter.Passed("author = {G\xc3\xb3mez}");
  EXPECT_FALSE(filter.Usable() && filter.CannotMatch());
  // With case respected the bytes still decide.
  Term("G\xc3\x93MEZ", false);
  EXPECT_TRUE(MayMatch("author = {G\xc3\x93MEZ}", false));
  EXPECT_FALSE(MayMatch("author = {G\xc3\xb3mez}", false));
}

}  // namespace
}  // namespace kiplex

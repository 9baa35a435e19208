#include "store/line_ends.h"

#include <gtest/gtest.h>

#include <string>

#include "store/wide_vectors.h"

namespace kiplex {
namespace {

// Line ends one byte at a time: an LF, or a CR that no LF follows.
size_t CountedOneByOne(const std::string& text, char next) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char after = i + 1 < text.size() ? text[i + 1] : next;
    count += text[i] == '\n' || (text[i] == '\r' && after != '\n');
  }
  return count;
}

// The block counts meet CRs, LFs and CR LF pairs at every place of a block
// and across the ends of blocks, in texts of every length around the block
// sizes, with and without an LF behind the range.
// Both with the 32-byte count, where the processor has it, and without.
class LineEnds : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { WideVectorsAllowed() = GetParam(); }
  void TearDown() override { WideVectorsAllowed() = true; }
};

TEST_P(LineEnds, CountedAlikeAtEveryPlaceOfABlock) {
  const char* pieces[] = {"\n", "\r\n", "\r", "\r\r\n", "\n\r", "x"};
  for (size_t size : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 34u, 63u, 64u, 65u, 100u, 8192u, 8193u,
                      8225u, 16450u}) {
    for (const char* piece : pieces) {
      for (size_t at = 0; at < 70 && at < size + 1; at += 3) {
        // Plain text with the piece at `at`, and a CR last.
        std::string text(size, 'a');
        text.replace(std::min(at, text.size()), std::string(piece).size(), piece);
        text.resize(size);
        for (char next : {'\n', ' '}) {
          EXPECT_EQ(CountLineEnds(text.data(), text.size(), next), CountedOneByOne(text, next))
              << size << " " << at;
          std::string crLast = text;
          if (!crLast.empty()) crLast.back() = '\r';
          EXPECT_EQ(CountLineEnds(crLast.data(), crLast.size(), next),
                    CountedOneByOne(crLast, next))
              << size << " " << at << " CR last";
        }
      }
    }
  }
  // Every line end of one kind, and the kinds mixed, over many blocks (each
  // lane's count is added up before it can overflow).
  for (const char* piece : pieces) {
    std::string text;
    while (text.size() < 40000) text += piece;
    EXPECT_EQ(CountLineEnds(text.data(), text.size(), ' '), CountedOneByOne(text, ' ')) << piece;
  }
  std::string mixed;
  for (size_t i = 0; mixed.size() < 50000; ++i) mixed += pieces[(i * 7 + i / 5) % 6];
  EXPECT_EQ(CountLineEnds(mixed.data(), mixed.size(), '\n'), CountedOneByOne(mixed, '\n'));
}

// The first LF or CR is found at every place of a block, and none where
// there is none.
TEST_P(LineEnds, TheFirstEndIsFoundAtEveryPlace) {
  for (size_t size : {0u, 1u, 16u, 31u, 32u, 33u, 64u, 65u, 100u}) {
    const std::string plain(size, 'a');
    EXPECT_EQ(FindLfOrCr(plain.data(), plain.size()), nullptr) << size;
    for (size_t at = 0; at < size; ++at)
      for (char end : {'\n', '\r'}) {
        std::string text = plain;
        text[at] = end;
        if (at + 3 < size) text[at + 3] = '\n';
        EXPECT_EQ(FindLfOrCr(text.data(), text.size()), text.data() + at) << size << " " << at;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(WideAndNarrow, LineEnds, ::testing::Bool());

}  // namespace
}  // namespace kiplex

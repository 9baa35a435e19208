#include "tui/screen.h"

#include <gtest/gtest.h>

namespace kiplex {
namespace {

TEST(MakeAttr, BlinkingForegroundAddsTheBlinkBit) {
  EXPECT_EQ(MakeAttr(20, 1), 0x94);
  EXPECT_EQ(MakeAttr(15, 1), 0x1F);
}

}  // namespace
}  // namespace kiplex

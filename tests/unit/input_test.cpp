/*
 * Checks how the input layer waits for, reports and drops keys and mouse events, with a fake clock
 * in place of real time. Events pushed straight onto the terminal are queued at once, while Type,
 * Press and Release add script steps that the idle handler hands over one at a time. Each
 * WaitForEvent here takes in one queued report.
 */
#include "tui/input.h"

#include "headless_fixture.h"

namespace kiplex {
namespace {

using InputTest = HeadlessTest;

TEST_F(InputTest, WaitMouseReleaseReturnsAtOnceWithNoButtonDown) {
  WaitMouseRelease(kClickRelease);
  EXPECT_EQ(clock.NowMs(), 0);
  HoldPress(3, 3);
  MouseInUse = false;  // a switched-off mouse is never waited for
  ResetInput();
  WaitMouseRelease(kClickRelease);
  EXPECT_EQ(clock.NowMs(), 0);
}

TEST_F(InputTest, WaitMouseReleaseWithAHeldButtonEndsAfterTheDelayAlsoAcrossMidnight) {
  // Times of day count hundredths of a second, 8640000 to a day. The delay is 255 of them, so from
  // 8639745 it ends exactly where the count wraps to 0.
  const int32_t starts[] = {12 * 360000, 8639900 /* 23:59:59.00 */, 8639745 /* ends at 0:00 */,
                            8639999, 0};
  for (int32_t start : starts) {
    clock.SetTimeOfDay(start);
    HoldPress(4, 4);
    const int64_t before = clock.NowMs();
    WaitMouseRelease(kClickRelease);
    EXPECT_GE(clock.NowMs() - before, 2550) << start;
    EXPECT_LT(clock.NowMs() - before, 2560) << start;
    // Still down, so the delay ended the wait and not a release.
    EXPECT_TRUE(AnyButtonDown());
    ResetInput();
  }
}

TEST_F(InputTest, WaitMouseReleaseEndsWhenTheButtonIsReleased) {
  clock.SetTimeOfDay(8639950);
  HoldPress(4, 4);
  // The clock first moves 700 ms, from 8639950 past midnight; the release follows, well before the
  // 2550 ms limit.
  script.push_back([this] { term.PushAdvance(700); });
  Release(4, 4);
  WaitMouseRelease(kClickRelease);
  EXPECT_EQ(clock.NowMs(), 700);
  EXPECT_FALSE(AnyButtonDown());
  EXPECT_TRUE(ScriptDone());
}

TEST_F(InputTest, MouseStateComesFromTheReportsInDriverUnits) {
  term.PushMouse(MouseReport::kPress, 25, 80, 2);
  WaitForEvent(0);
  // Cells count from 1, driver units from 0 at eight to a cell: column 80 gives 632, row 25 gives
  // 192.
  EXPECT_EQ(MouseX(), 79 * 8);
  EXPECT_EQ(MouseY(), 24 * 8);
  EXPECT_EQ(MouseRow(), 25);
  EXPECT_EQ(MouseCol(), 80);
  EXPECT_TRUE(AnyButtonDown());
  EXPECT_TRUE(ButtonUp(1 | 4));
  EXPECT_FALSE(ButtonUp(2));
  term.PushMouse(MouseReport::kMove, 3, 7, 2);
  term.PushMouse(MouseReport::kRelease, 3, 7, 0);
  WaitForEvent(0);
  WaitForEvent(0);
  EXPECT_EQ(MouseX(), 48);
  EXPECT_EQ(MouseY(), 16);
  EXPECT_FALSE(AnyButtonDown());
}

TEST_F(InputTest, MouseReportsMeanNothingWhileTheMouseIsOff) {
  MouseInUse = false;
  term.PushMouse(MouseReport::kPress, 9, 9, 1);
  WaitForEvent(0);
  EXPECT_FALSE(AnyButtonDown());
  EXPECT_EQ(MouseRow(), 1);
}

TEST_F(InputTest, TheWheelIsPgUpAndPgDnWhileTheMouseIsInUse) {
  term.PushMouse(MouseReport::kWheelUp, 5, 5, 0);
  term.PushMouse(MouseReport::kWheelDown, 5, 5, 0);
  WaitForEvent(0);
  WaitForEvent(0);
  const uint8_t expected[] = {0, 0x49, 0, 0x51};
  for (uint8_t key : expected) {
    ASSERT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), key);
  }
  MouseInUse = false;
  term.PushMouse(MouseReport::kWheelDown, 5, 5, 0);
  WaitForEvent(0);
  EXPECT_FALSE(KeyPressed());
}

TEST_F(InputTest, KeyPressedNeverWaitsAndFlushKeyboardDropsTypedAheadKeys) {
  EXPECT_FALSE(KeyPressed());  // the idle handler would fail a wait
  term.PushKeys("abc");
  EXPECT_FALSE(KeyPressed());     // typed after the program waits, not before
  EXPECT_TRUE(WaitForEvent(10));  // the first key of the burst arrives
  EXPECT_TRUE(KeyPressed());
  FlushKeyboard();
  EXPECT_FALSE(KeyPressed());
  // The flush also took b and c, still queued in the terminal.
  EXPECT_TRUE(term.QueueEmpty());
  Type("d");
  EXPECT_EQ(ReadKey(), 'd');
}

TEST_F(InputTest, KeyPressedStopsAtAHeldButtonSoThatAClickIsSeen) {
  Press(2, 2);
  Release(2, 2);
  term.PushMouse(MouseReport::kPress, 2, 2, 1);
  term.PushMouse(MouseReport::kRelease, 2, 2, 0);
  // The poll takes the press but leaves its release queued; reading on would hide the click.
  EXPECT_FALSE(KeyPressed());
  EXPECT_TRUE(AnyButtonDown());
}

TEST_F(InputTest, WaitForInputTimesOutOnTheClock) {
  EXPECT_FALSE(WaitForInput(40));
  EXPECT_EQ(clock.NowMs(), 40);
  Type("k");
  EXPECT_TRUE(WaitForInput(40));
  EXPECT_EQ(ReadKey(), 'k');
}

}  // namespace
}  // namespace kiplex

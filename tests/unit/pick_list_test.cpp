/*
 * Drives PickList against a simulated terminal and checks both what it draws and what it returns.
 * Each test first queues keys, mouse reports and checks in one shared queue, then starts the list,
 * which consumes them in that order. A check queued between two keys therefore sees the screen as
 * the earlier key left it, while the list is still open. The queue has to hold something that ends
 * the list, such as Enter, Escape or a page key, because nothing can be added once the list is
 * running.
 */
#include "tui/pick_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "fresh_globals.h"
#include "headless_screen.h"
#include "host/clock.h"
#include "host/headless_terminal.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace kiplex {
namespace {

// The length is passed because each sequence starts with a NUL byte; built from the bare literal,
// the string would end there and be empty.
const std::string kUp = std::string("\0\x48", 2), kDown = std::string("\0\x50", 2),
                  kLeft = std::string("\0\x4B", 2), kRight = std::string("\0\x4D", 2),
                  kHome = std::string("\0\x47", 2), kEnd = std::string("\0\x4F", 2),
                  kPgUp = std::string("\0\x49", 2), kPgDn = std::string("\0\x51", 2),
                  kAltE = std::string("\0\x12", 2);

class PickListTest : public FreshGlobalsTest {
 protected:
  void SetUp() override {
    terminal_ = std::make_unique<HeadlessTerminal>(clock_);
    StartHeadlessScreen(*terminal_, clock_, false);
    // A list that waits for input nobody queued is a failed test, not a hang.
    terminal_->SetIdleHandler([](int timeoutMs) {
      // A negative timeout is a wait without limit, which no queued input could end any more.
      // Timed waits pass through.
      if (timeoutMs < 0) throw std::runtime_error("the list waits for more input");
    });
  }

  // Runs the list on the queued input; returns the selected items, or
  // {-1} / {-2} for a previous / next page request.
  std::vector<int> Run(const std::vector<std::string>& items, int columns, int width, bool single,
                       std::vector<int> preselected = {}, bool hasNext = false,
                       int32_t firstLabel = 1, int32_t lastLabel = 0) {
    PickSelection selection{};
    for (size_t k = 0; k < preselected.size(); ++k) selection[k] = preselected[k];
    // PickList takes count as the number of preselected items and hands it back as the number
    // chosen, so the result is cut to the new value.
    int count = static_cast<int>(preselected.size());
    PickList(items, columns, width, selection, count, single, hasNext, firstLabel, lastLabel);
    // A page request comes back as a single selection holding a marker instead of an item number,
    // so it has to be tested before the result is read as items.
    if (count == 1 && selection[0] == kPickPreviousPage) return {-1};
    if (count == 1 && selection[0] == kPickNextPage) return {-2};
    return std::vector<int>(selection.begin(), selection.begin() + count);
  }

  void Keys(const std::string& keys) { terminal_->PushKeys(keys); }
  void Click(int row, int col) {
    // A click is two reports at the same cell, the press with a last argument of 1 and the release
    // with 0.
    terminal_->PushMouse(MouseReport::kPress, row, col, 1);
    terminal_->PushMouse(MouseReport::kRelease, row, col, 0);
  }
  // Runs `check` on the screen once the input queued so far has been handled.
  void Then(std::function<void()> check) { terminal_->PushAction(std::move(check)); }

  // Takes len screen cells, but the result may have more bytes than that: a frame character such
  // as ═ is three bytes in UTF-8.
  static std::string Text(int row, int col, int len) {
    std::u32string s;
    for (int c = col; c < col + len; ++c) s += GetCharAt(row, c);
    return EncodeUtf8(s);
  }

  // Declared before the terminal that is built on it, so that it is destroyed after it.
  FakeClock clock_;
  std::unique_ptr<HeadlessTerminal> terminal_;
};

// The initials all differ, so one letter key can put the cursor on any chosen item.
const std::vector<std::string> kTen = {"Alpha",   "Bravo", "Charlie", "Delta", "Echo",
                                       "Foxtrot", "Golf",  "Hotel",   "India", "Juliett"};
const std::vector<std::string> kSeven(kTen.begin(), kTen.begin() + 7);

// The positions used in these tests follow from the box starting at row 3, column 2. With 5
// columns of 15, item n stands at row 4 + (n - 1) / 5 and column 4 + 15 * ((n - 1) % 5): item 7 is
// at row 5, column 19.
TEST_F(PickListTest, LaysItemsOutRowByRowInABoxAtRowThree) {
  std::vector<std::string> items = kSeven;
  items[1] = "AVeryLongItemNameIndeed";
  Then([&] {
    EXPECT_EQ(Text(3, 2, 3), "╔══");
    EXPECT_EQ(GetCharAt(3, 79), U'╗');  // 5 x 15 + 3 columns wide
    EXPECT_EQ(GetCharAt(6, 2), U'╚');   // two item rows
    EXPECT_EQ(Text(4, 4, 5), "Alpha");
    EXPECT_EQ(Text(4, 19, 16), "AVeryLongItemNaC");  // cut to 15, touching the next
    EXPECT_EQ(Text(5, 4, 7), "Foxtrot");
    EXPECT_EQ(Text(5, 19, 4), "Golf");
    EXPECT_EQ(GetAttrAt(4, 4), Colour(kList2));  // the cursor starts on item 1
    EXPECT_EQ(GetAttrAt(4, 19), Colour(kList1));
    EXPECT_EQ(Text(3, 2, 78).find('('), std::string::npos);  // no pages, no title
  });
  Keys("\x1b");
  EXPECT_EQ(Run(items, 5, 15, true), std::vector<int>{});
  // The list's own window is closed again and the working colours are back.
  EXPECT_EQ(WindowDepth(), 1);
  EXPECT_EQ(WorkingNormal, 0x07);
  EXPECT_EQ(WorkingHighlight, 0x70);
}

TEST_F(PickListTest, NarrowBoxesGetAShadowAndWideOnesNone) {
  // A known attribute on every cell tells a shadow from untouched background, and later shows that
  // the covered cells were restored.
  FillRect(1, 1, 25, 80, U'.', 0x1E);
  Then([&] {
    EXPECT_EQ(GetAttrAt(4, 50), Colour(kShadowAttr));  // 3 x 15: box ends at column 49
    EXPECT_EQ(GetAttrAt(7, 51), Colour(kShadowAttr));
  });
  Keys("\x1b");
  Run(kSeven, 3, 15, true);
  EXPECT_EQ(GetAttrAt(4, 50), 0x1E);  // closing gives the covered cells back

  // The wide box ends at column 79, so column 80 is where its shadow would begin.
  Then([&] { EXPECT_EQ(GetAttrAt(4, 80), 0x1E); });
  Keys("\x1b");
  Run(kSeven, 5, 15, true);
}

// With a last label the title is a range, or one number when both are equal. With a last label of
// 0 the first label gives the page: -3 shows page 3 and 0 shows page 1. Page 1 with no next page
// gets no title.
TEST_F(PickListTest, TitleShowsTheRangeOrThePage) {
  struct Case {
    int32_t first, last;
    bool hasNext;
    std::string title;  // "" = none
  } cases[] = {
      {57, 156, true, "(57 to 156)"}, {101, 101, false, "(101)"}, {-3, 0, true, "(page 3)"},
      {0, 0, true, "(page 1)"},       {2, 0, false, "(page 2)"},  {1, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::string top;
    Then([&] { top = Text(3, 2, 78); });
    Keys("\x1b");
    Run(kSeven, 5, 15, true, {}, c.hasNext, c.first, c.last);
    if (c.title.empty()) {
      EXPECT_EQ(top.find('('), std::string::npos) << top;
    } else {
      // Right-aligned: one frame character before the corner.
      const std::string expected = c.title + "═╗";
      // Compared from the end in bytes, which works because both strings are UTF-8.
      EXPECT_EQ(top.substr(top.size() - expected.size()), expected);
    }
  }
}

// With 7 items the second row holds only 6 and 7. Right from 7 moves to column 3, where that row
// is empty, and lands on item 3. Down from 3 stays, since its column has one item. Right from 10
// goes on to 1, not back to 6.
TEST_F(PickListTest, CursorWrapsRoundTheGrid) {
  struct Case {
    int count, from;
    std::string key;
    int to;
  } cases[] = {
      {7, 7, kRight, 3},
      {7, 6, kDown, 1},
      {7, 2, kUp, 7},
      {7, 3, kUp, 3},
      {7, 3, kDown, 3},
      {7, 1, kLeft, 5},
      {7, 4, kRight, 5},
      {7, 2, kDown, 7},
      {7, 5, kHome, 1},
      {7, 1, kEnd, 7},
      {9, 9, kRight, 5},
      {9, 4, kDown, 9},
      {10, 10, kRight, 1},
      {10, 3, kUp, 8},
      // One short row: round the row itself.
      {3, 3, kRight, 1},
      {3, 1, kLeft, 3},
      {3, 2, kUp, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " items, from " + std::to_string(c.from));
    std::vector<std::string> items(kTen.begin(), kTen.begin() + c.count);
    // Reach the start by its first letter, move, and choose.
    Keys(std::string(1, items[c.from - 1][0]) + c.key + "\r");
    EXPECT_EQ(Run(items, 5, 15, true), std::vector<int>{c.to});
  }
}

// The search starts behind the cursor, ignores case and wraps: from item 1, "a" finds 3, the next
// 5, the next 1 again. A key without a match leaves the cursor where it is, so Enter then chooses
// item 1.
TEST_F(PickListTest, LetterJumpsToTheNextItemWithThatInitial) {
  const std::vector<std::string> items = {"apple", "Banana", "avocado", "cherry", "Apricot"};
  struct Case {
    std::string keys;
    int chosen;
  } cases[] = {
      {"a", 3}, {"aA", 5}, {"aAa", 1}, {"B", 2}, {"cc", 4}, {"z", 1}, {"\x7f", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Keys(c.keys + "\r");
    EXPECT_EQ(Run(items, 3, 15, true), std::vector<int>{c.chosen});
  }
}

// Space chooses at once here, as Enter does, while Escape returns nothing wherever the cursor
// stands.
TEST_F(PickListTest, SingleChoiceEndsAtTheFirstChoice) {
  Keys(kRight + " ");
  EXPECT_EQ(Run(kSeven, 5, 15, true), std::vector<int>{2});
  Keys(kDown + kDown + "\x1b");
  EXPECT_EQ(Run(kSeven, 5, 15, true), std::vector<int>{});
}

// Marks are made in the order 4 (preselected), 7, 2, yet the result is sorted by item number.
TEST_F(PickListTest, MultiChoiceMarksSeveralAndReturnsThemInOrder) {
  Then([&] {
    EXPECT_EQ(GetAttrAt(4, 4), 0xF0);  // the cursor cell
    EXPECT_EQ(GetAttrAt(4, 5), Colour(kList1));
    EXPECT_EQ(GetAttrAt(4, 49), Colour(kList2));  // item 4 preselected, whole length
    EXPECT_EQ(GetAttrAt(4, 53), Colour(kList2));
  });
  Keys(kEnd + " ");
  Then([&] {
    // Item 7 toggled on: highlighted but for its first cell.
    EXPECT_EQ(GetAttrAt(5, 20), Colour(kList2));
    EXPECT_EQ(GetAttrAt(5, 19), Colour(kList1));
  });
  Keys(kHome + kRight + " " + kRight);
  Then([&] { EXPECT_EQ(GetAttrAt(4, 19), Colour(kList2)); });  // left behind, marked
  Keys("\r");
  EXPECT_EQ(Run(kSeven, 5, 15, false, {4}), (std::vector<int>{2, 4, 7}));
}

// Unlike in single choice, Enter returns only what is marked, so with no marks the result is empty
// and not the item under the cursor.
TEST_F(PickListTest, MultiChoiceSelectAllEraseAndEmptyResults) {
  struct Case {
    const char* name;
    std::vector<int> preselected;
    std::string keys;
    std::vector<int> result;
  } cases[] = {
      {"enter with nothing marked", {}, "\r", {}},
      {"toggled off again", {}, "  \r", {}},
      {"ctrl-a", {6}, "\x01\r", {1, 2, 3, 4, 5, 6, 7}},
      {"alt-a", {}, std::string("\0\x1e\r", 3), {1, 2, 3, 4, 5, 6, 7}},
      {"all then alt-e", {}, "\x01" + kAltE + "\r", {}},
      {"all then ctrl-u, then one", {}, "\x01\x15 \r", {1}},
      {"ctrl-c erases the preselection", {2, 6}, "\x03\r", {}},
      {"alt-c likewise", {2, 6}, std::string("\0\x2e\r", 3), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keys(c.keys);
    EXPECT_EQ(Run(kSeven, 5, 15, false, c.preselected), c.result);
  }
}

TEST_F(PickListTest, EscapeLeavesThePreselectionAsItWas) {
  PickSelection selection{};
  selection[0] = 3;
  selection[1] = 5;
  int count = 2;
  // Marks everything before Escape, so that marks written through to the caller's array would
  // show.
  Keys("\x01\x1b");
  PickList(kSeven, 5, 15, selection, count, false, false, 1, 0);
  // Only the count tells the caller that nothing was chosen; the array still holds the old
  // numbers.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(selection[0], 3);
  EXPECT_EQ(selection[1], 5);
}

// A first label above 1 allows PgUp, and hasNext allows PgDn. Where a key has no page it is
// ignored, and the Enter behind it chooses item 1. With -2, PgUp must be passed over for PgDn to
// give {-2}; otherwise the result would be {-1}.
TEST_F(PickListTest, PagingKeysOnlyWhereAPageExists) {
  struct Case {
    int32_t firstLabel;
    bool hasNext;
    std::string key;
    std::vector<int> result;
  } cases[] = {
      {1, true, kPgDn, {-2}},       {1, false, kPgDn + "\r", {1}},   {101, false, kPgUp, {-1}},
      {1, true, kPgUp + "\r", {1}}, {-2, true, kPgUp + kPgDn, {-2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.firstLabel) + c.key);
    Keys(c.key);
    EXPECT_EQ(Run(kSeven, 5, 15, true, {}, c.hasNext, c.firstLabel, 0), c.result);
  }
}

TEST_F(PickListTest, MouseButtonsOnTheFrame) {
  MouseInUse = true;
  Then([&] {
    EXPECT_EQ(Text(3, 4, 3), "[■]");
    EXPECT_EQ(Text(3, 65, 13), "[all]═[erase]");
    EXPECT_EQ(Text(6, 74, 4), "[ok]");
    EXPECT_EQ(Text(6, 4, 13), "[PgDn]═[PgUp]");
  });
  Keys("\x1b");
  // A first label of 101 and a next page make both paging buttons appear; multi-choice brings
  // [all], [erase] and [ok].
  Run(kSeven, 5, 15, false, {}, true, 101, 0);

  struct Case {
    const char* name;
    int row, col;
    std::vector<int> result;
  } cases[] = {
      {"ok", 6, 75, {3}},
      {"close", 3, 5, {}},
      {"PgUp", 6, 14, {-1}},
      {"PgDn", 6, 6, {-2}},
      {"all", 3, 67, {1, 2, 3, 4, 5, 6, 7}},
      {"erase", 3, 74, {}},
      {"the title line elsewhere", 3, 40, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keys("c ");  // mark item 3
    Click(c.row, c.col);
    Keys("\r");  // confirms what is marked when the click did not end the list
    EXPECT_EQ(Run(kSeven, 5, 15, false, {}, true, 101, 0), c.result);
    // Left in the queue, that Enter would be the first key of the next case and end its list
    // before item 3 is marked.
    if (!terminal_->QueueEmpty())
      ReadKey();  // the Enter that a list ended by the click left unread
  }
}

// Item 7 covers columns 19 to 33 of row 5, so a click on its padding counts as well as one on its
// text.
TEST_F(PickListTest, MouseOnItems) {
  MouseInUse = true;
  // Multi-choice: a click marks (and a second unmarks); the empty cells of
  // the short last row do nothing.
  Click(4, 19);  // item 2
  Click(5, 33);  // item 7, last character of its column
  Click(5, 49);  // empty cell
  Click(4, 64);  // item 5
  Click(4, 64);
  Keys("\r");
  EXPECT_EQ(Run(kSeven, 5, 15, false), (std::vector<int>{2, 7}));
  // Single choice: a click chooses.
  Click(5, 20);
  EXPECT_EQ(Run(kSeven, 5, 15, true), std::vector<int>{7});
}

// No input is queued: an empty list must return without reading any, or the idle handler would
// throw. The count of 3 passed in must still come back as 0.
TEST_F(PickListTest, NoItemsIsNothingChosen) {
  PickSelection selection{};
  int count = 3;
  PickList({}, 5, 15, selection, count, true, false, 1, 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(WindowDepth(), 1);
}

}  // namespace
}  // namespace kiplex

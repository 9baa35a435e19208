/*
 * Shows a page of short texts in a box and runs keys and mouse until one of them ends the list.
 * PickList builds a ChoiceList, marks the items selected on entry, draws it once, and then feeds
 * keys to Handle as long as the answer is kGoOn. Another Outcome becomes the selection: the marked
 * item numbers, none, or one special code for a different page. Because Draw runs just once, a
 * method that changes the marks or the cursor must repaint the cells concerned itself.
 */
#include "tui/pick_list.h"

#include <algorithm>

#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/typed_prefix.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

constexpr int kTopRow = 3, kLeftCol = 2;
constexpr int kFirstItemRow = kTopRow + 1, kFirstItemCol = kLeftCol + 2;
constexpr uint8_t kSpace = 32;

// Characters of the words on the frame lines that act as buttons.
const std::string kButtonChars = "DPU[]abcdefghijklmnopqrstuvwxyz■";

enum class Outcome { kGoOn, kConfirm, kCancel, kPreviousPage, kNextPage, kTypedBeyond };

// Items count from 1, the arrays behind them from 0. A page needs at least one item, which
// PickList checks before it builds one: with none, the cursor would stand on nothing.
class ChoiceList {
 public:
  // 7 items in 3 columns make (7 - 1) / 3 + 1 = 3 rows. rows_ is worked out from the clamped
  // count_ and columns_, so both must stay declared before it.
  ChoiceList(const std::vector<std::string>& items, int columns, int width, bool singleChoice,
             TypedPrefix* typed)
      : count_(std::min<int>(static_cast<int>(items.size()), kMaxPickItems)),
        columns_(std::max(columns, 1)),
        width_(std::max(width, 1)),
        rows_((count_ - 1) / columns_ + 1),
        single_(singleChoice),
        typedBeyond_(typed != nullptr),
        prefix_(typed ? *typed : ownPrefix_) {
    for (int i = 0; i < count_; ++i) texts_[i] = CutText(items[i], width_);
  }

  // Has to run before Draw, which paints the marks. Numbers outside the page are skipped, so a
  // kPickNextPage left over from an earlier request marks nothing.
  void Preselect(const PickSelection& selection, int selectedCount) {
    for (int k = 0; k < std::min(selectedCount, kMaxPickItems); ++k)
      if (selection[k] >= 1 && selection[k] <= count_) marked_[selection[k] - 1] = true;
  }

  void Draw(int32_t firstLabel, int32_t lastLabel, bool hasPrevious, bool hasNext) {
    // Two columns of frame and one blank column before the items: 3 columns of 20 give a box 63
    // wide.
    const int boxWidth = columns_ * width_ + 3;
    const bool shadow = kTopRow + rows_ + 2 < 21 && columns_ * width_ + 5 < 72;
    OpenWindow({kTopRow, kLeftCol, rows_ + 2, boxWidth},
               shadow ? ShadowedBox(WorkingNormal) : PlainBox(WorkingNormal));
    if (lastLabel > 0 && firstLabel < lastLabel)
      WriteOnFrame(3, WorkingNormal,
                   "(" + std::to_string(firstLabel) + " to " + std::to_string(lastLabel) + ")");
    else if (lastLabel > 0 && lastLabel == firstLabel)
      WriteOnFrame(3, WorkingNormal, "(" + std::to_string(firstLabel) + ")");
    else if (hasPrevious || hasNext)
      WriteOnFrame(3, WorkingNormal, "(page " + std::to_string(firstLabel) + ")");
    for (int i = 1; i <= count_; ++i) {
      WriteStr(Row(i), Col(i), texts_[i - 1], WorkingNormal);
      if (marked_[i - 1]) PaintItem(i, WorkingHighlight);
    }
    ShowCursorOn(1);
    if (MouseInUse) {
      WriteOnFrame(1, WorkingNormal, kCloseButton);
      if (!single_) {
        WriteOnFrame(3, WorkingNormal, "[all]═[erase]");
        WriteOnFrame(6, WorkingNormal, "[ok]");
      }
      if (hasPrevious && hasNext) WriteOnFrame(4, WorkingNormal, "[PgDn]═[PgUp]");
      else if (hasPrevious) WriteOnFrame(4, WorkingNormal, "[PgUp]");
      else if (hasNext) WriteOnFrame(4, WorkingNormal, "[PgDn]");
      // A button still held from before has to be released first, or it could act on the list.
      WaitMouseRelease(kClickRelease);
      ShowMouse();
    }
  }

  // One key or mouse press.
  Outcome Handle(uint8_t key, bool hasPrevious, bool hasNext) {
    if (key == kKeyMouse) return Mouse();
    if (key == kKeyExtended) {
      switch (ReadKey()) {
        case kScanUp: MoveTo(cursor_ - columns_); break;
        case kScanDown: MoveTo(cursor_ + columns_); break;
        case kScanLeft: MoveTo(cursor_ - 1); break;
        case kScanRight: MoveTo(cursor_ + 1); break;
        case kScanHome: MoveTo(1); break;
        case kScanEnd: MoveTo(count_); break;
        case kScanPgUp:
          if (hasPrevious) return Outcome::kPreviousPage;
          break;
        case kScanPgDn:
          if (hasNext) return Outcome::kNextPage;
          break;
        case kScanAltA: SelectAll(); break;
        case kScanAltE:
        case kScanAltC: Erase(); break;
        default: break;
      }
      return Outcome::kGoOn;
    }
    switch (key) {
      case kSpace: Toggle(cursor_); return single_ ? Outcome::kConfirm : Outcome::kGoOn;
      case kKeyEnter:
        if (single_) Toggle(cursor_);
        return Outcome::kConfirm;
      case kKeyEsc: return Outcome::kCancel;
      case kKeyCtrlA: SelectAll(); return Outcome::kGoOn;
      case kKeyCtrlC:
      case kKeyCtrlU: Erase(); return Outcome::kGoOn;
      default: return JumpTo(key) ? Outcome::kGoOn : Outcome::kTypedBeyond;
    }
  }

  // The marked item numbers in increasing order; their count.
  int Marked(PickSelection& selection) const {
    int n = 0;
    for (int i = 1; i <= count_; ++i)
      if (marked_[i - 1]) selection[n++] = static_cast<uint8_t>(i);
    return n;
  }

 private:
  // With 3 columns of 20, item 5 is at row 4 + 4 / 3 = 5 and column 4 + 4 % 3 * 20 = 24.
  int Row(int item) const { return kFirstItemRow + (item - 1) / columns_; }
  int Col(int item) const { return kFirstItemCol + (item - 1) % columns_ * width_; }
  void PaintItem(int item, uint8_t attr) {
    PaintAttr(Row(item), Col(item), 1, TextWidth(texts_[item - 1]), attr);
  }
  void PaintFirstCell(int item, uint8_t attr) { PaintAttr(Row(item), Col(item), 1, 1, attr); }
  uint8_t ItemAttr(int item) const { return marked_[item - 1] ? WorkingHighlight : WorkingNormal; }

  // Does not restore the cell the cursor leaves: MoveTo calls HideCursorOn first, and SelectAll
  // and Erase have just repainted the items.
  void ShowCursorOn(int item) {
    cursor_ = item;
    if (single_) PaintItem(item, WorkingHighlight);
    else PaintFirstCell(item, kListCursorAttr);
  }
  void HideCursorOn(int item) {
    if (single_) PaintItem(item, WorkingNormal);
    else PaintFirstCell(item, ItemAttr(item));
  }

  // Moves the cursor to position p, wrapping round the grid: off the top or
  // the left edge to the bottom of the grid, off the bottom or the right edge
  // to the top, skipping the empty cells of a short last row.
  void MoveTo(int p) {
    // Take 7 items in 3 columns, a grid of 9 with two empty cells. Up from item 2 gives -1, then
    // 8, which is empty, then 5 in the same column. Down from 5 gives 8, then 11, then 2.
    const int grid = columns_ * rows_;
    if (p < 1) {
      p += grid;
      if (p > count_) p -= columns_;
    } else if (p > count_) {
      if (p <= grid) p += columns_;
      p -= grid;
    }
    // A single short row has no row to fall back to: go round it instead.
    if (p < 1) p = count_;
    // With 2 items in 3 columns, Right from item 2 gives 3, then 6, then 3 again, so it goes to 1.
    if (p > count_) p = 1;
    // This comes first, while cursor_ still names the old item.
    HideCursorOn(cursor_);
    ShowCursorOn(p);
  }

  void Toggle(int item) {
    marked_[item - 1] = !marked_[item - 1];
    PaintItem(item, ItemAttr(item));
    // The first cell takes the opposite colour so that the cursor stays visible, which is right
    // only for the item under the cursor.
    PaintFirstCell(item, marked_[item - 1] ? WorkingNormal : WorkingHighlight);
  }

  void SelectAll() {
    for (int i = 1; i <= count_; ++i) {
      marked_[i - 1] = true;
      PaintItem(i, WorkingHighlight);
    }
    ShowCursorOn(1);
  }

  void Erase() {
    for (int i = 0; i < count_; ++i) marked_[i] = false;
    PaintAttr(kFirstItemRow, kFirstItemCol, rows_, columns_ * width_, WorkingNormal);
    ShowCursorOn(1);
  }

  // To the item the typed prefix begins: from the cursor's own when the
  // prefix grew, else from the item after it. False when no item on the
  // page after the cursor has it and the caller looks on the other pages;
  // otherwise the search goes round the page.
  bool JumpTo(uint8_t key) {
    // Keys outside printable ASCII count as handled, so they do not end the list.
    if (key < 0x20 || key >= 0x7F) return true;
    prefix_.Add(key);
    // A repeated letter first counts as a longer prefix. When no item from the cursor on begins
    // with that, the prefix restarts as the single letter, so pressing s again steps to the next
    // item with s.
    if (prefix_.Repeats() && Next(cursor_, prefix_.Text()) == 0) prefix_.Restart(key);
    const std::string& prefix = prefix_.Text();
    // With apple, sand and smith and the cursor on apple, s goes to sand; the prefix sm is then
    // searched from sand itself and finds smith.
    const int first = prefix.size() > 1 ? cursor_ : cursor_ + 1;
    for (int item = first; item <= count_; ++item)
      if (TypedPrefix::Begins(texts_[item - 1], prefix)) {
        MoveTo(item);
        return true;
      }
    if (typedBeyond_) return false;
    for (int item = 1; item < first && item <= count_; ++item)
      if (TypedPrefix::Begins(texts_[item - 1], prefix)) {
        MoveTo(item);
        return true;
      }
    return true;
  }

 public:
  // The first item from `first` on that the prefix begins; 0 for none.
  int Next(int first, const std::string& prefix) const {
    for (int item = first; item <= count_; ++item)
      if (TypedPrefix::Begins(texts_[item - 1], prefix)) return item;
    return 0;
  }
  // Draw has already put the cursor on item 1, and a start outside the page leaves it there.
  void StartAt(int item) {
    if (item > 1 && item <= count_) MoveTo(item);
  }

 private:
  Outcome Mouse() {
    const int col = MouseCol(), row = MouseRow();
    const int x = col - kFirstItemCol, y = row - kFirstItemRow;
    Outcome outcome = Outcome::kGoOn;
    if ((y == -1 || y == rows_) && x > 0 && x < columns_ * width_ - 1) {
      // The ═ between two buttons is not in kButtonChars, so a press on "[all]═[erase]" yields one
      // button and not both.
      const std::string word = GrabWord(row, col, kButtonChars).word;
      if (word == "[ok]") outcome = Outcome::kConfirm;
      else if (word == "[PgUp]") outcome = Outcome::kPreviousPage;
      else if (word == "[PgDn]") outcome = Outcome::kNextPage;
      else if (word == kCloseButton) outcome = Outcome::kCancel;
      else if (word == "[erase]") Erase();
      else if (word == "[all]") SelectAll();
    } else if (x >= 0 && x < columns_ * width_ && y >= 0 && y < rows_) {
      // With 3 columns of 20, a press at row 5, column 25 has y 1 and x 21, which gives 1 * 3 + 1
      // + 1 = item 5.
      const int item = y * columns_ + x / width_ + 1;
      if (item <= count_) {
        // Toggle paints the cursor on the item, so the cursor has to be there first.
        MoveTo(item);
        Toggle(item);
        if (single_) outcome = Outcome::kConfirm;
      }
    }
    // The press is used up: wait for its release so that it acts only once.
    WaitMouseRelease(kClickRelease);
    if (outcome == Outcome::kConfirm || outcome == Outcome::kCancel) ConsumeDoubleClick();
    return outcome;
  }

  int count_, columns_, width_, rows_;
  bool single_;
  bool typedBeyond_;  // a prefix no later item has ends the list
  TypedPrefix ownPrefix_;
  TypedPrefix& prefix_;  // the caller's, which outlives the page, or our own
  std::string texts_[kMaxPickItems];
  bool marked_[kMaxPickItems] = {};
  int cursor_ = 1;
};

}  // namespace

void PickList(const std::vector<std::string>& items, int columns, int width,
              PickSelection& selection, int& selectedCount, bool singleChoice, bool hasNextPage,
              int32_t firstLabel, int32_t lastLabel, int cursor, TypedPrefix* typed) {
  if (items.empty()) {
    selectedCount = 0;
    return;
  }
  const bool hasPrevious = firstLabel > 1;
  // A firstLabel of -3 shows page 3 without offering a previous page; 0 with a next page counts as
  // page 1.
  int32_t label = firstLabel < 0 ? -firstLabel : firstLabel;
  if (firstLabel >= 0 && !hasPrevious && hasNextPage) label = 1;

  // The list paints with WorkingNormal and WorkingHighlight, so the scope has to begin before Draw
  // and last until the list is done.
  WorkingColoursScope colours(Colour(kList1), Colour(kList2));
  ChoiceList list(items, columns, width, singleChoice, typed);
  list.Preselect(selection, selectedCount);
  list.Draw(label, lastLabel, hasPrevious, hasNextPage);
  list.StartAt(cursor);
  Outcome outcome = Outcome::kGoOn;
  while (outcome == Outcome::kGoOn) {
    const uint8_t key = ReadKeyOrMouse();
    // The pointer is hidden while Handle paints and shown again afterwards.
    if (MouseInUse) HideMouse();
    outcome = list.Handle(key, hasPrevious, hasNextPage);
    if (MouseInUse) ShowMouse();
  }
  switch (outcome) {
    case Outcome::kConfirm: selectedCount = list.Marked(selection); break;
    case Outcome::kPreviousPage:
      selectedCount = 1;
      selection[0] = kPickPreviousPage;
      break;
    case Outcome::kNextPage:
      selectedCount = 1;
      selection[0] = kPickNextPage;
      break;
    case Outcome::kTypedBeyond:
      selectedCount = 1;
      selection[0] = kPickTypedBeyond;
      break;
    default: selectedCount = 0; break;
  }
  if (MouseInUse) HideMouse();
  CloseWindow();
}

}  // namespace kiplex

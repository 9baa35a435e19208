/*
 * Edits one field text held as a list of characters, with a cursor, a markable block and a view of
 * wrapped lines. Positions count from 1, and the one behind the last character is a place for the
 * cursor too. OnKey and OnExtended carry out a key and then call Settle, which brings cursor and
 * view together again; Type and InsertText do the same after adding text. Lines are not stored:
 * LineStarts works them out from the text on each call, so an edit has no line table to update.
 */
#include "edit/field_edit.h"

#include <algorithm>

#include "edit/capitalize.h"
#include "tui/line_edit.h"
#include "tui/widgets.h"
#include "tui/word_moves.h"

namespace kiplex {

namespace {


}  // namespace

// A text longer than the capacity is taken whole and sets its own limit, so it can be changed but
// cannot grow beyond its first length. title_ is one more than the title's length, which is why
// the column sums use title_ - 1.
FieldEdit::FieldEdit(std::string_view text, int titleLength)
    : chars_(SplitCharacters(text)),
      entry_(chars_),
      limit_(std::max(kFieldTextCapacity, static_cast<int>(chars_.size()))),
      title_(titleLength + 1) {}

FieldAction FieldEdit::OnKey(uint8_t key) {
  bool scroll = false;
  switch (key) {
    case kKeyEnter: return FieldAction::kLeave;
    case kKeyBackspace:
      Backspace();
      scroll = true;
      break;
    case kKeyTab: NextWord(); break;
    case kKeyEsc:
    case kKeyCtrlU:
      // The cursor may now be far behind the empty text; the clamp in Settle brings it to 1.
      chars_.clear();
      top_ = 0;
      break;
    case kKeyCtrlC: Restore(); break;
    case kKeyCtrlW: DeleteWord(); break;
    default: return FieldAction::kCharacter;
  }
  ClearBlock();
  Settle(scroll);
  return FieldAction::kNone;
}

FieldAction FieldEdit::OnExtended(uint8_t scan) {
  bool scroll = false, keepBlock = false, mark = false;
  switch (scan) {
    case kScanCtrlLeft: mark = true; [[fallthrough]];
    case kScanLeft:
      if (cursor_ > 1) --cursor_;
      break;
    case kScanCtrlRight: mark = true; [[fallthrough]];
    case kScanRight:
      // This may step past the end of the text; Clamp below brings the cursor back before
      // blockEnd_ takes it.
      if (cursor_ <= limit_) ++cursor_;
      break;
    case kScanCtrlPgUp: mark = true; [[fallthrough]];
    case kScanUp:
      Up();
      scroll = true;
      break;
    case kScanCtrlPgDn: mark = true; [[fallthrough]];
    case kScanDown:
      Down();
      scroll = true;
      break;
    case kScanHome: Home(); break;
    case kScanEnd: End(); break;
    case kScanShiftTab: PreviousWord(); break;
    case kScanPgUp: ScrollUp(); return FieldAction::kNone;
    case kScanPgDn: ScrollDown(); return FieldAction::kNone;
    case kScanIns: insert_ = !insert_; break;
    case kScanDel:
      keepBlock = !HasBlock();
      Delete();
      scroll = true;
      break;
    case kScanCtrlHome: DeleteBeforeCursor(); break;
    case kScanCtrlEnd: chars_.resize(cursor_ - 1); break;
    case kScanAltC: Capitalize(); break;
    case kScanAltS: return FieldAction::kSaveRegister;
    case kScanAltR: return FieldAction::kRecallRegister;
    default: return FieldAction::kNone;
  }
  Clamp();
  // The moves that set mark leave blockStart_ where it was and put the other end at the cursor, so
  // repeating them stretches the block.
  if (mark) blockEnd_ = cursor_;
  else if (!keepBlock) ClearBlock();
  Settle(scroll);
  return FieldAction::kNone;
}

void FieldEdit::Type(std::string_view character) {
  if (character == " " && cursor_ == 1) return;
  const std::string ch(character);
  if (insert_) {
    if (Length() >= limit_) return;
    chars_.insert(chars_.begin() + (cursor_ - 1), ch);
  } else if (cursor_ <= Length()) {
    chars_[cursor_ - 1] = ch;
  } else if (Length() < limit_) {
    chars_.push_back(ch);
  } else {
    return;
  }
  // When the last free place is filled, the cursor stays on that character instead of going behind
  // it.
  if (cursor_ < limit_) ++cursor_;
  ClearBlock();
  Settle(true);
}

void FieldEdit::InsertText(std::string_view text) {
  std::vector<std::string> more = SplitCharacters(text);
  // Length() must not exceed limit_ here, or the cast would give a huge size. With three places
  // left, five characters are cut to three.
  more.resize(std::min<size_t>(more.size(), static_cast<size_t>(limit_ - Length())));
  chars_.insert(chars_.begin() + (cursor_ - 1), more.begin(), more.end());
  cursor_ += static_cast<int>(more.size());
  ClearBlock();
  Settle(true);
}

void FieldEdit::Capitalize() {
  std::string text = Text();
  CapitalizeWords(text);
  chars_ = SplitCharacters(text);
}

void FieldEdit::Restore() {
  chars_ = entry_;
  top_ = 0;
  ClearBlock();
  Settle(false);
}

void FieldEdit::ScrollUp() {
  if (top_ > 0) --top_;
  Settle(false);
}

void FieldEdit::ScrollDown() {
  // Scrolling down stops with the last two lines at the top of the view: if the last line is 5,
  // top_ goes no further than 4.
  if (LineOf(Length() + 1) > top_ + 1) ++top_;
  Settle(false);
}

void FieldEdit::Home() {
  cursor_ = 1;
  top_ = 0;
}

// Behind the last character even of a full text, as Right goes.
void FieldEdit::End() {
  cursor_ = Length() + 1;
  const int line = LineOf(cursor_);
  if (line >= top_ + kFieldViewLines) top_ = line - 18;
}

// Gives the position at which each line starts. With room for 8 characters on every line, "alpha
// beta gamma" gives 1, 7 and 12; a word longer than its line is cut where the room ends. A text
// that just fills its line gets one more start, so that the place behind it has a cell.
std::vector<int> FieldEdit::LineStarts() const {
  std::vector<int> starts{1};
  const int end = Length() + 1;
  for (int p = 1, line = 0;; ++line) {
    const int room = LineRoom(line);
    if (end - p < room) break;  // the rest fits, the end included
    int next = p + room;
    if (next <= Length() && !BlankAt(next) && !BlankAt(next - 1)) {
      // The line would end inside a word: it ends after its last blank.
      for (int b = next - 1; b > p; --b)
        if (BlankAt(b)) {
          next = b + 1;
          break;
        }
    }
    starts.push_back(next);
    p = next;
  }
  return starts;
}

int FieldEdit::LineOf(int position) const {
  const std::vector<int> starts = LineStarts();
  return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), position) -
                          starts.begin()) -
         1;
}

int FieldEdit::ColumnOf(int position) const {
  const std::vector<int> starts = LineStarts();
  const int line = LineOf(position);
  return position - starts[line] + (line == 0 ? title_ - 1 : 0);
}

// Gives an exact hit or 0: the title, the cells behind a line's text and the end position give 0,
// where PositionAt takes the nearest position on the line.
int FieldEdit::PositionShownAt(int line, int column) const {
  const std::vector<int> starts = LineStarts();
  if (line < 0 || line >= static_cast<int>(starts.size())) return 0;
  const int end = line + 1 < static_cast<int>(starts.size()) ? starts[line + 1] : Length() + 1;
  const int p = starts[line] + column - (line == 0 ? title_ - 1 : 0);
  return p >= starts[line] && p < end ? p : 0;
}

int FieldEdit::PositionAt(int line, int column) const {
  const std::vector<int> starts = LineStarts();
  if (line >= static_cast<int>(starts.size())) return 0;
  const bool last = line + 1 == static_cast<int>(starts.size());
  // Behind the text of a line: its last character, or the end on the last line.
  const int end = last ? Length() + 1 : starts[line + 1] - 1;
  return std::clamp(starts[line] + column - (line == 0 ? title_ - 1 : 0), starts[line], end);
}

void FieldEdit::MarkBlock(int start, int end) {
  blockStart_ = start;
  blockEnd_ = end;
  cursor_ = end;
}

// With scroll the view follows the cursor; without it the cursor moves line by line into the view,
// keeping its column where the line is long enough.
void FieldEdit::Settle(bool scroll) {
  Clamp();
  int line = LineOf(cursor_);
  if (!scroll) {
    const int lastLine = LineOf(Length() + 1);
    while (line < top_ && line < lastLine) {
      cursor_ = PositionAt(line + 1, ColumnOf(cursor_));
      ++line;
    }
    while (line >= top_ + kFieldViewLines) {
      cursor_ = PositionAt(line - 1, ColumnOf(cursor_));
      --line;
    }
  }
  // What cannot be reached by whole lines (the text ends above the view)
  // brings the view to the cursor.
  if (line < top_) top_ = line;
  if (line >= top_ + kFieldViewLines) top_ = line - kFieldViewLines + 1;
}

std::string FieldEdit::Text() const {
  std::string text;
  for (const std::string& c : chars_) text += c;
  return text;
}

std::string FieldEdit::BlockOrText() const {
  if (!HasBlock()) return Text();
  std::string text;
  for (int p = BlockFirst(); p < BlockLast() && p <= Length(); ++p) text += chars_[p - 1];
  return text;
}

// Removes from first up to but not including last; an empty range, such as Del behind the text,
// changes nothing.
void FieldEdit::Erase(int first, int last) {
  last = std::min(last, Length() + 1);
  if (first < last) chars_.erase(chars_.begin() + (first - 1), chars_.begin() + (last - 1));
}

void FieldEdit::Backspace() {
  if (cursor_ <= 1) return;
  --cursor_;
  Erase(cursor_, cursor_ + 1);
}

void FieldEdit::Delete() {
  if (!HasBlock()) {
    Erase(cursor_, cursor_ + 1);
    return;
  }
  const int first = BlockFirst();
  Erase(first, BlockLast());
  cursor_ = first;
  ClearBlock();
}

// Takes the character under the cursor, even a blank, and then the rest up to the next blank: at
// the start of "alpha beta" it leaves " beta".
void FieldEdit::DeleteWord() {
  if (cursor_ > Length()) return;
  Erase(cursor_, cursor_ + 1);
  while (cursor_ <= Length() && !BlankAt(cursor_)) Erase(cursor_, cursor_ + 1);
}

void FieldEdit::DeleteBeforeCursor() {
  Erase(1, cursor_);
  cursor_ = 1;
  top_ = 0;
}

void FieldEdit::NextWord() { cursor_ = NextWordStart(chars_, cursor_); }

void FieldEdit::PreviousWord() { cursor_ = PreviousWordStart(chars_, cursor_); }

void FieldEdit::Up() {
  const int line = LineOf(cursor_);
  if (line > 0) cursor_ = PositionAt(line - 1, ColumnOf(cursor_));
}

void FieldEdit::Down() {
  const int line = LineOf(cursor_);
  // Below the last line PositionAt would give 0, which is no cursor position, so the line is
  // checked first.
  if (line < LineOf(Length() + 1)) cursor_ = PositionAt(line + 1, ColumnOf(cursor_));
}

void FieldEdit::Clamp() { cursor_ = std::clamp(cursor_, 1, Length() + 1); }

}  // namespace kiplex

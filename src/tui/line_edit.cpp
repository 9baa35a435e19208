/*
 * Edits one line of text kept as a list of characters, with a cursor that counts from 1 and may
 * stand one behind the last character. OnKey and OnExtended turn a key into one editing step and
 * then call Scroll, which brings the cursor back into the text and moves the visible part along. A
 * step may therefore leave the cursor out of range for a moment. What needs the caller, such as
 * leaving or typing a character, goes back as a LineAction.
 */
#include "tui/line_edit.h"

#include <algorithm>

#include "text/text.h"
#include "tui/widgets.h"
#include "tui/word_moves.h"

namespace kiplex {

namespace {


}  // namespace

std::vector<std::string> SplitCharacters(std::string_view text) {
  std::vector<std::string> chars;
  while (!text.empty()) {
    const size_t n = BytesOfChars(text, 1);
    chars.emplace_back(text.substr(0, n));
    text.remove_prefix(n);
  }
  return chars;
}

LineEdit::LineEdit(std::string_view text, int maxLength, int visibleWidth, bool registers)
    : chars_(SplitCharacters(text)),
      entry_(chars_),
      limit_(std::max({maxLength, 1, static_cast<int>(chars_.size())})),
      width_(std::max(visibleWidth, 1)),
      registers_(registers) {
  Scroll();
}

LineAction LineEdit::OnKey(uint8_t key) {
  switch (key) {
    case kKeyEnter: return LineAction::kLeave;
    case kKeyBackspace: Backspace(); break;
    case kKeyTab: NextWord(); break;
    case kKeyEsc:
    case kKeyCtrlU: Clear(); break;
    case kKeyCtrlC: Restore(); break;
    case kKeyCtrlW: DeleteWord(); break;
    // Nothing has changed yet, and Type scrolls by itself.
    default: return LineAction::kCharacter;
  }
  Scroll();
  return LineAction::kNone;
}

LineAction LineEdit::OnExtended(uint8_t scan) {
  switch (scan) {
    case kScanLeft: Left(); break;
    case kScanRight: Right(); break;
    case kScanHome: Home(); break;
    case kScanEnd: End(); break;
    case kScanDel: Delete(); break;
    case kScanIns: insert_ = !insert_; break;
    case kScanShiftTab: PreviousWord(); break;
    case kScanCtrlHome: DeleteBeforeCursor(); break;
    case kScanCtrlEnd: DeleteFromCursor(); break;
    case kScanAltS: return registers_ ? LineAction::kSaveRegister : LineAction::kNone;
    case kScanAltR: return registers_ ? LineAction::kRecallRegister : LineAction::kNone;
    default: break;
  }
  Scroll();
  return LineAction::kNone;
}

void LineEdit::Type(std::string_view character) {
  const std::string ch(character);
  if (insert_) {
    chars_.insert(chars_.begin() + (cursor_ - 1), ch);
    // In a full text the last character drops off: with limit 5, x typed at position 3 of abcde
    // gives abxcd.
    if (Length() > limit_) chars_.resize(limit_);
  } else if (Length() < limit_) {
    if (cursor_ <= Length()) chars_[cursor_ - 1] = ch;
    else chars_.push_back(ch);
  } else {
    chars_.back() = ch;  // a full text: the last character gives way
  }
  // The cursor stops at the limit: with limit 5, e typed behind abcd leaves it on 5, and f typed
  // next gives abcdf.
  if (cursor_ < limit_) ++cursor_;
  Scroll();
}

void LineEdit::Backspace() {
  if (cursor_ <= 1) return;
  --cursor_;
  chars_.erase(chars_.begin() + (cursor_ - 1));
}

void LineEdit::Delete() {
  if (cursor_ <= Length()) chars_.erase(chars_.begin() + (cursor_ - 1));
}

// The character under the cursor goes even when it is a blank, then the rest up to the next blank:
// in "ab cd", position 1 leaves " cd" and position 3 leaves "ab".
void LineEdit::DeleteWord() {
  if (cursor_ > Length()) return;
  chars_.erase(chars_.begin() + (cursor_ - 1));
  while (cursor_ <= Length() && !BlankAt(cursor_)) chars_.erase(chars_.begin() + (cursor_ - 1));
}

void LineEdit::DeleteBeforeCursor() {
  chars_.erase(chars_.begin(), chars_.begin() + (cursor_ - 1));
  cursor_ = 1;
  offset_ = 0;
}

void LineEdit::DeleteFromCursor() { chars_.resize(cursor_ - 1); }

void LineEdit::Clear() { chars_.clear(); }

void LineEdit::Restore() { chars_ = entry_; }

void LineEdit::Left() {
  if (cursor_ > 1) --cursor_;
}

void LineEdit::Right() {
  if (cursor_ <= limit_) ++cursor_;
}

// A first press goes to the left edge of the visible part, a second to the start of the text: with
// offset 10, from 15 to 11 and then to 1.
void LineEdit::Home() { cursor_ = cursor_ == offset_ + 1 ? 1 : offset_ + 1; }

// With 25 characters, width 10 and offset 0, the first press gives 10 and the second 26.
void LineEdit::End() {
  const int lastVisible = std::min(offset_ + width_, Length() + 1);
  cursor_ = cursor_ == lastVisible ? Length() + 1 : lastVisible;
}

void LineEdit::NextWord() { cursor_ = NextWordStart(chars_, cursor_); }

void LineEdit::PreviousWord() { cursor_ = PreviousWordStart(chars_, cursor_); }

void LineEdit::Replace(std::string_view text) {
  chars_ = SplitCharacters(text);
  if (Length() > limit_) chars_.resize(limit_);
  cursor_ = 1;
  offset_ = 0;
}

void LineEdit::MoveTo(int position) {
  cursor_ = position;
  Scroll();
}

void LineEdit::ToEnd() {
  cursor_ = Length() + 1;
  Scroll();
}

std::string LineEdit::Text() const {
  std::string text;
  for (const std::string& c : chars_) text += c;
  return text;
}

void LineEdit::Scroll() {
  // The offset follows the cursor, so the clamp comes first. With width 10 and offset 0, cursor 11
  // gives offset 1.
  cursor_ = std::clamp(cursor_, 1, Length() + 1);
  if (cursor_ <= offset_) offset_ = cursor_ - 1;
  if (cursor_ > offset_ + width_) offset_ = cursor_ - width_;
}

}  // namespace kiplex

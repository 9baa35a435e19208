// The one-line editor's text and key rules, apart from any screen: the text
// as characters (a UTF-8 sequence is one), the cursor, the horizontal scroll
// offset, insert mode and the text as it was on entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiplex {

// What a key asks of the editor's caller.
enum class LineAction {
  kNone,            // handled (or ignored)
  kCharacter,       // a byte to type as (the start of) a character
  kLeave,           // Enter: keep the text
  kSaveRegister,    // Alt-S with the registers enabled
  kRecallRegister,  // Alt-R with the registers enabled
};

class LineEdit {
 public:
  // A text already longer than maxLength is kept whole: the limit is then
  // its own length.
  LineEdit(std::string_view text, int maxLength, int visibleWidth, bool registers);

  // A plain key byte (neither 0 nor a mouse press) / the scan code of an
  // extended key. Both keep the cursor visible.
  LineAction OnKey(uint8_t key);
  LineAction OnExtended(uint8_t scan);

  // Types one whole character by the insert or overwrite rules.
  void Type(std::string_view character);
  void Backspace();
  void Delete();
  void DeleteWord();
  void DeleteBeforeCursor();
  void DeleteFromCursor();
  void Clear();
  void Restore();  // the text as it was on entry
  void Left();
  void Right();
  void Home();
  void End();
  void NextWord();
  void PreviousWord();
  // The text becomes `text` (cut to the limit), cursor 1, offset 0.
  void Replace(std::string_view text);
  // A press on the visible text: cursor to that position (at most behind
  // the last character).
  void MoveTo(int position);
  void ToEnd();  // behind the last character

  std::string Text() const;
  int Length() const { return static_cast<int>(chars_.size()); }
  const std::string& CharAt(int position) const { return chars_[position - 1]; }
  int Cursor() const { return cursor_; }
  int Offset() const { return offset_; }
  bool Insert() const { return insert_; }
  int Limit() const { return limit_; }
  int VisibleWidth() const { return width_; }

 private:
  bool BlankAt(int position) const { return chars_[position - 1] == " "; }
  // Clamps the cursor into the text and scrolls so that it is visible.
  void Scroll();

  std::vector<std::string> chars_;
  std::vector<std::string> entry_;
  int limit_;
  int width_;
  bool registers_;
  int cursor_ = 1;
  int offset_ = 0;
  bool insert_ = true;
};

// Splits a text into its characters.
std::vector<std::string> SplitCharacters(std::string_view text);

}  // namespace kiplex

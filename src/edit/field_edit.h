// The field text editor's text and key rules, apart from any screen: the
// text as characters (a UTF-8 sequence is one), the cursor, the block, the
// top line of the 76 x 20 view, insert mode and the text as it was on entry.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiplex {

// What a key asks of the editor's caller.
enum class FieldAction {
  kNone,            // handled (or ignored)
  kCharacter,       // a byte to type as (the start of) a character
  kLeave,           // Enter
  kSaveRegister,    // Alt-S
  kRecallRegister,  // Alt-R
};

constexpr int kFieldTextCapacity = 3040;
constexpr int kFieldViewWidth = 76;
constexpr int kFieldViewLines = 20;

class FieldEdit {
 public:
  // The capacity is 3040 characters, or the text's own length when it is
  // longer: an existing value is never cut. `titleLength` is the number of
  // cells the title takes before the text on the first display line.
  FieldEdit(std::string_view text, int titleLength);

  // A plain key byte (neither 0 nor a mouse press) / the scan code of an
  // extended key. Both leave the cursor inside the text and the view.
  FieldAction OnKey(uint8_t key);
  FieldAction OnExtended(uint8_t scan);

  // Types one whole character by the insert or overwrite rules; at the
  // capacity a character that would make the text longer is refused.
  void Type(std::string_view character);
  // Inserts a register's text at the cursor, as much as fits, and moves the
  // cursor behind it.
  void InsertText(std::string_view text);
  void Capitalize();
  void Restore();  // the text as it was on entry; top line 0
  void ScrollUp();
  void ScrollDown();
  void Home();
  void End();
  // A press at display position (line, column) of the whole text: the
  // position there (the title's cells count as position 1, a cell behind the
  // text as the end). Returns 0 for a line below the last text line.
  int PositionAt(int line, int column) const;
  // The mouse marks a block from `start` to `end`; the cursor goes to `end`.
  void MarkBlock(int start, int end);
  // Keeps the cursor in the view: by whole lines when `scroll` is false,
  // else by moving the view.
  void Settle(bool scroll);

  std::string Text() const;
  // The block's text, or the whole text when no block is marked.
  std::string BlockOrText() const;
  int Length() const { return static_cast<int>(chars_.size()); }
  const std::string& CharAt(int position) const { return chars_[position - 1]; }
  int Capacity() const { return limit_; }
  int Cursor() const { return cursor_; }
  int TopLine() const { return top_; }
  bool Insert() const { return insert_; }
  // The block covers BlockFirst() .. BlockLast() - 1; empty when equal.
  int BlockFirst() const { return std::min(blockStart_, blockEnd_); }
  int BlockLast() const { return std::max(blockStart_, blockEnd_); }
  bool HasBlock() const { return blockStart_ != blockEnd_; }
  // Display line and column (from 0) of a text position. Lines wrap at
  // blanks: a line ends after its last blank that lets the next word start
  // the next line whole; a word longer than a line is cut where it must be.
  int LineOf(int position) const;
  int ColumnOf(int position) const;
  // The text position shown at display (line, column); 0 for none.
  int PositionShownAt(int line, int column) const;

 private:
  bool BlankAt(int position) const { return chars_[position - 1] == " "; }
  void Erase(int first, int last);  // positions first .. last - 1
  void Backspace();
  void Delete();
  void DeleteWord();
  void DeleteBeforeCursor();
  void NextWord();
  void PreviousWord();
  void Up();
  void Down();
  void ClearBlock() { blockStart_ = blockEnd_ = cursor_; }
  void Clamp();
  // Where each display line begins (text positions), the first behind the
  // title; the end behind a full last line begins a line of its own.
  std::vector<int> LineStarts() const;
  int LineRoom(int line) const { return kFieldViewWidth - (line == 0 ? title_ - 1 : 0); }

  std::vector<std::string> chars_;
  std::vector<std::string> entry_;
  int limit_;
  int title_;  // the title's length + 1
  int cursor_ = 1;
  int blockStart_ = 1, blockEnd_ = 1;
  int top_ = 0;
  bool insert_ = true;
};

}  // namespace kiplex

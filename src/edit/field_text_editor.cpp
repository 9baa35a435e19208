/*
 * Runs the editor as a loop: Run takes a key, Handle or HandleMouse turns it into a change of the
 * FieldEdit or into a Command, Run carries the Command out, and Draw brings the area up to date.
 * The text, cursor, block and view live in the FieldEdit; the screen class keeps what it drew last
 * and one key read ahead. Both ways out pass through Leave, so the braces are checked either way.
 */
#include "edit/field_text_editor.h"

#include <cstdint>

#include "bib/balance.h"
#include "bib/registers.h"
#include "edit/choose_register.h"
#include "edit/field_edit.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/typed_character.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

// What the user asked for, in the editor's own terms.
enum class Command { kNone, kLeave, kClose, kSave, kRecall, kCapitalize };

// The buttons on the bottom frame line are words of these characters.
const std::string kButtonChars = "CRS[]akop";
// A held scroll arrow repeats every 20 ms.
constexpr int kArrowRepeat = 2;

// Keeps references to the forbidden set and the register table, which must outlive it; the title
// is a copy, and the text is edited in the FieldEdit's own characters.
class FieldTextScreen {
 public:
  // The text begins right behind the title, so the FieldEdit needs the title's width: 10 cells
  // leave 76 - 10 = 66 for the first display line.
  FieldTextScreen(const std::string& title, const std::string& text, int row, int column,
                  const ForbiddenSet& forbidden, RegisterTable& registers)
      : title_(title),
        row_(row),
        column_(column),
        forbidden_(forbidden),
        registers_(registers),
        edit_(text, TextWidth(title)) {}

  std::string Run();

 private:
  void DrawStart();
  void Draw();
  Command Handle(uint8_t key);
  Command HandleMouse();
  void Drag(int start);
  // The text position under a screen cell of the area; 0 for none.
  int PositionUnder(int screenRow, int screenCol) const;
  std::string Leave();

  const std::string title_;
  const int row_, column_;
  const ForbiddenSet& forbidden_;
  RegisterTable& registers_;
  FieldEdit edit_;
  // What the area shows, so that it is written again only when it changed.
  std::string drawnText_;
  // -1 is no top line, so the first Draw paints the area even when the text is empty and equals
  // drawnText_.
  int drawnTop_ = -1, drawnFirst_ = 0, drawnLast_ = 0;
  int pendingKey_ = -1;  // a key read ahead while a character was gathered
};

void FieldTextScreen::DrawStart() {
  if (MouseInUse) {
    const uint8_t attr = WorkingNormal;
    const std::string bar = EncodeUtf8(Cp437(0xCD));
    WriteOnFrame(1, attr, kCloseButton);
    WriteOnFrame(4, attr, "[S]" + bar + "[R]" + bar + "[Cap]");
    WriteOnFrame(6, attr, "[ok]");
    PutScrollArrows({row_, column_, kFieldViewLines + 2, kFieldViewWidth + 2}, attr);
  }
  Draw();
}

// Writes the area again after a change of text, top line or block; then
// places the cursor.
void FieldTextScreen::Draw() {
  const std::string text = edit_.Text();
  if (text != drawnText_ || edit_.TopLine() != drawnTop_ || edit_.BlockFirst() != drawnFirst_ ||
      edit_.BlockLast() != drawnLast_) {
    const std::u32string title = DecodeText(title_);
    const int titleCells = static_cast<int>(title.size());
    for (int r = 0; r < kFieldViewLines; ++r) {
      const int line = edit_.TopLine() + r;
      for (int c = 0; c < kFieldViewWidth; ++c) {
        char32_t ch = U' ';
        uint8_t attr = Colour(kEdit1);
        if (line == 0 && c < titleCells) {
          ch = title[c];
          attr = Colour(kEdit3);
        } else {
          const int p = edit_.PositionShownAt(line, c);
          // The position behind the last character can be shown but has no character to fetch; its
          // cell stays blank.
          if (p >= 1 && p <= edit_.Length()) {
            ch = DecodeText(edit_.CharAt(p))[0];
            if (p >= edit_.BlockFirst() && p < edit_.BlockLast()) attr = Colour(kEdit2);
          }
        }
        PutChar(row_ + 1 + r, column_ + 1 + c, ch, attr);
      }
    }
    drawnText_ = text;
    drawnTop_ = edit_.TopLine();
    drawnFirst_ = edit_.BlockFirst();
    drawnLast_ = edit_.BlockLast();
  }
  SetCursor(row_ + 1 + edit_.LineOf(edit_.Cursor()) - edit_.TopLine(),
            column_ + 1 + edit_.ColumnOf(edit_.Cursor()));
  ShowCursor(true);
}

int FieldTextScreen::PositionUnder(int screenRow, int screenCol) const {
  // A pointer on the frame or outside the box counts as the nearest cell of the area, so a drag
  // may leave the box.
  const int r = std::clamp(screenRow - row_ - 1, 0, kFieldViewLines - 1);
  const int c = std::clamp(screenCol - column_ - 1, 0, kFieldViewWidth - 1);
  return edit_.PositionAt(edit_.TopLine() + r, c);
}

// The block runs from the pressed position to the one under the pointer
// while the button is held; the cursor ends at its end.
void FieldTextScreen::Drag(int start) {
  // An empty block first, drawn at once, takes the old block off the screen before the first wait.
  edit_.MarkBlock(start, start);
  Draw();
  while (AnyButtonDown()) {
    WaitForEvent(-1);
    int end = PositionUnder(MouseRow(), MouseCol());
    // A drag below the last text line takes the block to the text's end.
    if (end == 0) end = edit_.Length() + 1;
    edit_.MarkBlock(start, end);
    Draw();
  }
}

Command FieldTextScreen::HandleMouse() {
  const int r = MouseRow(), c = MouseCol();
  // The frame's last row and column: a box at row 2, column 1 has bottom 2 + 20 + 1 = 23 and right
  // 1 + 76 + 1 = 78.
  const int bottom = row_ + kFieldViewLines + 1, right = column_ + kFieldViewWidth + 1;
  const bool upArrow = (r == row_ && (c == column_ || c == right)) ||
                       (r == row_ - 1 && (c == column_ - 1 || c == right + 1));
  const bool downArrow = (r == bottom && (c == column_ || c == right)) ||
                         (r == bottom + 1 && (c == column_ - 1 || c == right + 1));
  if (upArrow || downArrow) {
    if (upArrow) edit_.ScrollUp();
    else edit_.ScrollDown();
    // Drawn before the wait, so that the view moves while the button is still down.
    Draw();
    WaitMouseRelease(kArrowRepeat);
    return Command::kNone;
  }
  Command command = Command::kNone;
  // Tested before the rest of the top line, where a press means Home and would take the close
  // button's cells too.
  if (r == row_ && c >= column_ + 2 && c <= column_ + 4) {
    command = Command::kClose;
  } else if (r == row_ && c > column_ && c < right) {
    edit_.Home();
    edit_.Settle(false);
  } else if (r == bottom && c > column_ && c < right) {
    const std::string word = GrabWord(r, c, kButtonChars).word;
    if (word == "[ok]") command = Command::kLeave;
    else if (word == "[S]") command = Command::kSave;
    else if (word == "[R]") command = Command::kRecall;
    else if (word == "[Cap]") command = Command::kCapitalize;
    else edit_.End();
  } else if (r > row_ && r < bottom && c > column_ && c < right) {
    // A press below the last text line gives 0 and leaves the block and the cursor alone.
    if (const int p = PositionUnder(r, c)) Drag(p);
  }
  WaitMouseRelease(kClickRelease);
  return command;
}

Command FieldTextScreen::Handle(uint8_t key) {
  if (key == kKeyMouse) return HandleMouse();
  FieldAction action;
  if (key == kKeyExtended) {
    action = edit_.OnExtended(ReadKey());
  } else {
    action = edit_.OnKey(key);
    if (action == FieldAction::kCharacter) {
      // Gathering the rest of a character may read one key too many; it stays in pendingKey_,
      // which Run hands to NextEditorKey.
      const std::string ch = ReadTypedCharacter(key, pendingKey_);
      if (!ch.empty() && !Forbids(forbidden_, ch)) edit_.Type(ch);
    }
  }
  switch (action) {
    case FieldAction::kLeave: return Command::kLeave;
    case FieldAction::kSaveRegister: return Command::kSave;
    case FieldAction::kRecallRegister: return Command::kRecall;
    default: return Command::kNone;
  }
}

std::string FieldTextScreen::Leave() {
  // The mouse pointer is already hidden: every wait hides it on its return.
  std::string text = edit_.Text();
  if (!IsBalanced(text).balanced) {
    ShowError(!text.empty() && text[0] == '@' ? " Braces/double quotes in text not balanced! "
                                              : " Braces in text not balanced! ");
    // The limit is the FieldEdit's capacity rather than 3040, because a value that came in longer
    // has its own length as capacity.
    RepairLongBalance(text, static_cast<size_t>(edit_.Capacity()));
  }
  ShowCursor(false);
  return text;
}

std::string FieldTextScreen::Run() {
  DrawStart();
  for (;;) {
    switch (Handle(NextEditorKey(pendingKey_))) {
      case Command::kLeave: return Leave();
      // The entry text goes through Leave as well, so a value that came in unbalanced is repaired
      // even on close.
      case Command::kClose: edit_.Restore(); return Leave();
      case Command::kSave:
        // A zero key means that no register was chosen, and nothing is stored.
        if (const char k = ChooseRegister(registers_, false))
          registers_.Store(k, edit_.BlockOrText());
        break;
      case Command::kRecall:
        if (const char k = ChooseRegister(registers_, true)) edit_.InsertText(registers_[k]);
        break;
      case Command::kCapitalize: edit_.Capitalize(); break;
      case Command::kNone: break;
    }
    Draw();
  }
}

}  // namespace

void FieldTextEditor(const std::string& title, std::string& text, int row, int column,
                     const ForbiddenSet& forbidden, RegisterTable& registers) {
  // The scope needs a name to last until Run has returned; an unnamed one would end with its own
  // statement.
  WorkingColoursScope colours(Colour(kEdit1), Colour(kEdit2));
  text = FieldTextScreen(title, text, row, column, forbidden, registers).Run();
}

}  // namespace kiplex

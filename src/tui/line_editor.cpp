/*
 * Runs one input on the screen: it draws the prompt and the field, reads keys and mouse presses,
 * and returns the text when the user leaves. LineEdit holds the text and the cursor;
 * LineEditorScreen turns input into calls on it or into a Command, which the loop in Run carries
 * out before it draws again. Both ways out pass through Leave, where the repair rule sees the
 * text. The rules sit in one shared variable, which has to be set before an input can use them.
 */
#include "tui/line_editor.h"

#include <cstdint>

#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/line_edit.h"
#include "tui/screen.h"
#include "tui/typed_character.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

LineEditorRules gRules;

// What the user asked for, in the editor's own terms.
enum class Command { kNone, kLeave, kClose, kSave, kRecall };

class LineEditorScreen {
 public:
  LineEditorScreen(const std::string& prompt, const std::string& text, int row, int column,
                   int maxLength, int width, const ForbiddenSet& forbidden)
      : prompt_(prompt),
        promptLength_(TextWidth(prompt)),
        row_(row),
        column_(column),
        width_(width),
        forbidden_(forbidden),
        edit_(text, maxLength, width - promptLength_, width == kRegisterInputWidth) {}

  std::string Run();
  bool Closed() const { return closed_; }

 private:
  int TextColumn() const { return column_ + promptLength_; }
  void DrawStart();
  void Draw();
  Command Handle(uint8_t key);
  Command HandleMouse();
  void TypeCharacter(uint8_t lead);
  void Leave();

  const std::string prompt_;
  const int promptLength_;
  const int row_, column_, width_;
  const ForbiddenSet& forbidden_;
  LineEdit edit_;
  bool closed_ = false;  // left by the close button
  std::string drawnText_;
  // No real offset is -1, so the first Draw writes the field even for an empty text.
  int drawnOffset_ = -1;
  int markedCol_ = 0;    // the cell painted as the mouse text cursor
  int pendingKey_ = -1;  // a key read ahead while a character was gathered
};

void LineEditorScreen::DrawStart() {
  WriteStr(row_, column_, prompt_, Colour(kDialog3));
  if (MouseInUse) {
    const uint8_t attr = Colour(kDialog1);
    WriteOnFrame(1, attr, kCloseButton);
    WriteOnFrame(6, attr, "[ok]");
    if (width_ == kRegisterInputWidth)
      WriteOnFrame(4, attr, "[S]" + EncodeUtf8(Cp437(0xCD)) + "[R]");
  }
  Draw();
}

// Rewrites the visible part when the text or the offset changed, then
// places the cursor.
void LineEditorScreen::Draw() {
  const uint8_t attr = Colour(kDialog1);
  const std::string text = edit_.Text();
  if (text != drawnText_ || edit_.Offset() != drawnOffset_) {
    for (int i = 0; i < edit_.VisibleWidth(); ++i) {
      const int position = edit_.Offset() + i + 1;
      const char32_t ch = position <= edit_.Length() ? DecodeText(edit_.CharAt(position))[0] : U' ';
      PutChar(row_, TextColumn() + i, ch, attr);
    }
    drawnText_ = text;
    drawnOffset_ = edit_.Offset();
    // The rewrite has painted the whole field in the plain colour, so there is no marked cell left
    // to restore.
    markedCol_ = 0;
  }
  // Text column 11, offset 10 and cursor 12 give column 12. Scroll in LineEdit keeps the cursor
  // within the visible width.
  const int col = TextColumn() + edit_.Cursor() - edit_.Offset() - 1;
  if (gRules.markCursor && gRules.markCursor() && col != markedCol_) {
    if (markedCol_ != 0) PaintAttr(row_, markedCol_, 1, 1, attr);
    PaintAttr(row_, col, 1, 1, Colour(kDialog2));
    markedCol_ = col;
  }
  SetCursor(row_, col);
  ShowCursor(true);
}

// Only a whole character none of whose bytes is forbidden goes in; any
// other is refused with the bell.
void LineEditorScreen::TypeCharacter(uint8_t lead) {
  const std::string ch = ReadTypedCharacter(lead, pendingKey_);
  if (ch.empty()) return;
  if (Forbids(forbidden_, ch)) Bell();
  else edit_.Type(ch);
}

Command LineEditorScreen::HandleMouse() {
  const int col = MouseCol(), row = MouseRow();
  // x counts from 0 at the prompt's first column; y is 1 on the input's row and 0 on the frame
  // line above. The close button starts two columns right of the box's corner, at column_ + 1,
  // hence x from 1 to 3.
  const int x = col - column_, y = row - row_ + 1;
  Command command = Command::kNone;
  if (y == 0 && x >= 1 && x <= 3) {
    command = Command::kClose;
  } else if (y == 1) {
    // With a prompt of 6 columns and offset 10, a press at x 8 goes to position 13. The columns
    // just before and just behind the text act as Home and End.
    if (x >= promptLength_ && x < width_) edit_.MoveTo(edit_.Offset() + x - promptLength_ + 1);
    else if (x == promptLength_ - 1) edit_.OnExtended(kScanHome);
    else if (x == width_) edit_.OnExtended(kScanEnd);
  } else if (y > 1) {
    const std::string word = GrabWord(row, col, "RS[]ko").word;
    if (word == "[ok]") command = Command::kLeave;
    else if (word == "[S]" && width_ == kRegisterInputWidth) command = Command::kSave;
    else if (word == "[R]" && width_ == kRegisterInputWidth) command = Command::kRecall;
  }
  WaitMouseRelease(kClickRelease);
  return command;
}

Command LineEditorScreen::Handle(uint8_t key) {
  if (key == kKeyMouse) return HandleMouse();
  LineAction action;
  if (key == kKeyExtended) {
    action = edit_.OnExtended(ReadKey());
  } else {
    action = edit_.OnKey(key);
    if (action == LineAction::kCharacter) TypeCharacter(key);
  }
  switch (action) {
    case LineAction::kLeave: return Command::kLeave;
    case LineAction::kSaveRegister: return Command::kSave;
    case LineAction::kRecallRegister: return Command::kRecall;
    default: return Command::kNone;
  }
}

// Shows the end of the text, then lets the rule work on a copy. The copy replaces the edited text
// only when an error comes back; without one, a change made to it is dropped.
void LineEditorScreen::Leave() {
  edit_.ToEnd();
  Draw();
  // The mouse pointer is already hidden: every wait hides it on its return.
  std::string text = edit_.Text();
  const std::string error =
      gRules.repair ? gRules.repair(text, static_cast<size_t>(edit_.Limit())) : "";
  if (!error.empty()) {
    ShowError(error);
    edit_.Replace(text);
    edit_.ToEnd();
    Draw();
  }
  ShowCursor(false);
}

std::string LineEditorScreen::Run() {
  DrawStart();
  for (;;) {
    switch (Handle(NextEditorKey(pendingKey_))) {
      case Command::kLeave: Leave(); return edit_.Text();
      case Command::kClose:
        // Restore leaves the cursor alone; ToEnd in Leave puts it right. The text from entry
        // passes the repair rule too, so the caller may get it back repaired.
        edit_.Restore();
        Leave();
        closed_ = true;
        return edit_.Text();
      case Command::kSave:
        if (!gRules.chooseRegister || !gRules.storeRegister) break;
        if (const char k = gRules.chooseRegister(false)) gRules.storeRegister(k, edit_.Text());
        break;
      case Command::kRecall:
        if (!gRules.chooseRegister || !gRules.recallRegister) break;
        // Replace cuts the recalled text to the limit and puts the cursor at its start.
        if (const char k = gRules.chooseRegister(true)) edit_.Replace(gRules.recallRegister(k));
        break;
      case Command::kNone: break;
    }
    Draw();
  }
}

}  // namespace

void SetLineEditorRules(const LineEditorRules& rules) { gRules = rules; }

bool LineEditor(const std::string& prompt, std::string& text, int row, int column, int maxLength,
                int width, const ForbiddenSet& forbidden) {
  LineEditorScreen screen(prompt, text, row, column, maxLength, width, forbidden);
  // The caller's text is written on both ways out, after the close button too.
  text = screen.Run();
  return !screen.Closed();
}

}  // namespace kiplex

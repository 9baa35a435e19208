/*
 * Runs a full-screen editor for a token pattern, turning keys and mouse clicks into the same set
 * of actions. Run draws the screen and then loops: NextAction reads one input, Flash lights its
 * button for a moment, and Do changes the pattern through the edit and file functions and redraws
 * what may have changed. The button table has to agree with the rows and columns that the drawing
 * methods write, since clicks and flashes go by the table alone. The pattern is the caller's and
 * is changed in place, step by step, so there is no earlier state to go back to.
 */
#include "pattern/pattern_editor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bib/fields.h"
#include "bib/line_text.h"
#include "config/menu_formats.h"
#include "host/clock.h"
#include "pattern/pattern_display.h"
#include "pattern/pattern_edit.h"
#include "pattern/pattern_file.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/line_editor.h"
#include "tui/pick_list.h"
#include "tui/screen.h"

namespace kiplex {

namespace {

enum Action {
  kNone,
  kEnter,
  kOr,
  kAnd,
  kNot,
  kBack,
  kClear,
  kReturn,
  kOnOff,
  kSave,
  kLoad,
  kCase,
  kAbandon,
  kLineUp,
  kLineDown,
  kHome,
  kEnd
};

// A button: the rows and columns a click may hit, and where its label is.
struct Button {
  Action action;
  int top, bottom, left, right;
  int labelRow, labelLeft, labelRight;
};

// Searched from the top, and the first match wins. kEnter stands here twice: its second entry
// makes the drawn top of the field chooser clickable, and the label row 0 keeps Flash from
// painting there. kSave and kLoad split one drawn button, so both carry the label columns 13 to 23
// and the whole "Save/Load" lights up for either.
const Button kButtons[] = {
    {kEnter, 3, 5, 3, 19, 4, 4, 18},    {kOr, 3, 5, 22, 26, 4, 23, 25},
    {kAnd, 3, 5, 29, 33, 4, 30, 32},    {kNot, 3, 5, 36, 41, 4, 37, 41},
    {kBack, 3, 5, 45, 51, 4, 46, 50},   {kClear, 3, 5, 54, 66, 4, 55, 65},
    {kReturn, 3, 5, 69, 77, 4, 70, 77}, {kOnOff, 6, 8, 3, 9, 7, 4, 8},
    {kSave, 6, 8, 12, 17, 7, 13, 23},   {kLoad, 6, 8, 19, 24, 7, 13, 23},
    {kCase, 6, 8, 27, 46, 7, 28, 45},   {kEnter, 6, 9, 49, 78, 0, 0, 0},
};

constexpr int kChooserRow = 6, kChooserCol = 49;

// A frame line of buttons: "[", "]" and "-" stand for its corners and lines.
std::string Frame(const std::string& row, unsigned char left, unsigned char right,
                  unsigned char line) {
  std::string out;
  // The rows passed in are plain ASCII, so one byte is one character; gaps between buttons and the
  // chooser's title pass through unchanged.
  for (char c : row) {
    if (c == '[') out += EncodeUtf8(Cp437(left));
    else if (c == ']') out += EncodeUtf8(Cp437(right));
    else if (c == '-') out += EncodeUtf8(Cp437(line));
    else out += c;
  }
  return out;
}

// A row of labels: "|" stands for the buttons' sides.
std::string Labels(const std::string& row) {
  std::string out;
  for (char c : row) out += c == '|' ? EncodeUtf8(Cp437(0xB3)) : std::string(1, c);
  return out;
}

class PatternEditor {
 public:
  PatternEditor(Pattern& p, MenuRecord& chooser, const MenuFormatTable& formats, int barLeft,
                int barRight)
      : p_(p), chooser_(chooser), formats_(formats), barLeft_(barLeft), barRight_(barRight) {}

  void Run();

 private:
  void DrawScreen();
  void DrawSwitches();
  Action NextAction(bool& byMouse);
  void Flash(Action action);
  // Carries the action out; false when the editor is left.
  bool Do(Action action);
  void EnterPattern();
  bool ChooseFields(std::vector<int>& fields);
  void Refuse(const std::string& error) {
    if (!error.empty()) ShowError(error);
  }

  Pattern& p_;
  MenuRecord& chooser_;
  const MenuFormatTable& formats_;  // the configuration's pattern formats
  int barLeft_, barRight_;
  PatternDisplay display_;
  std::vector<int> previous_;  // the fields of the last term entered
  // False again for each EditPattern call, because the editor object lives no longer than that.
  bool hasPrevious_ = false;
};

// Leaves two windows open, the button box and the pattern box over its lower part; Run closes
// both.
void PatternEditor::DrawScreen() {
  const uint8_t attr = Colour(kPattern1);
  OpenWindow(kBelowMenuBar, PlainBox(attr));
  WriteOnFrame(2, attr, "Edit Pattern");
  // One template gives both edges of the first button row, drawn once with upper and once with
  // lower corners, so its widths must match the labels written between them.
  const std::string top1 =
      "[---------------]  [---]  [---]  [-----]  [-----]  [-----------]  [--------]";
  WriteStr(3, 3, Frame(top1, 0xDA, 0xBF, 0xC4), attr);
  WriteStr(4, 3,
           Labels("| Enter pattern |  | + |  | * |  | ^/- |  | <-- |  | Clear all |  | RETURN |"),
           attr);
  WriteStr(5, 3, Frame(top1, 0xC0, 0xD9, 0xC4), attr);
  const std::string top2 = "[-----]  [-----------]  [------------------]";
  WriteStr(6, 3, Frame(top2, 0xDA, 0xBF, 0xC4), attr);
  WriteStr(8, 3, Frame(top2, 0xC0, 0xD9, 0xC4), attr);
  DrawSwitches();
  // The top of the field chooser, as a reminder of what E opens.
  WriteStr(kChooserRow, kChooserCol, Frame("[--------Choose Field:-------]", 0xC9, 0xBB, 0xCD),
           attr);
  for (int i = 1; i <= 3; ++i) {
    // A blank and at most 27 characters are filled up to 28, and the two bars make 30, the width
    // ChooseFields gives the real menu box. Items count from 1; a menu with fewer than three gets
    // blank rows.
    const std::string item =
        FitText(i <= chooser_.count ? " " + CutText(chooser_.items[i], 27) : "", 28);
    const std::string bar = EncodeUtf8(Cp437(0xBA));
    WriteStr(kChooserRow + i, kChooserCol, bar + item + bar, attr);
  }
  OpenWindow({10, 2, 15, 78}, PlainBox(Colour(kPattern3)));
  display_.Draw(p_);
}

// The words are padded to three characters so that the row keeps to its frames in either state.
// The case label is the inverse of the flag: with ignoreCase set it reads "Respect case off".
void PatternEditor::DrawSwitches() {
  const std::string row = std::string("| ") + (p_.on ? "On " : "Off") +
                          " |  | Save/Load |  | Respect case " + (p_.ignoreCase ? "off" : "on ") +
                          " |";
  WriteStr(7, 3, Labels(row), Colour(kPattern1));
}

// Actions without a labelled button, such as scrolling or Esc, match nothing and return without
// the pause.
void PatternEditor::Flash(Action action) {
  for (const Button& b : kButtons) {
    if (b.action != action || b.labelRow == 0) continue;
    PaintAttr(b.labelRow, b.labelLeft, 1, b.labelRight - b.labelLeft + 1, Colour(kPattern2));
    // The highlight has to be on the screen before the sleep, or the 50 ms would pass with nothing
    // to see.
    FlushScreen();
    TheClock().SleepMs(50);
    PaintAttr(b.labelRow, b.labelLeft, 1, b.labelRight - b.labelLeft + 1, Colour(kPattern1));
    return;
  }
}

// Sets byMouse even for a click that hits nothing, so that Run waits for that button's release
// too.
Action PatternEditor::NextAction(bool& byMouse) {
  FlushKeyboard();
  byMouse = false;
  const uint8_t key = ReadKeyOrMouse();
  if (key == kKeyMouse) {
    byMouse = true;
    const int row = MouseRow(), col = MouseCol();
    if (row == 1 && col >= barLeft_ && col <= barRight_) return kReturn;
    for (const Button& b : kButtons)
      if (row >= b.top && row <= b.bottom && col >= b.left && col <= b.right) return b.action;
    return kNone;
  }
  // An extended key takes two reads: this prefix, then the scan code that tells which key it was.
  if (key == kKeyExtended) {
    switch (ReadKey()) {
      case kScanUp: return kLineUp;
      case kScanDown: return kLineDown;
      case kScanHome: return kHome;
      case kScanEnd: return kEnd;
      default: return kNone;
    }
  }
  // Letters are folded to upper case, so 'e' and 'E' both open the chooser; other keys are
  // compared as they come.
  switch (key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key) {
    case 'E': return kEnter;
    case '+': return kOr;
    case '*': return kAnd;
    case '^':
    case '-': return kNot;
    case kKeyBackspace: return kBack;
    case 'C': return kClear;
    case kKeyEnter: return kReturn;
    case 'O': return kOnOff;
    case 'S': return kSave;
    case 'L': return kLoad;
    case 'R': return kCase;
    case kKeyEsc: return kAbandon;
    default: return kNone;
  }
}

// The chooser's choice as a field list; false when the term is dropped.
bool PatternEditor::ChooseFields(std::vector<int>& fields) {
  const int count = chooser_.count;
  const Rect box{kChooserRow, kChooserCol, count + 2, 30};
  // The table's shadow side less one: a left shadow in colour mode.
  const ShadowSide shadow = ShadowOf(std::max(0, Colour(kShadowSide) - 1));
  OpenWindow(box, ShadowedBox(Colour(kMenu1)).WithShadow(shadow));
  WriteOnFrame(2, Colour(kMenu1), "Choose Field:");
  VerticalMenu(chooser_, box);
  const int choice = chooser_.selected;
  bool chosen = true;
  // The menu's places are counted from both ends: field 0 first, then the formats, and near the
  // end the previous fields and the pick list; any other result drops the term. With 3 formats in
  // a menu of 7 items, choice 4 takes format[3], 5 the previous fields and 6 the pick list.
  if (choice == 1) {
    fields = {0};
  } else if (choice >= 2 && choice <= formats_.count + 1) {
    fields = formats_.format[choice - 1].fields;
  } else if (choice == count - 2) {
    if (hasPrevious_) fields = previous_;
    else ShowError(" No previous fields have beed defined! ");
    chosen = hasPrevious_;
  } else if (choice == count - 1) {
    std::vector<std::string> names = {"entry_name"};
    for (int f = 1; f <= Fields.count; ++f) names.push_back(Fields.decl[f].name);
    PickSelection selection{};
    int picked = 0;
    PickList(names, 3, 15, selection, picked, false, false, 1, 0);
    fields.clear();
    // Picks count from 1 but field numbers from 0, which is entry_name here: pick 1 becomes 0 and
    // pick 4 becomes field 3.
    for (int i = 0; i < picked; ++i) fields.push_back(selection[i] - 1);
    chosen = picked > 0;
  } else {
    chosen = false;
  }
  // Remembered before the text is asked for, so these fields are on offer again even if the term
  // is then left blank.
  if (chosen) {
    previous_ = fields;
    hasPrevious_ = true;
  }
  CloseWindow();
  return chosen;
}

void PatternEditor::EnterPattern() {
  // Checked before the questions, so that nobody types a term the pattern cannot take.
  const std::string refusal = CanAddTerm(p_);
  if (!refusal.empty()) {
    ShowError(refusal);
    return;
  }
  std::vector<int> fields;
  if (!ChooseFields(fields)) return;
  OpenWindow({21, 3, 3, 76}, ShadowedBox(Colour(kDialog1)).Growing());
  std::string text;
  LineEditor("Enter Pattern: ", text, 22, 4, 255, kRegisterInputWidth, ForbidControl());
  CloseWindow();
  // Text of blanks alone trims to nothing and leaves the pattern as it was.
  text = TrimTrailingBlanks(TrimLeadingBlanks(text));
  if (text.empty()) return;
  AddTerm(p_, fields, text);
}

// Cases that break go on to the redraw at the end; scrolling returns before it, as the display has
// already been told to move.
bool PatternEditor::Do(Action action) {
  switch (action) {
    case kEnter: EnterPattern(); break;
    case kOr: Refuse(AddOperator(p_, kTokenOr)); break;
    case kAnd: Refuse(AddOperator(p_, kTokenAnd)); break;
    case kNot: Refuse(AddNot(p_)); break;
    case kBack: RemoveLastToken(p_); break;
    case kClear: ClearPattern(p_); break;
    case kCase: p_.ignoreCase = !p_.ignoreCase; break;
    case kOnOff: SwitchPattern(p_); break;
    case kSave:
      if (Incomplete(p_)) ShowError(" Pattern not complete! ");
      else SavePattern(p_, AskPatternSaveName);
      break;
    // The empty name makes LoadPattern begin with its question.
    case kLoad: LoadPattern(p_, "", AskPatternFileName); break;
    case kReturn:
      if (!Incomplete(p_)) return false;
      ShowError(" Pattern not complete! ");
      break;
    case kAbandon: ClearPattern(p_); return false;
    case kLineUp: display_.Scroll(p_, -1); return true;
    case kLineDown: display_.Scroll(p_, 1); return true;
    case kHome: display_.Top(p_); return true;
    case kEnd: display_.Bottom(p_); return true;
    case kNone: return true;
  }
  // The switch row is redrawn even after loading, since a loaded pattern brings its own on and
  // case flags. A refused RETURN gets here too, but has no new tokens to show.
  if (action != kOnOff && action != kReturn) display_.Draw(p_);
  DrawSwitches();
  return true;
}

void PatternEditor::Run() {
  DrawScreen();
  bool going = true;
  // An empty pattern starts with the first term's questions, as if E had been pressed. Dropping
  // them still leads into the loop, because Do returns true for kEnter.
  if (p_.tokenCount == 0) going = Do(kEnter);
  while (going) {
    bool byMouse = false;
    const Action action = NextAction(byMouse);
    Flash(action);
    going = Do(action);
    // The action has already run by now; waiting here keeps one held button from counting as
    // further clicks.
    if (byMouse) WaitMouseRelease(kClickRelease);
  }
  // These two calls pair with the two windows that DrawScreen opened.
  CloseWindow();
  CloseWindow();
}

}  // namespace

void EditPattern(Pattern& pattern, MenuRecord& chooser, const MenuFormatTable& formats, int barLeft,
                 int barRight) {
  PatternEditor(pattern, chooser, formats, barLeft, barRight).Run();
}

}  // namespace kiplex

/*
 * Shows the program's settings as a form and lets the user change them by keyboard or mouse. The
 * form works on a copy taken from Params when it opens; each key or click changes the copy or
 * moves the selection, and then the values are drawn again. Only Enter or the ok button writes the
 * copy back, after the box is closed, so Esc leaves Params as it was. Tables tie the yes/no rows
 * to their settings, while the swap row and the two directory lists are handled one by one.
 */
#include "dialogs/options_dialog.h"

#include <iterator>
#include <string>

#include "config/dir_list.h"
#include "config/parameters.h"
#include "files/filenames.h"
#include "store/aux_file.h"
#include "store/store.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

// The rows stand on every other line from the third line of the box down
// to the line above its bottom edge.
constexpr int kTop = 2, kLeft = 6, kHeight = 24, kWidth = 70;
constexpr int kRows = 11;
constexpr int kLabelEnd = 24, kValueCol = 26;
// The box spans columns 6 to 75, so a list of 49 columns starting at 26 ends at 74, just inside
// the right edge.
constexpr int kValueWidth = 48, kListWidth = 49;

// Rows count from 1, so the entry at index 0 is a filler.
const char* const kLabels[kRows + 1] = {"",
                                        "Swap:",
                                        "AutoCapitalize:",
                                        "CheckDuplicate:",
                                        "AlwaysReadFields:",
                                        "StickyList:",
                                        "AddMultiple:",
                                        "FieldDelimiter:",
                                        "AuxDir:",
                                        "TexInput:",
                                        "KeepLayout:",
                                        "DecodeTex:"};

// The settings the form works on until it is accepted.
struct Copies {
  bool swap, autoCapitalize, checkDuplicate, alwaysReadFields, stickyList, addMultiple, braces;
  bool keepLayout, decodeTex;
  std::string auxDir, texInputs;
};

// The yes/no rows 2 to 7, 10 and 11: the copy, the setting it comes from and goes back
// to, and the texts for yes and no. The trailing blanks of a text overwrite
// the longer alternative.
struct Choice {
  // Member pointers let Take, Act and Accept treat the yes/no settings alike; a new one needs a
  // field in Copies, a table entry and a label.
  bool Copies::*copy;
  bool Parameters::*setting;
  const char* yes;
  const char* no;
};
constexpr int kFirstChoice = 2;
const Choice kChoices[] = {
    {&Copies::autoCapitalize, &Parameters::autoCapitalize,
     "Automatically capitalize specified fields", "Leave fields as they are                 "},
    {&Copies::checkDuplicate, &Parameters::checkDuplicate, "Check for duplicate entry names      ",
     "Don't check for duplicate entry names"},
    {&Copies::alwaysReadFields, &Parameters::alwaysReadFields,
     "Always read the whole entry           ", "Read whole entries only when necessary"},
    {&Copies::stickyList, &Parameters::stickyList, "Start entry lists from current entry",
     "Start entry lists from first entry  "},
    {&Copies::addMultiple, &Parameters::addMultiple, "Add multiple entries at a time",
     "Add entries one at a time     "},
    {&Copies::braces, &Parameters::fieldDelimiterBraces, "{Delimit fields with curly braces} ",
     "\"Delimit fields with double quotes\""},
};
// Six entries starting at row 2 give 2 + 6 - 1 = 7. A seventh would reach row 8, which belongs to
// AuxDir, so the row numbers after it and the labels would have to move too.
constexpr int kLastChoice = kFirstChoice + static_cast<int>(std::size(kChoices)) - 1;
constexpr int kAuxDirRow = 8, kTexInputRow = 9, kFirstLaterChoice = 10;
const Choice kLaterChoices[] = {
    {&Copies::keepLayout, &Parameters::keepLayout, "Keep each entry's own layout when saving  ",
     "Write saved entries in the standard layout"},
    {&Copies::decodeTex, &Parameters::decodeTex, "Show LaTeX as the letters it makes ",
     "Show values as the file spells them"},
};
static_assert(std::size(kLaterChoices) == kRows - kFirstLaterChoice + 1, "a choice for each row");

// Maps a row to its table entry: row 10 gives the first later choice, row 7 the last of the first
// table. Rows 1, 8 and 9 give null, which tells callers to handle the row themselves.
const Choice* ChoiceAt(int row) {
  if (row >= kFirstLaterChoice && row <= kRows) return &kLaterChoices[row - kFirstLaterChoice];
  return row >= kFirstChoice && row <= kLastChoice ? &kChoices[row - kFirstChoice] : nullptr;
}

Copies Take() {
  Copies c{};
  c.swap = Params.swapOption;
  for (const Choice& choice : kChoices) c.*choice.copy = Params.*choice.setting;
  for (const Choice& choice : kLaterChoices) c.*choice.copy = Params.*choice.setting;
  c.auxDir = Params.auxDir;
  c.texInputs = Params.texInputs;
  return c;
}

// The kinds are bits of swapKinds, listed in a fixed order with disk always last: a value of 5
// gives "xms/ext/disk".
std::string SwapText(bool on) {
  if (!on) return "off";
  std::string text;
  if (Params.swapKinds & 1) text += "xms/";
  if (Params.swapKinds & 2) text += "ems/";
  if (Params.swapKinds & 4) text += "ext/";
  return text + "disk";
}

// The value of a row as shown.
std::string ValueText(int row, const Copies& c) {
  if (const Choice* choice = ChoiceAt(row)) return c.*choice->copy ? choice->yes : choice->no;
  switch (row) {
    case 1: return SwapText(c.swap);
    case kAuxDirRow: return c.auxDir.empty() ? "Empty - file editing disabled" : c.auxDir;
    default: return c.texInputs;
  }
}

int ScreenRow(int row) { return kTop + 2 * row; }
// Labels are right-aligned to end at column 24: "Swap:" is 5 wide and so starts at column 20.
int LabelCol(int row) { return kLabelEnd + 1 - TextWidth(kLabels[row]); }

void DrawValues(const Copies& c) {
  for (int row = 1; row <= kRows; ++row)
    WriteStr(ScreenRow(row), kValueCol,
             FitText(ValueText(row, c), row == kAuxDirRow || row == kTexInputRow ? kListWidth : kValueWidth),
             Colour(kDialog1));
}

// Recolours the label without writing its text again, so the selection can move without redrawing
// the form.
void PaintLabel(int row, uint8_t attr) {
  PaintAttr(ScreenRow(row), LabelCol(row), 1, TextWidth(kLabels[row]), attr);
}

void DrawForm(const Copies& c, int selected) {
  OpenWindow({kTop, kLeft, kHeight, kWidth}, ShadowedBox(Colour(kDialog1)));
  WriteOnFrame(2, Colour(kDialog3), "Options");
  if (MouseInUse) {
    WriteOnFrame(1, Colour(kDialog1), kCloseButton);
    WriteOnFrame(6, Colour(kDialog1), "[ok]");
  }
  for (int row = 1; row <= kRows; ++row)
    WriteStr(ScreenRow(row), LabelCol(row), kLabels[row], Colour(kDialog3));
  PaintLabel(selected, Colour(kDialog2));
  DrawValues(c);
}

// One list in its own box below the form, checked as the configuration's
// lists are; an empty answer empties the list.
void EditList(std::string& list, int row, const std::string& prompt, const std::string& extra,
              const char* listName, ConfigReporter& reporter) {
  // The box opens on the screen row of the setting itself, row 18 for AuxDir, and is wider than
  // the form. The list is replaced by the normalised answer, still only in the copy.
  OpenWindow({row, 2, 3, 78}, PlainBox(Colour(kDialog1)).Growing());
  std::string answer = list;
  LineEditor(prompt, answer, row + 1, 3, 255, 76, ForbidAllBut(FileNameChars() + extra));
  CloseWindow();
  list = NormaliseDirList(answer, listName, reporter);
}

// Changes the copy for one row: a yes/no row flips, a list row opens its editor. Params is not
// written here.
void Act(int row, Copies& c, ConfigReporter& reporter) {
  if (const Choice* choice = ChoiceAt(row)) {
    c.*choice->copy = !(c.*choice->copy);
    return;
  }
  switch (row) {
    // Swap can be turned on only while Params.swapping holds; otherwise the result is off whatever
    // it was before.
    case 1: c.swap = Params.swapping && !c.swap; break;
    case kAuxDirRow:
      // Brackets are allowed here but not for TexInput, because AuxDir may hold the placeholder
      // [bibdir].
      EditList(c.auxDir, ScreenRow(kAuxDirRow), " AuxDir: ", ";[]", "AuxDir", reporter);
      break;
    default:
      EditList(c.texInputs, ScreenRow(kTexInputRow), " TexInput: ", ";", "TexInputs", reporter);
      break;
  }
}

void Accept(Store& store, const Copies& c, StoreReporter& reporter) {
  Params.swapOption = c.swap;
  for (const Choice& choice : kChoices) Params.*choice.setting = c.*choice.copy;
  for (const Choice& choice : kLaterChoices) Params.*choice.setting = c.*choice.copy;
  Params.texInputs = c.texInputs;
  // The aux file is chosen again only when its directory list changed. This return must stay below
  // the other assignments, or they would be lost whenever AuxDir is unchanged.
  if (c.auxDir == Params.auxDir) return;
  // Set before the call below, so that the choice is made with the new list in place.
  Params.auxDir = c.auxDir;
  ChooseAuxFile(store, store.auxFileName, AuxSpaceNeeded(FileSize(store.files.currentName)), false,
                reporter);
}

enum class Outcome { kGoOn, kAccept, kCancel };

}  // namespace

void OptionsDialog(Store& store, StoreReporter& reporter) {
  Copies c = Take();
  int selected = 1;
  DrawForm(c, selected);
  // The old label must get its plain colour back before selected changes, since PaintLabel finds
  // the label by row number.
  auto select = [&](int row) {
    PaintLabel(selected, Colour(kDialog3));
    selected = row;
    PaintLabel(selected, Colour(kDialog2));
  };
  Outcome outcome = Outcome::kGoOn;
  while (outcome == Outcome::kGoOn) {
    const uint8_t key = ReadKeyOrMouse();
    if (key == kKeyExtended) {
      // An extended key comes as two codes; the second is read here so that the next pass does not
      // take it for a key of its own.
      const uint8_t scan = ReadKey();
      // The selection wraps around: up from row 1 goes to row 11, and down from row 11 to row 1.
      if (scan == kScanUp) select(selected == 1 ? kRows : selected - 1);
      if (scan == kScanDown) select(selected == kRows ? 1 : selected + 1);
    } else if (key == ' ') {
      Act(selected, c, reporter);
    } else if (key == kKeyEnter) {
      outcome = Outcome::kAccept;
    } else if (key == kKeyEsc) {
      outcome = Outcome::kCancel;
    } else if (key == kKeyMouse) {
      const int row = MouseRow(), col = MouseCol();
      const int relRow = row - kTop, relCol = col - kLeft;
      // Rows lie on even offsets from the top of the box, 2 to 22, so a click at offset 16 selects
      // row 8. Clicks between rows, on the frame or beyond offset 59 fall through to the button
      // test.
      if (relRow >= 2 && relRow <= 2 * kRows && relRow % 2 == 0 && relCol >= 1 && relCol <= 59) {
        select(relRow / 2);
        // A click further left only selects the row; from column 24 on it also acts, as the space
        // bar does.
        if (relCol > 17) Act(selected, c, reporter);
      } else if (relRow >= 0 && relRow < kHeight && relCol >= 0 && relCol < kWidth) {
        const std::string word = GrabWord(row, col, "[]■abcdefghijklmnopqrstuvwxyz").word;
        if (word == "[ok]") outcome = Outcome::kAccept;
        if (word == kCloseButton) outcome = Outcome::kCancel;
      }
      WaitMouseRelease(kClickRelease);
    }
    // All values are drawn again after each key, so what Act changed shows without tracking which
    // row it was.
    DrawValues(c);
  }
  CloseWindow();
  if (outcome == Outcome::kAccept) Accept(store, c, reporter);
  if (MouseInUse) WaitMouseRelease(kClickRelease);
}

}  // namespace kiplex

/*
 * Lets the user mark fields in a box of columns and hands back the marked ones. The constructor
 * sorts the fields into groups and gives each name its cell, Draw has to paint the box before the
 * first Step, and Step turns a key or click into a word that Act carries out, so both ways share
 * one path. Cursor moves and clicks read names and blanks back from the screen, which makes the
 * drawn text part of the state. FieldChooser repeats Step until a confirm or a cancel and fetches
 * the result only after a confirm.
 */
#include "edit/field_chooser.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "bib/fields.h"
#include "bib/line_text.h"
#include "config/parameters.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

constexpr int kTop = 3, kLeft = 3;
constexpr int kColumnWidth = 17, kMaxRows = 18;
// The widest box that fits the screen: four columns.
constexpr int kMaxColumns = 4;
// The frame takes row 3, the headings row 4 and the rule row 5. Column 4 is blank and column 5
// holds the star, so the names begin at column 6.
constexpr int kFirstRow = 6, kFirstCol = 6;
// A field name is shown in the 15 cells before its column's separator.
constexpr int kNameWidth = 15;

// What a click or Space takes from the screen: letters, brackets and the
// close button's square.
const std::string kWordChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ[]abcdefghijklmnopqrstuvwxyz■";

enum Group { kRequired, kOptional, kIgnored, kGroups };

enum class Outcome { kGoOn, kConfirm, kCancel };

class Chooser {
 public:
  Chooser(int type, const Entry& entry, const std::vector<int>& selection,
          const std::vector<std::string>& ownSelection)
      : typeName_(type != 0 ? EntryTypes.type[type].name : entry.type) {
    const std::vector<int>& list = EntryTypes.type[type].fields;
    for (int f = 1; f <= Fields.count; ++f) {
      // An entry of a type the configuration does not declare offers the
      // fields it holds.
      if (type == 0 && !entry.Has(f)) continue;
      Group g = kIgnored;
      // The type's list holds a required field as its number and an optional one as the negative
      // of it: 7 makes field 7 required, -7 makes it optional, and a field in neither form stays
      // ignored.
      if (std::find(list.begin(), list.end(), f) != list.end()) g = kRequired;
      else if (std::find(list.begin(), list.end(), -f) != list.end()) g = kOptional;
      const bool selected = std::find(selection.begin(), selection.end(), f) != selection.end();
      Add(g, f, Fields.decl[f].name, entry.Has(f), selected);
    }
    // With alltypes the fields the entry holds under names the configuration
    // does not declare follow the ignored ones, as far as the box holds them.
    if (Params.allTypes)
      for (const std::string& name : UndeclaredFieldNames(entry)) {
        // The loop stops at the first name that would open a fifth column: with four columns in
        // use and 18 ignored names, the 19th would need one more.
        if (Columns(members_[kIgnored].size() + 1) > Columns(members_[kIgnored].size()) &&
            TotalColumns() + 1 > kMaxColumns)
          break;
        const bool selected =
            std::find(ownSelection.begin(), ownSelection.end(), name) != ownSelection.end();
        Add(kIgnored, 0, name, true, selected);
      }
    int start = kFirstCol;
    for (int g = 0; g < kGroups; ++g) {
      const int n = static_cast<int>(members_[g].size());
      columns_[g] = Columns(n);
      start_[g] = start;
      // A group without names takes no width. With 20 required fields in two columns, the optional
      // ones start at column 6 + 34 = 40.
      start += kColumnWidth * columns_[g];
      rows_ = std::max(rows_, std::min(n, kMaxRows));
    }
    totalColumns_ = TotalColumns();
    for (int g = 0; g < kGroups; ++g)
      for (size_t k = 0; k < members_[g].size(); ++k) {
        Mark& m = marks_[members_[g][k]];
        // Names run down a column and then into the next: the 21st of a group (k = 20) is on row
        // 8, one column width to the right.
        m.row = kFirstRow + static_cast<int>(k) % kMaxRows;
        m.col = start_[g] + kColumnWidth * (static_cast<int>(k) / kMaxRows);
      }
  }

  void Draw() {
    const uint8_t normal = WorkingNormal;
    const int width = totalColumns_ * kColumnWidth;
    OpenWindow({kTop, kLeft, rows_ + 4, width + 2}, ShadowedBox(normal));
    WriteOnFrame(2, normal, typeName_);
    FillRect(5, 4, 1, width, Cp437(0xC4), normal);
    const bool onlyIgnored = members_[kRequired].empty() && members_[kOptional].empty();
    const char* const headings[kGroups] = {" Required", " Optional",
                                           onlyIgnored ? " Permissible fields" : " Ignored"};
    bool first = true;
    for (int g = 0; g < kGroups; ++g) {
      if (columns_[g] == 0) continue;
      // A heading wider than the box stops at its frame.
      WriteStr(4, start_[g], CutText(headings[g], width + 4 - start_[g]), normal);
      // The line between two groups starts at the headings and crosses the rule; the lines inside
      // a group hang from the rule, since the heading runs over them.
      if (!first) {
        FillRect(4, start_[g] - 2, rows_ + 2, 1, Cp437(0xB3), normal);
        PutChar(5, start_[g] - 2, Cp437(0xC5), normal);
      }
      for (int c = 1; c < columns_[g]; ++c) {
        const int at = start_[g] + kColumnWidth * c - 2;
        FillRect(kFirstRow, at, rows_, 1, Cp437(0xB3), normal);
        PutChar(5, at, Cp437(0xC2), normal);
      }
      first = false;
    }
    for (size_t i = 0; i < marks_.size(); ++i) {
      PaintField(i);
      if (marks_[i].present) PutChar(marks_[i].row, marks_[i].col - 1, U'*', normal);
    }
    if (MouseInUse) {
      WriteOnFrame(1, normal, kCloseButton);
      WriteOnFrame(3, normal, "[erase]");
      WriteOnFrame(6, normal, "[ok]");
    }
    PaintAttr(row_, col_, 1, 1, kListCursorAttr);
  }

  Outcome Step() {
    const uint8_t key = ReadKeyOrMouse();
    // WordAt moves the cursor while it reads the word, so Act gets the old place to return to when
    // the word was no field name.
    const int row = row_, col = col_;
    int cellRow = 0, cellCol = 0;  // the cell clicked or under the cursor
    std::string word;
    switch (key) {
      case kKeyMouse: {
        const int r = MouseRow(), c = MouseCol();
        if (MouseInUse) WaitMouseRelease(kClickRelease);
        // The top and bottom frame rows count as inside, because the buttons are drawn there.
        if (c < 4 || c > totalColumns_ * kColumnWidth + 4 || r < kTop || r > rows_ + 6)
          return Outcome::kGoOn;
        cellRow = r;
        cellCol = c;
        word = WordAt(r, c);
        break;
      }
      case kKeyExtended: Move(ReadKey()); return Outcome::kGoOn;
      case 'R':
      case 'r':
        if (!members_[kRequired].empty()) word = "Required";
        break;
      case 'O':
      case 'o':
        if (!members_[kOptional].empty()) word = "Optional";
        break;
      case 'E':
      case 'e':
      case kKeyCtrlC: word = "[erase]"; break;
      case kKeyEsc: word = kCloseButton; break;
      case kKeyEnter: word = "[ok]"; break;
      case ' ':
        cellRow = row_;
        cellCol = col_;
        word = WordAt(row_, col_);
        break;
      default: return Outcome::kGoOn;
    }
    return Act(word, row, col, cellRow, cellCol);
  }

  void Result(std::vector<int>& selection, std::vector<std::string>& ownSelection) const {
    selection.clear();
    ownSelection.clear();
    // Going by field number gives increasing order whatever group a field is in; ownSelection
    // keeps the order of marks_.
    for (int f = 1; f <= Fields.count; ++f)
      for (const Mark& m : marks_)
        if (m.field == f && m.selected) selection.push_back(f);
    for (const Mark& m : marks_)
      if (m.field == 0 && m.selected) ownSelection.push_back(m.name);
  }

 private:
  // One name in the box: a declared field (its number), or a field the
  // entry holds under an undeclared name (number 0).
  struct Mark {
    int field = 0;
    std::string name;  // lower case
    bool present = false, selected = false;
    int row = 0, col = 0;
  };

  void Add(Group g, int field, const std::string& name, bool present, bool selected) {
    // The group keeps an index, which stays valid when marks_ grows and its elements move.
    members_[g].push_back(static_cast<int>(marks_.size()));
    marks_.push_back(Mark{field, name, present, selected, 0, 0});
  }
  // Rounds up: 0 names need no column, 18 need one and 19 need two.
  static int Columns(size_t n) { return static_cast<int>((n + kMaxRows - 1) / kMaxRows); }
  int TotalColumns() const {
    int total = 0;
    for (int g = 0; g < kGroups; ++g) total += Columns(members_[g].size());
    return total;
  }

  // The word under a cell; the cursor goes to its first column.
  std::string WordAt(int row, int col) {
    const GrabbedWord w = GrabWord(row, col, kWordChars);
    if (w.firstCol > 0) MoveCursor(row, w.firstCol);
    return w.word;
  }

  // Carries out a word that came from a key or from the screen. row and col are the cursor's place
  // before the word was read; cellRow and cellCol are the cell it was read from, or 0 when a key
  // gave the word directly.
  Outcome Act(const std::string& word, int row, int col, int cellRow, int cellCol) {
    if (word == kCloseButton) return Outcome::kCancel;
    if (word == "[ok]") return Outcome::kConfirm;
    if (word == "Required" || word == "Optional") {
      for (int i : members_[word == "Required" ? kRequired : kOptional]) {
        marks_[i].selected = true;
        PaintField(i);
      }
      MoveCursor(row, col);
    } else if (word == "[erase]") {
      for (size_t i = 0; i < marks_.size(); ++i) {
        marks_[i].selected = false;
        PaintField(i);
      }
    } else {
      size_t i = marks_.size();
      if (!word.empty() && word != "Ignored") {
        // The screen holds names cut to 15 cells, so the word is compared with the cut form; of
        // two names alike that far, the first is taken.
        const std::string lowered = LowerAscii(word);
        i = 0;
        while (i < marks_.size() && Shown(marks_[i]) != lowered) ++i;
      }
      // An undeclared name may hold characters a word stops at: the name
      // under the cell counts then.
      if (i == marks_.size()) i = OwnNameAt(cellRow, cellCol);
      if (i < marks_.size()) {
        // The word may have begun in the middle of the name, so the cursor goes to the name's own
        // first cell.
        if (marks_[i].field == 0) MoveCursor(marks_[i].row, marks_[i].col);
        marks_[i].selected = !marks_[i].selected;
        PaintField(i);
      } else if (word.empty() || word == "Ignored") {
        MoveCursor(row, col);
      }
    }
    PaintAttr(row_, col_, 1, 1, kListCursorAttr);
    return Outcome::kGoOn;
  }

  static std::string Shown(const Mark& m) { return CutText(m.name, kNameWidth); }

  // The undeclared name shown under a cell; marks_.size() when none.
  size_t OwnNameAt(int row, int col) const {
    for (size_t i = 0; i < marks_.size(); ++i) {
      const Mark& m = marks_[i];
      // The range stops before the cell behind the name: one of 4 characters at column 23 covers
      // columns 23 to 26. Row 0 matches nothing, as names start at row 6.
      if (m.field == 0 && m.row == row && col >= m.col && col < m.col + TextWidth(Shown(m)))
        return i;
    }
    return marks_.size();
  }

  void PaintField(size_t i) {
    const Mark& m = marks_[i];
    WriteStr(m.row, m.col, Shown(m), m.selected ? WorkingHighlight : WorkingNormal);
    // Writing the name has painted over the cursor if it stood there, so it is put back.
    if (m.row == row_ && col_ >= m.col && col_ < m.col + TextWidth(Shown(m)))
      PaintAttr(row_, col_, 1, 1, kListCursorAttr);
  }

  int LastCol() const { return kFirstCol + kColumnWidth * (totalColumns_ - 1); }
  int BottomRow() const { return kFirstRow + rows_ - 1; }
  // Reads the drawn screen, so the box must be painted and uppermost when a cursor key is handled.
  bool Blank(int row, int col) const { return GetCharAt(row, col) == U' '; }

  // The cell the cursor leaves takes its right-hand neighbour's colour.
  void MoveCursor(int row, int col) {
    PaintAttr(row_, col_, 1, 1, GetAttrAt(row_, col_ + 1));
    row_ = row;
    col_ = col;
    PaintAttr(row_, col_, 1, 1, kListCursorAttr);
  }

  // Right and left wrap round within the row, up from the first row goes to the bottom of the
  // column before, and down from a column's last name goes to the top of the next. A plain step up
  // needs no settling, since a column has no gaps between its names.
  void Move(uint8_t scan) {
    int row = row_, col = col_;
    bool settle = false;  // move up off blank cells afterwards
    switch (scan) {
      case kScanRight:
        col = col + kColumnWidth > LastCol() ? kFirstCol : col + kColumnWidth;
        settle = true;
        break;
      case kScanLeft:
        col = col - kColumnWidth < kFirstCol ? LastCol() : col - kColumnWidth;
        settle = true;
        break;
      case kScanUp:
        if (row > kFirstRow) {
          --row;
        } else {
          col = col - kColumnWidth < kFirstCol ? LastCol() : col - kColumnWidth;
          row = BottomRow();
          settle = true;
        }
        break;
      case kScanDown:
        ++row;
        if (row > BottomRow() || Blank(row, col)) {
          row = kFirstRow;
          col = col + kColumnWidth > LastCol() ? kFirstCol : col + kColumnWidth;
        }
        break;
      default: return;
    }
    // Columns differ in height: going right from row 20 into a column of five names meets a blank
    // and climbs to row 10.
    if (settle)
      while (row > kFirstRow && Blank(row, col)) --row;
    MoveCursor(row, col);
  }

  const std::string typeName_;
  std::vector<Mark> marks_;
  std::vector<int> members_[kGroups];  // indices into marks_ of each group, in field order
  int columns_[kGroups] = {};
  int start_[kGroups] = {};
  int rows_ = 0;
  int totalColumns_ = 0;
  int row_ = kFirstRow, col_ = kFirstCol;
};

}  // namespace

bool FieldChooser(int type, const Entry& entry, std::vector<int>& selection,
                  std::vector<std::string>& ownSelection) {
  if (type < 0 || type > EntryTypes.count || Fields.count == 0) return false;
  // With nothing to offer there would be no name for the cursor to stand on.
  if (type == 0 &&
      std::none_of(entry.slotOf + 1, entry.slotOf + Fields.count + 1,
                   [](int slot) { return slot != 0; }) &&
      (!Params.allTypes || UndeclaredFieldNames(entry).empty()))
    return false;
  // Draw and PaintField read WorkingNormal and WorkingHighlight, so this stands before the first
  // of them and lives until the function returns.
  WorkingColoursScope colours(Colour(kList1), Colour(kList2));
  Chooser chooser(type, entry, selection, ownSelection);
  chooser.Draw();
  Outcome outcome;
  do {
    outcome = chooser.Step();
  } while (outcome == Outcome::kGoOn);
  if (outcome == Outcome::kConfirm) chooser.Result(selection, ownSelection);
  CloseWindow();
  return outcome == Outcome::kConfirm;
}

}  // namespace kiplex

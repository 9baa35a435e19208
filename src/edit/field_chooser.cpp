#include "edit/field_chooser.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "bib/fields.h"
#include "bib/line_text.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

constexpr int kTop = 3, kLeft = 3;
constexpr int kColumnWidth = 17, kMaxRows = 18;
constexpr int kFirstRow = 6, kFirstCol = 6;
// A field name is shown in the 15 cells before its column's separator.
constexpr int kNameWidth = 15;
constexpr uint8_t kCursorAttr = 0xF0;  // black on bright white
constexpr uint8_t kCtrlC = 3;

// What a click or Space takes from the screen: letters, brackets and the
// close button's square.
const std::string kWordChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ[]abcdefghijklmnopqrstuvwxyz■";
const std::string kCloseWord = "[■]";

enum Group { kRequired, kOptional, kIgnored, kGroups };

enum class Outcome { kGoOn, kConfirm, kCancel };

class Chooser {
 public:
  Chooser(int type, const Entry& entry, const std::vector<int>& selection)
      : typeName_(type != 0 ? EntryTypes.type[type].name : entry.type) {
    const std::vector<int>& list = EntryTypes.type[type].fields;
    for (int f = 1; f <= Fields.count; ++f) {
      // An entry of a type the configuration does not declare offers the
      // fields it holds.
      if (type == 0 && !entry.Has(f)) continue;
      Group g = kIgnored;
      if (std::find(list.begin(), list.end(), f) != list.end()) g = kRequired;
      else if (std::find(list.begin(), list.end(), -f) != list.end()) g = kOptional;
      Mark& m = marks_[f];
      m.group = g;
      m.present = entry.Has(f);
      m.selected = std::find(selection.begin(), selection.end(), f) != selection.end();
      members_[g].push_back(f);
    }
    int start = kFirstCol;
    for (int g = 0; g < kGroups; ++g) {
      const int n = static_cast<int>(members_[g].size());
      columns_[g] = n == 0 ? 0 : (n <= kMaxRows ? 1 : 2);
      start_[g] = start;
      start += kColumnWidth * columns_[g];
      rows_ = std::max(rows_, std::min(n, kMaxRows));
      totalColumns_ += columns_[g];
    }
    for (int g = 0; g < kGroups; ++g)
      for (size_t k = 0; k < members_[g].size(); ++k) {
        Mark& m = marks_[members_[g][k]];
        m.row = kFirstRow + static_cast<int>(k) % kMaxRows;
        m.col = start_[g] + kColumnWidth * (static_cast<int>(k) / kMaxRows);
      }
  }

  void Draw() {
    const uint8_t normal = WorkingNormal;
    const int width = totalColumns_ * kColumnWidth;
    OpenWindow(kTop, kLeft, rows_ + 4, width + 2, normal, normal, 2, Colour(kShadowAttr),
               Colour(kShadowSide), 0);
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
      if (!first) {
        FillRect(4, start_[g] - 2, rows_ + 2, 1, Cp437(0xB3), normal);
        PutChar(5, start_[g] - 2, Cp437(0xC5), normal);
      }
      if (columns_[g] == 2) {
        FillRect(kFirstRow, start_[g] + 15, rows_, 1, Cp437(0xB3), normal);
        PutChar(5, start_[g] + 15, Cp437(0xC2), normal);
      }
      first = false;
    }
    for (int f = 1; f <= Fields.count; ++f) {
      PaintField(f);
      if (marks_[f].present) PutChar(marks_[f].row, marks_[f].col - 1, U'*', normal);
    }
    if (MouseInUse) {
      WriteOnFrame(1, normal, kCloseWord);
      WriteOnFrame(3, normal, "[erase]");
      WriteOnFrame(6, normal, "[ok]");
    }
    PaintAttr(row_, col_, 1, 1, kCursorAttr);
  }

  Outcome Step() {
    const uint8_t key = ReadKeyOrMouse();
    const int row = row_, col = col_;
    std::string word;
    switch (key) {
      case kKeyMouse: {
        const int r = MouseRow(), c = MouseCol();
        if (MouseInUse) WaitMouseRelease(255);
        if (c < 4 || c > totalColumns_ * kColumnWidth + 4 || r < kTop || r > rows_ + 6)
          return Outcome::kGoOn;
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
      case kCtrlC: word = "[erase]"; break;
      case kKeyEsc: word = kCloseWord; break;
      case kKeyEnter: word = "[ok]"; break;
      case ' ': word = WordAt(row_, col_); break;
      default: return Outcome::kGoOn;
    }
    return Act(word, row, col);
  }

  void Result(std::vector<int>& selection) const {
    selection.clear();
    for (int f = 1; f <= Fields.count; ++f)
      if (marks_[f].selected) selection.push_back(f);
  }

 private:
  struct Mark {
    Group group = kIgnored;
    bool present = false, selected = false;
    int row = 0, col = 0;
  };

  // The word under a cell; the cursor goes to its first column.
  std::string WordAt(int row, int col) {
    const GrabbedWord w = GrabWord(row, col, kWordChars);
    if (w.firstCol > 0) MoveCursor(row, w.firstCol);
    return w.word;
  }

  Outcome Act(const std::string& word, int row, int col) {
    if (word == kCloseWord) return Outcome::kCancel;
    if (word == "[ok]") return Outcome::kConfirm;
    if (word == "Required" || word == "Optional") {
      for (int f : members_[word == "Required" ? kRequired : kOptional]) {
        marks_[f].selected = true;
        PaintField(f);
      }
      MoveCursor(row, col);
    } else if (word == "[erase]") {
      for (int f = 1; f <= Fields.count; ++f) {
        marks_[f].selected = false;
        PaintField(f);
      }
    } else if (word.empty() || word == "Ignored") {
      MoveCursor(row, col);
    } else {
      const std::string lowered = LowerAscii(word);
      for (int f = 1; f <= Fields.count; ++f) {
        if (Shown(f) != lowered) continue;
        marks_[f].selected = !marks_[f].selected;
        PaintField(f);
        break;
      }
    }
    PaintAttr(row_, col_, 1, 1, kCursorAttr);
    return Outcome::kGoOn;
  }

  static std::string Shown(int f) { return CutText(Fields.decl[f].name, kNameWidth); }

  void PaintField(int f) {
    const Mark& m = marks_[f];
    WriteStr(m.row, m.col, Shown(f), m.selected ? WorkingHighlight : WorkingNormal);
    if (m.row == row_ && col_ >= m.col && col_ < m.col + TextWidth(Shown(f)))
      PaintAttr(row_, col_, 1, 1, kCursorAttr);
  }

  int LastCol() const { return kFirstCol + kColumnWidth * (totalColumns_ - 1); }
  int BottomRow() const { return kFirstRow + rows_ - 1; }
  bool Blank(int row, int col) const { return GetCharAt(row, col) == U' '; }

  // The cell the cursor leaves takes its right-hand neighbour's colour.
  void MoveCursor(int row, int col) {
    PaintAttr(row_, col_, 1, 1, GetAttrAt(row_, col_ + 1));
    row_ = row;
    col_ = col;
    PaintAttr(row_, col_, 1, 1, kCursorAttr);
  }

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
    if (settle)
      while (row > kFirstRow && Blank(row, col)) --row;
    MoveCursor(row, col);
  }

  const std::string typeName_;
  Mark marks_[kMaxFields + 1];
  std::vector<int> members_[kGroups];  // field numbers of each group, increasing
  int columns_[kGroups] = {};
  int start_[kGroups] = {};
  int rows_ = 0;
  int totalColumns_ = 0;
  int row_ = kFirstRow, col_ = kFirstCol;
};

}  // namespace

bool FieldChooser(int type, const Entry& entry, std::vector<int>& selection) {
  if (type < 0 || type > EntryTypes.count || Fields.count == 0) return false;
  if (type == 0 && std::none_of(entry.slotOf + 1, entry.slotOf + Fields.count + 1,
                                [](int slot) { return slot != 0; }))
    return false;
  WorkingColoursScope colours(Colour(kList1), Colour(kList2));
  Chooser chooser(type, entry, selection);
  chooser.Draw();
  Outcome outcome;
  do {
    outcome = chooser.Step();
  } while (outcome == Outcome::kGoOn);
  if (outcome == Outcome::kConfirm) chooser.Result(selection);
  CloseWindow();
  return outcome == Outcome::kConfirm;
}

}  // namespace kiplex

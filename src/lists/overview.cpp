#include "lists/overview.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bib/pattern.h"
#include "bib/tex_text.h"
#include "config/parameters.h"
#include "lists/listed_entry.h"
#include "store/store.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/typed_prefix.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

// The frame covers rows 3 to 24 and columns 2 to 79. That leaves rows 4 to 23 for the twenty
// entries and columns 3 to 78 for the 76 characters of a line.
constexpr int kTop = 3, kLeft = 2, kFirstRow = kTop + 1, kFirstCol = kLeft + 1;
constexpr int kMaxCells = 4;
// No cell is kept longer than this: it is cut to its share of the 76
// columns shown.
constexpr int kLineLimit = 80;

// These four texts are equally wide, so writing one on the bottom frame line fully replaces the
// one before.
const std::string kBothPages = "[PgDn]═[PgUp]";
const std::string kNextOnly = "[PgDn]═══════";
const std::string kPreviousOnly = "═══════[PgUp]";
const std::string kNoPages = "═════════════";
constexpr int kTitleEraserWidth = 15;

struct Row {
  ListedEntry place;
  std::u32string cells[kMaxCells];
};

// Strips spaces only, at both ends; a value of nothing but spaces becomes an empty cell.
std::u32string Trimmed(const std::string& value) {
  size_t first = 0, last = value.size();
  while (first < last && value[first] == ' ') ++first;
  while (last > first && value[last - 1] == ' ') --last;
  // Only what can reach the line counts: a longer cell leaves the rest of
  // the line off the right edge all the same.
  const std::string_view kept(value.data() + first, last - first);
  return DecodeText(kept.substr(0, BytesOfChars(kept, kLineLimit)));
}

// A field's value as the overview shows it: LaTeX decoded when asked.
std::string Shown(const Entry& entry, int field, StringMacroTable& macros) {
  if (!Params.decodeTex || !entry.Has(field)) return entry.Value(field);
  return ShownValue(entry.Value(field), entry.IsRaw(entry.slotOf[field]), macros);
}

class Overview {
 public:
  Overview(Store& store, Entry& entry, Pattern& pattern)
      : store_(store), entry_(entry), pattern_(pattern) {
    // The label always takes the first cell. Clamping the configured count to 0 to 3 keeps the
    // cell loops inside the array of four.
    cellCount_ = 1 + std::clamp(Params.overviewCount, 0, kMaxCells - 1);
  }

  // Runs the pages from `base`; true when an entry was chosen.
  bool Run(int32_t base) {
    OpenWindow({kTop, kLeft, 22, 78}, PlainBox(WorkingNormal));
    WriteOnFrame(2, WorkingNormal, "Overview");
    if (MouseInUse) WriteOnFrame(1, WorkingNormal, kCloseButton);
    bool chosen = false;
    for (bool pageDone = false; !pageDone;) {
      Collect(base);
      DrawPage(base);
      if (startRow_ > 1 && startRow_ <= rowCount_) MoveCursor(startRow_);
      startRow_ = 1;
      switch (Choose()) {
        case Action::kPreviousPage:
          base = std::max<int32_t>(base - kOverviewPage, 0);
          MoveToNumber(store_, entry_, base + 1, true, pattern_);
          break;
        case Action::kNextPage: base += kOverviewPage; break;
        case Action::kTypedBeyond: {
          // The typed key is looked for from the next page on, round the file.
          const int32_t found =
              FindListedLabel(store_, entry_, pattern_, typed_.Text(), base + rowCount_ + 1);
          if (found > 0) {
            base = (found - 1) / kOverviewPage * kOverviewPage;
            startRow_ = found - base;
          } else {
            startRow_ = cursor_;
          }
          MoveToNumber(store_, entry_, base + 1, true, pattern_);
          break;
        }
        case Action::kChoose:
          JumpToListed(store_, entry_, rows_[cursor_ - 1].place, pattern_);
          chosen = pageDone = true;
          break;
        case Action::kBackOut: pageDone = true; break;
      }
    }
    CloseWindow();
    return chosen;
  }

 private:
  enum class Action { kPreviousPage, kNextPage, kChoose, kBackOut, kTypedBeyond };

  // The rows after `base`, read with their fields, from the entry navigation
  // stands on.
  void Collect(int32_t base) {
    rowCount_ = 0;
    while (rowCount_ < kOverviewPage && entry_.matchNumber == base + rowCount_ + 1) {
      Row& row = rows_[rowCount_++];
      row.place = PlaceOf(store_, entry_);
      row.cells[0] = Trimmed(entry_.label);
      for (int c = 1; c < cellCount_; ++c)
        row.cells[c] = Trimmed(Shown(entry_, Params.overviewFields[c - 1], store_.macros));
      MoveToNumber(store_, entry_, entry_.matchNumber + 1, true, pattern_);
    }
    hasNext_ = rowCount_ == kOverviewPage && entry_.matchNumber == base + kOverviewPage + 1;
    hasPrevious_ = base > 0;
  }

  // The width of each cell: the line is shared out so that every cell
  // shows. A cell narrower than an equal share of what is left keeps its
  // width; the others share the rest equally.
  void ShareOut() {
    size_t natural[kMaxCells] = {};
    for (int i = 0; i < rowCount_; ++i)
      for (int c = 0; c < cellCount_; ++c)
        natural[c] = std::max(natural[c], rows_[i].cells[c].size());
    size_t left = static_cast<size_t>(kOverviewLineWidth - (cellCount_ - 1));
    bool fixed[kMaxCells] = {};
    int open = cellCount_;
    for (bool changed = true; changed && open > 0;) {
      changed = false;
      const size_t share = left / static_cast<size_t>(open);
      for (int c = 0; c < cellCount_; ++c)
        if (!fixed[c] && natural[c] <= share) {
          widths_[c] = natural[c];
          left -= natural[c];
          fixed[c] = changed = true;
          --open;
        }
    }
    for (int c = 0; c < cellCount_ && open > 0; ++c)
      if (!fixed[c]) {
        widths_[c] = left / static_cast<size_t>(open);
        left -= widths_[c];
        --open;
      }
  }

  std::string Line(int r) const {
    std::u32string line;
    for (int c = 0; c < cellCount_; ++c) {
      const std::u32string& cell = rows_[r].cells[c];
      line += cell.substr(0, widths_[c]);
      line.append(widths_[c] - std::min(widths_[c], cell.size()) + 1, U' ');
    }
    line.resize(kOverviewLineWidth, U' ');
    return EncodeUtf8(line);
  }

  void DrawPage(int32_t base) {
    if (MouseInUse) HideMouse();
    // The eraser covers the last range written, which is wider than fifteen
    // columns once its numbers have five digits.
    std::string eraser;
    for (int i = 0; i < std::max(kTitleEraserWidth, titleWidth_); ++i) eraser += "═";
    WriteOnFrame(3, WorkingNormal, eraser);
    titleWidth_ = 0;
    if (rowCount_ > 0) {
      const std::string title =
          "(" + std::to_string(base + 1) + " to " + std::to_string(base + rowCount_) + ")";
      WriteOnFrame(3, WorkingNormal, title);
      titleWidth_ = static_cast<int>(title.size());
    }
    ShareOut();
    for (int r = 1; r <= kOverviewPage; ++r)
      WriteInWindow(r, 1, r <= rowCount_ ? Line(r - 1) : std::string(kOverviewLineWidth, ' '));
    if (MouseInUse)
      WriteOnFrame(4, WorkingNormal,
                   hasNext_ && hasPrevious_ ? kBothPages
                   : hasNext_               ? kNextOnly
                   : hasPrevious_           ? kPreviousOnly
                                            : kNoPages);
    cursor_ = 1;
    PaintRow(cursor_, WorkingHighlight);
    if (MouseInUse) ShowMouse();
  }

  void PaintRow(int r, uint8_t attr) {
    PaintAttr(kFirstRow + r - 1, kFirstCol, 1, kOverviewLineWidth, attr);
  }

  // The old row must be repainted before cursor_ changes, as PaintRow finds the row through it.
  void MoveCursor(int to) {
    PaintRow(cursor_, WorkingNormal);
    cursor_ = to;
    PaintRow(cursor_, WorkingHighlight);
  }

  // Keys and presses until the page is left.
  Action Choose() {
    for (;;) {
      const uint8_t key = ReadKeyOrMouse();
      if (MouseInUse) HideMouse();
      Action action;
      // The action is set whenever a handler returns true and is read only then.
      const bool done = key == kKeyMouse ? Mouse(action) : Key(key, action);
      if (MouseInUse) ShowMouse();
      if (done) return action;
    }
  }

  bool Key(uint8_t key, Action& action) {
    if (key == kKeyEnter && rowCount_ > 0) {
      action = Action::kChoose;
      return true;
    }
    if (key == kKeyEsc) {
      action = Action::kBackOut;
      return true;
    }
    if (key >= 0x20 && key < 0x7F && rowCount_ > 0) {
      // To the row whose key the letters typed begin: from the cursor's own
      // when the prefix grew, else from the row after it; else beyond.
      typed_.Add(key);
      if (typed_.Repeats() && RowBegun(cursor_) == 0) typed_.Restart(key);
      if (const int r = RowBegun(typed_.Text().size() > 1 ? cursor_ : cursor_ + 1)) {
        MoveCursor(r);
        return false;
      }
      action = Action::kTypedBeyond;
      return true;
    }
    if (key != kKeyExtended) return false;
    switch (ReadKey()) {
      case kScanUp:
        if (rowCount_ > 0) MoveCursor(cursor_ > 1 ? cursor_ - 1 : rowCount_);
        return false;
      case kScanDown:
        if (rowCount_ > 0) MoveCursor(cursor_ < rowCount_ ? cursor_ + 1 : 1);
        return false;
      case kScanPgUp: action = Action::kPreviousPage; return hasPrevious_;
      case kScanPgDn: action = Action::kNextPage; return hasNext_;
      default: return false;
    }
  }

  // The first row from `first` on whose key the typed letters begin; 0 for none.
  int RowBegun(int first) const {
    for (int r = first; r <= rowCount_; ++r)
      if (TypedPrefix::Begins(EncodeUtf8(rows_[r - 1].cells[0]), typed_.Text())) return r;
    return 0;
  }

  bool Mouse(Action& action) {
    const int row = MouseRow(), col = MouseCol();
    bool done = false;
    if (row == kTop) {
      if (GrabWord(row, col, "[]■").word == kCloseButton) {
        action = Action::kBackOut;
        done = true;
      }
    } else if (row == kTop + 21) {
      const std::string word = GrabWord(row, col, "DPU[]gnp").word;
      if (word == "[PgUp]" && hasPrevious_) {
        action = Action::kPreviousPage;
        done = true;
      } else if (word == "[PgDn]" && hasNext_) {
        action = Action::kNextPage;
        done = true;
      }
    } else if (row >= kFirstRow && row < kFirstRow + rowCount_ && col >= kFirstCol &&
               col < kFirstCol + kOverviewLineWidth) {
      MoveCursor(row - kFirstRow + 1);
      action = Action::kChoose;
      done = true;
    }
    WaitMouseRelease(kClickRelease);
    if (done && (action == Action::kChoose || action == Action::kBackOut)) ConsumeDoubleClick();
    return done;
  }

  Store& store_;
  Entry& entry_;
  Pattern& pattern_;
  int cellCount_;
  Row rows_[kOverviewPage];
  int rowCount_ = 0;
  int cursor_ = 1;
  int titleWidth_ = 0;  // of the range title on the frame line
  size_t widths_[kMaxCells] = {};  // of each cell on this page
  TypedPrefix typed_;              // the letters typed to jump to a key
  int startRow_ = 1;               // where the cursor starts on the next page drawn
  bool hasNext_ = false, hasPrevious_ = false;
};

}  // namespace

void OverviewPages(Store& store, Entry& entry, Pattern& pattern, bool& startFromFirst,
                   bool& shown) {
  shown = false;
  // From entry 42 the base is 41, so the first page starts with that entry and shows 42 to 61.
  int32_t base = startFromFirst ? 0 : std::max<int32_t>(entry.matchNumber - 1, 0);
  startFromFirst = false;
  // Remembered before the first move, which changes the entry.
  const int32_t savedMatch = entry.matchNumber, savedEntry = entry.entryNumber;
  MoveToNumber(store, entry, base + 1, true, pattern);
  // No entry was reached, so no window is opened and `shown` stays false.
  if (entry.entryNumber == 0) {
    ReturnToEntry(store, entry, pattern, savedMatch, savedEntry);
    return;
  }
  shown = true;
  // Must stay in scope while Run draws, since the drawing uses the working colours.
  WorkingColoursScope colours(Colour(kList1), Colour(kList2));
  if (!Overview(store, entry, pattern).Run(base))
    ReturnToEntry(store, entry, pattern, savedMatch, savedEntry);
}

}  // namespace kiplex

/*
 * Draws the frame and its texts, then interprets the compiled format as a stream of codes, some
 * followed by operands. Everything drawn goes through one output position, line_ and col_, which
 * moves on even where the text is scrolled out of view; only visible cells reach the screen. Run
 * must come before BlankBelow, which clears the text area from the position Run left. While a
 * field is drawn, spot_ points into the caller's table and each character put stretches that spot.
 */
#include "view/renderer.h"

#include <algorithm>
#include <vector>

#include "bib/fields.h"
#include "bib/tex_text.h"
#include "config/condition.h"
#include "config/parameters.h"
#include "config/showformat.h"
#include "store/bibfiles.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

constexpr int kTextWidth = kScreenCols - 2;  // output columns 1..78 = screen columns 2..79
constexpr int kTextRows = kScreenRows - 3;   // screen rows 3..24

void DrawFrame(uint8_t frameAttr) {
  FillRect(2, 2, 1, kTextWidth, Cp437(0xCD), frameAttr);
  FillRect(kScreenRows, 2, 1, kTextWidth, Cp437(0xCD), frameAttr);
  FillRect(3, 1, kTextRows, 1, Cp437(0xBA), frameAttr);
  FillRect(3, kScreenCols, kTextRows, 1, Cp437(0xBA), frameAttr);
  if (MouseInUse) PutScrollArrows(kBelowMenuBar, frameAttr);
  // The fills above leave out the four corner cells; these two calls give them the frame's
  // attribute along with the side columns.
  PaintAttr(2, 1, kScreenRows - 1, 1, frameAttr);
  PaintAttr(2, kScreenCols, kScreenRows - 1, 1, frameAttr);
}

void DrawFrameTexts(const Entry& entry, const std::string& type, uint8_t frameAttr, bool editing,
                    bool twoNumbers, const std::string& fileLabel) {
  std::string numbers;
  if (entry.matchNumber > 0) {
    numbers = std::to_string(entry.entryNumber);
    if (twoNumbers) numbers = std::to_string(entry.matchNumber) + EncodeUtf8(Cp437(0xCD)) + numbers;
  }
  // The key is centred on the top line; one that would reach the numbers at
  // the right starts at the left instead and is cut so that one frame
  // character stays between it and them.
  const int numbersCol = kScreenCols - 1 - TextWidth(numbers);
  // With the number "12" numbersCol is 77. A key of 70 characters gives 1 + 5 + 70 = 76 and is
  // centred; one of 72 gives 77, so it starts at the left with a limit of 73.
  const int keyLength = TextWidth(entry.label);
  if (numbers.empty() || 1 + (kScreenCols - keyLength) / 2 + keyLength <= numbersCol - 1)
    WriteOnFrame(2, Colour(kEntry1), entry.label);
  else WriteOnFrame(1, Colour(kEntry1), CutText(entry.label, numbersCol - 4));
  if (!numbers.empty()) WriteOnFrame(3, frameAttr, numbers);
  if (!editing) WriteOnFrame(4, Colour(kEntry1), fileLabel);
  WriteOnFrame(6, Colour(kEntry1), type);
}

// Walks the compiled ShowFormat for one entry, keeping the output position.
class Renderer {
 public:
  Renderer(const Entry& entry, StringMacroTable& macros, int first, FieldSpotTable& spots)
      : entry_(entry), macros_(macros), first_(first), spots_(spots) {}

  int Run(const std::vector<uint16_t>& code) {
    bool taken = false;
    for (size_t i = 0; i < code.size();) {
      const uint16_t u = code[i++];
      if (u < 0x100) {
        // The whole run of text codes is gathered before decoding, because one character may take
        // several bytes.
        size_t end = i;
        while (end < code.size() && code[end] < 0x100) ++end;
        std::string text;
        for (size_t k = i - 1; k < end; ++k) text += static_cast<char>(code[k]);
        for (char32_t ch : DecodeText(text)) Put(ch, colour_);
        i = end;
      } else if (u == kShowBold) {
        colour_ = Colour(kEntry2);
      } else if (u == kShowBoldEnd) {
        colour_ = Colour(kEntry1);
      } else if (u == kShowLineBreak) {
        LineBreak(code[i++]);
      } else if (u == kShowIf || u == kShowElseIf) {
        std::string condition;
        while (i < code.size() && code[i] != kShowBranch) condition += static_cast<char>(code[i++]);
        ++i;
        // An earlier branch of this chain ran, so the condition is not even evaluated.
        if (u == kShowElseIf && taken) {
          i = SkipBranch(code, i);
        } else if (Evaluate(condition)) {
          taken = true;
        } else {
          i = SkipBranch(code, i);
          taken = false;
        }
      } else if (u >= kShowBranchEnd) {
        // Only a branch that ran gets here, since SkipBranch steps past the end of a skipped one.
        // A nested condition that failed may have left taken false; without setting it again a
        // following else-if would run too.
        taken = true;
      } else if (u == kShowValue || u == kShowNamedValue) {
        const int field = code[i++];
        // A field the entry lacks draws nothing, not even its name, and uses up no spot.
        if (entry_.Has(field)) DrawReference(field, u == kShowNamedValue);
      } else if (u == kShowLineEnd) {
        EndLine();
      }
    }
    return line_;
  }

  // Blanks what is left of the current row and every text row below it.
  void BlankBelow() {
    BlankRest();
    // When the text ends above the view Row is less than 2; the limit of 3 keeps the top frame
    // line from being blanked.
    const int top = std::max(3, Row(line_) + 1);
    if (top <= kScreenRows - 1)
      FillRect(top, 2, kScreenRows - top, kTextWidth, U' ', Colour(kEntry1));
  }

 private:
  // A condition of the ShowFormat on the entry; a damaged one is shown in
  // an error box.
  bool Evaluate(std::string_view condition) const {
    std::string error;
    const bool value = EvaluateCondition(condition, entry_, &error);
    if (!error.empty()) ShowError(error);
    return value;
  }
  bool Visible(int line) const { return first_ < line && line < first_ + kTextRows + 1; }
  int Row(int line) const { return line - first_ + 2; }

  void Put(char32_t ch, uint8_t attr) {
    if (Visible(line_)) PutChar(Row(line_), col_ + 1, ch, attr);
    // Taken before col_ moves on, so the end is the cell of this very character.
    if (spot_) {
      spot_->endCol = col_ + 1;
      spot_->endRow = Row(line_);
    }
    if (++col_ > kTextWidth) {
      col_ = 1;
      ++line_;
    }
  }

  void BlankRest() {
    if (Visible(line_) && col_ <= kTextWidth)
      FillRect(Row(line_), col_ + 1, 1, kTextWidth - col_ + 1, U' ', Colour(kEntry1));
  }

  void EndLine() {
    BlankRest();
    col_ = 1;
    ++line_;
  }

  void LineBreak(int n) {
    if (n == 0) {
      if (col_ > 1) EndLine();
      return;
    }
    BlankRest();
    for (int k = 1; k <= n; ++k)
      if (Visible(line_ + k)) FillRect(Row(line_ + k), 2, 1, kTextWidth, U' ', Colour(kEntry1));
    line_ += n;
    col_ = 1;
  }

  // Index just after the end of the branch whose body starts at `i`.
  static size_t SkipBranch(const std::vector<uint16_t>& code, size_t i) {
    // Counting starts at 1 for the branch being skipped, so nested ones are passed over whole. If
    // no end is found, the index returned ends the loop in Run.
    for (int open = 1; i < code.size(); ++i) {
      if (code[i] == kShowBranch) ++open;
      else if (code[i] >= kShowBranchEnd && --open == 0) return i + 1;
    }
    return i;
  }

  void DrawReference(int field, bool named) {
    FieldSpot* spot = nullptr;
    if (spots_.count < kMaxFieldSpots) {
      // The spot opens as a single cell before the name is drawn, so the name belongs to it. Once
      // the table is full, fields are still drawn but not noted.
      spot = &spots_.spot[spots_.count++];
      *spot = FieldSpot{field, col_ + 1, Row(line_), col_ + 1, Row(line_)};
    }
    spot_ = spot;
    if (named) {
      std::string name = Fields.decl[field].name + ": ";
      if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
      for (char32_t ch : DecodeText(name)) Put(ch, Colour(kEntry2));
    }
    const std::string& value = entry_.Value(field);
    DrawValue(Params.decodeTex ? ShownValue(value, entry_.IsRaw(entry_.slotOf[field]), macros_)
                               : value);
    // Otherwise the format's text behind the field would stretch the spot further.
    spot_ = nullptr;
  }

  // Draws a value word-wrapped: a piece that would end the line inside a
  // word is cut at its last blank, and blanks at a line start are dropped.
  void DrawValue(const std::string& value) {
    const std::u32string chars = DecodeText(value);
    const size_t n = chars.size();
    size_t pos = 0;
    for (bool start = true;; start = false) {
      if (start || col_ == 1)
        while (pos < n && chars[pos] == U' ') ++pos;
      if (pos >= n) return;
      const size_t room = static_cast<size_t>(kTextWidth - col_ + 1);
      size_t take = std::min(room, n - pos);
      size_t used = take;
      bool cut = false;
      // The piece fills the line and the characters on both sides of its end belong to one word.
      // With 9 columns left, "Knuth Donald" would break after "Don"; the blank at index 5 makes
      // take 5 and used 6, so "Donald" starts the next line. Without a blank in the piece the word
      // is split.
      if (take == room && pos + take < n && chars[pos + take - 1] != U' ' &&
          chars[pos + take] != U' ') {
        for (size_t k = take; k-- > 0;) {
          if (chars[pos + k] == U' ') {
            take = k;
            used = k + 1;
            cut = true;
            break;
          }
        }
      }
      for (size_t k = 0; k < take; ++k) Put(chars[pos + k], colour_);
      pos += used;
      // A piece that fills the line has already been wrapped by Put; ending the line then would
      // add an empty one.
      if (cut) EndLine();
    }
  }

  const Entry& entry_;
  StringMacroTable& macros_;
  const int first_;
  FieldSpotTable& spots_;
  int line_ = 1;
  int col_ = 1;
  uint8_t colour_ = Colour(kEntry1);
  FieldSpot* spot_ = nullptr;
};

}  // namespace

int Draw(const Entry& entry, StringMacroTable& macros, int firstLine, bool editing, bool twoNumbers,
         const std::string& fileLabel) {
  FieldSpotTable spots;
  return Draw(entry, macros, firstLine, editing, twoNumbers, fileLabel, spots);
}

int Draw(const Entry& entry, StringMacroTable& macros, int firstLine, bool editing, bool twoNumbers,
         const std::string& fileLabel, FieldSpotTable& spots) {
  spots.count = 0;
  const uint8_t frameAttr = Colour(editing ? kEntry3 : kEntry1);
  DrawFrame(frameAttr);
  DrawFrameTexts(entry, NormalisedType(entry.type), frameAttr, editing, twoNumbers, fileLabel);
  Renderer renderer(entry, macros, firstLine, spots);
  const int lines = renderer.Run(CompiledShowFormat());
  renderer.BlankBelow();
  return lines;
}

std::string BibFileLabel(const BibFileTable& files) {
  std::u32string name = DecodeText(files.currentName);
  // Cutting the decoded name counts characters, not bytes. A name of 35 becomes 2 + 28 = 30, and
  // the prefix comes on top.
  if (name.size() > 30) name = U".." + name.substr(name.size() - 28);
  // A read-only file in LINK mode shows "+", as link is tested first.
  const std::string prefix = files.link ? "+" : files.readOnly ? "*" : "";
  return prefix + EncodeUtf8(name);
}

}  // namespace kiplex

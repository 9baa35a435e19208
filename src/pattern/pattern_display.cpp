/*
 * Writes a pattern's tokens out as one text, cuts it into 76-column lines and paints a window of
 * 13 of them. Each public call ends in Draw, which rebuilds the text and brings `first_` back into
 * range, so the scrolling methods may set it out of range beforehand.
 */
#include "pattern/pattern_display.h"

#include <algorithm>

#include "bib/fields.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/screen.h"

namespace kiplex {

namespace {

constexpr int kTopRow = 11, kShownLines = 13, kLeft = 3, kWidth = 76;

std::string FieldName(int f) {
  if (f == 0) return "entry_name";
  if (f <= kMaxFields && !Fields.decl[f].name.empty()) return Fields.decl[f].name;
  return "field" + std::to_string(f);
}

// The display text of the tokens.
std::string PatternText(const Pattern& p) {
  std::string text;
  for (int i = 1; i <= p.tokenCount; ++i) {
    const int token = p.tokens[i];
    if (token == kTokenOr) {
      text += "+ ";
    } else if (token == kTokenAnd) {
      text += "* ";
    } else if (token == kTokenNot) {
      text += "^ ";
    } else if (token >= 1 && token <= kMaxTerms) {
      text += '"';
      // Fields of one term are joined by "+", as in "author+title: knuth".
      for (int j = 1; j <= p.fieldCounts[token] && j <= kTermFields; ++j) {
        if (j > 1) text += '+';
        text += FieldName(p.fieldLists[token][j]);
      }
      text += ": ";
      text += p.Term(token);
      text += "\" ";
    }
  }
  return text;
}

}  // namespace

void PatternDisplay::Draw(const Pattern& p) {
  // Decoded first, so that a line break falls between characters and not inside a UTF-8 sequence.
  text_ = DecodeText(PatternText(p));
  last_ = text_.empty() ? 0 : static_cast<int>((text_.size() - 1) / kWidth);
  first_ = std::clamp(first_, 0, last_);
  Show();
}

void PatternDisplay::Scroll(const Pattern& p, int by) {
  first_ += by;
  Draw(p);
}

void PatternDisplay::Top(const Pattern& p) {
  first_ = 0;
  Draw(p);
}

void PatternDisplay::Bottom(const Pattern& p) {
  // With `last_` 19 the window starts at 7; a short text gives a negative start, which Draw raises
  // to 0.
  first_ = last_ - (kShownLines - 1);
  Draw(p);
}

void PatternDisplay::Show() {
  const uint8_t attr = Colour(kPattern3);
  FillRect(kTopRow, kLeft, kShownLines, kWidth, U' ', attr);
  for (int row = 0; row < kShownLines && first_ + row <= last_; ++row) {
    const size_t from = static_cast<size_t>(first_ + row) * kWidth;
    if (from >= text_.size()) break;
    WriteStr(kTopRow + row, kLeft, EncodeUtf8(std::u32string_view(text_).substr(from, kWidth)),
             attr);
  }
}

}  // namespace kiplex

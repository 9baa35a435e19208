// The pattern as the editor shows it: the tokens as one text ("author:
// knuth" terms, "+", "*" and "^"), laid out 76 characters a line in the box
// of rows 10..24, of which 13 lines show from the first shown line on.
#pragma once

#include <string>

#include "bib/pattern.h"

namespace kiplex {

class PatternDisplay {
 public:
  // Draws the pattern again, keeping the first shown line in range.
  void Draw(const Pattern& p);
  // The scroll keys: by one line, to the top, to the bottom.
  void Scroll(const Pattern& p, int by);
  void Top(const Pattern& p);
  void Bottom(const Pattern& p);

 private:
  void Show();

  std::u32string text_;
  int first_ = 0;  // the first shown line, from 0
  int last_ = 0;   // the last line of the text, from 0
};

}  // namespace kiplex

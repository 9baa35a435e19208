// The text Find looks for, and the test of a parsed entry against it: the
// key or any field value holds it, both compared folded (letter case,
// accents and LaTeX aside, as the screen shows them decoded), a raw value
// also with its macros as their text.
#pragma once

#include <string>
#include <string_view>

#include "bib/entry.h"
#include "bib/tex_text.h"

namespace kiplex {

class FindText {
 public:
  // `macros` (those of the files read) give raw values their text.
  FindText(std::string_view typed, StringMacroTable& macros);
  // Nothing is left to look for once folded (only braces, say).
  bool Empty() const { return folded_.empty(); }
  // The folded text, and its letters and digits alone.
  const std::u32string& Folded() const { return folded_; }
  const std::u32string& Letters() const { return letters_; }
  // The folded text stands in the folded `text`.
  bool In(std::string_view text) const;
  bool Holds(const Entry& entry) const;
  StringMacroTable& Macros() const { return macros_; }

 private:
  std::u32string folded_, letters_;
  StringMacroTable& macros_;
};

}  // namespace kiplex

// The test that passes over an entry for Find without parsing it: the
// letters and digits of the text looked for must follow one another in the
// entry's bytes, once the bytes are read as the decoded view reads them
// (accent commands and braces, UTF-8 accents and case aside). Candidates
// are the places where the text's first letter stands, found sixteen bytes
// at a time where the machine can, then kept only before the second letter
// or before what may stand between the two; UTF-8 lead bytes and the
// backslashes of special letters are candidates too. An entry that names a
// macro whose text holds the letters is let through. Only entries it lets
// through are parsed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bib/find_text.h"
#include "store/bib_reader.h"

namespace kiplex {

class FindFilter : public BibReader::ByteWatch {
 public:
  explicit FindFilter(const FindText& text);
  const FindText& Text() const { return text_; }
  // False when the text has no letter or digit: every entry is parsed.
  bool Usable() const { return usable_; }

  // A new entry: nothing seen yet.
  void Start() {
    seen_ = false;
    tail_.clear();
  }
  // Bytes of the entry (its header line, the lines after it).
  void Passed(std::string_view bytes) override;
  // The entry's bytes seen so far cannot hold the text.
  bool CannotMatch() const { return !seen_; }

 private:
  enum class Begins { kNo, kYes, kRunsOff };
  // Most bytes a start near the end of some bytes is followed into the next.
  static constexpr size_t kTailLimit = 4096;
  Begins MayStartAt(std::string_view bytes, size_t i) const;
  // Looks at the candidates before `starts`; a start that runs off the end
  // leaves the bytes from it in tail_.
  void Scan(std::string_view bytes, size_t starts);

  const FindText& text_;
  std::u32string letters_;
  std::vector<std::string> macroNames_;  // lower case: their text holds the letters
  mutable std::u32string made_;          // the letters MayStartAt made
  bool usable_ = false;
  bool adjacent_ = false;  // the text's first two letters stand side by side
  bool seen_ = false;
  std::string tail_;  // the last bytes passed, from a start that ran off their end
};

}  // namespace kiplex

// The test that rejects an entry under a pattern without parsing it: when
// no text of the pattern's terms occurs in the entry's bytes (letter case
// folded as the pattern says), and the pattern cannot hold with those terms
// false, the entry cannot match. Only terms whose matches must show in the
// file's bytes count (a text without blanks, tabs, "@", backslashes,
// braces, "%" or double quotes, on declared text fields); any other term
// may hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bib/pattern.h"
#include "store/bib_reader.h"

namespace kiplex {

class RawFilter final : public BibReader::ByteWatch {
 public:
  // For `pattern` (on); Usable() is false when no term can be told from bytes.
  explicit RawFilter(const Pattern& pattern);
  bool Usable() const { return checked_ != 0; }

  // A new entry: nothing seen yet.
  void Start() { seen_ = 0; }
  // Bytes of the entry (its header line, the lines after it).
  void Passed(std::string_view bytes) override;
  // The entry's bytes seen so far cannot satisfy the pattern.
  bool CannotMatch() const;

 private:
  const Pattern& pattern_;
  std::string folded_[kMaxTerms + 1];  // by term: the text, folded when case is ignored
  uint32_t checked_ = 0;               // bit t: term t is told from bytes ...
  int checkedTerms_[kMaxTerms] = {};   // ... and these t, in order
  int checkedCount_ = 0;
  uint32_t seen_ = 0;  // bit t: term t's text was seen (or may hold)
};

}  // namespace kiplex

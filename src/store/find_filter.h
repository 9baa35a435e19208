// The test that passes over an entry for Find without parsing it: the
// letters and digits of the text looked for must follow one another in the
// entry's bytes, once the bytes are read as the decoded view reads them
// (accent commands and braces, UTF-8 accents and case aside). The search
// is anchored on the pair of the text's letters rarest in bibliographies:
// places where the first of the pair stands before the second, or before
// what may stand between the two, found sixteen bytes at a time where the
// machine can; UTF-8 lead bytes and the backslashes of special letters are
// candidates too. Where the letters from the anchor on follow, the whole
// text is looked for from the entry's start up to the anchor. An entry that
// names a macro whose text holds the letters is let through. Only entries
// it lets through are parsed.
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
    before_.clear();
    beforeWhole_ = true;
  }
  // Bytes of the entry (its header line, the lines after it).
  void Passed(std::string_view bytes) override;
  // The entry's bytes seen so far cannot hold the text.
  bool CannotMatch() const { return !seen_; }

 private:
  enum class Begins { kNo, kYes, kRunsOff };
  // Most bytes of an entry's earlier pieces kept for looking back into.
  static constexpr size_t kBeforeLimit = 512;
  // Whether the letters made from bytes[i] on begin with `letters`.
  Begins MayStartAt(std::string_view bytes, size_t i, std::u32string_view letters) const;
  // True when the letters from the anchor on follow at a candidate of the
  // bytes and the whole text may end there.
  bool ScanAnchors(std::string_view bytes);
  // Two letters of the text a byte search looks for, the first before the
  // second (0: none), `adjacent` when they stand side by side in the text.
  struct LetterPair {
    LetterPair(char32_t first, char32_t second, bool adjacent);
    // A byte at `i` where the text may begin with the pair: a backslash of
    // a special letter, a byte that may begin a UTF-8 character, or the
    // first letter before the second one or before what may stand between
    // them (side by side, only braces, a backslash or a UTF-8 byte, which
    // show as nothing; else anything but a letter or digit).
    LetterPair() = default;
    bool Candidate(std::string_view bytes, size_t i) const;
    char32_t first = 0, second = 0;
    bool adjacent = false, firstAscii = false, secondAscii = false, foldFirst = false,
         foldSecond = false, slashes = false;
  };
  // Whether the whole text begins at a start before `starts`: kYes, kNo,
  // or kRunsOff when a start runs to the end of the bytes.
  Begins ScanStarts(std::string_view bytes, size_t starts) const;
  // After a hit of the letters from the anchor on at bytes[at]: the whole
  // text may begin there or before, in this piece or an earlier one.
  bool WholeTextBefore(std::string_view bytes, size_t at);

  const FindText& text_;
  std::u32string letters_;
  size_t anchor_ = 0;     // the letter the search is anchored on
  bool anchorNext_ = false;  // the letter after it stands right after it in the text
  LetterPair anchorPair_;    // the anchor's letter and the one after it
  std::vector<std::string> macroNames_;  // lower case: their text holds the letters
  mutable std::u32string made_;          // the letters MayStartAt made
  bool usable_ = false;
  bool adjacent_ = false;  // the text's first two letters stand side by side
  bool seen_ = false;
  std::string before_;       // the entry's earlier pieces, while short
  bool beforeWhole_ = true;  // before_ holds every earlier piece
  std::string joined_;       // before_ and a piece, to look back over both
};

}  // namespace kiplex

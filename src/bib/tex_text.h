// LaTeX in field values read as the letters it makes: the one table of
// accent commands, special letters and escaped characters, dashes and ties,
// grouping braces dropped; @string macros (as the files define them) and
// the month macros shown as their text. Also the folded form in which Find
// compares texts: letter case, accents and runs of blanks aside. Nothing
// here changes a value: the results are for showing and comparing only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kiplex {

// A set of 64-bit hashes in one open-addressed table: a look-up is one
// hash and, mostly, one probe.
class HashSet {
 public:
  // Adds the hash; false when it was there already.
  bool Insert(uint64_t hash);

 private:
  std::vector<uint64_t> slots_;  // 0: empty (a hash of 0 is kept as 1)
  size_t count_ = 0;
};

// The @string macros met while reading the bibliography files: the name
// in lower case, the text as written between its delimiters. The store
// holds the one table of a run.
class StringMacroTable {
 public:
  // Every definition of the lines taken so far, in the order they came.
  const std::unordered_map<std::string, std::string>& Text();
  // Takes the definitions of an "@string" line ("@string{name = {text}}",
  // one or more); any other line is left alone.
  void Note(std::string_view line);

 private:
  // Takes the definitions of one line taken.
  void Define(std::string_view line, size_t open);

  std::unordered_map<std::string, std::string> text_;
  // Hashes of the "@string" lines taken already: reading a file again
  // passes over them at once.
  HashSet linesTaken_;
  // The lines taken whose definitions are not read yet, each ended by an
  // LF: a pass through the file that shows no value costs a copy of each
  // new line only, and the definitions are read, in order, when asked for.
  std::string waiting_;
};

// The text with LaTeX decoded: accents (\' \` \^ \" \~ \= \. \u \v \H \c \k
// \r, the letter in braces or not), special letters (\ss \o \aa \ae \oe \l
// \i \j and their capitals), "--" and "---" as dashes, "~" as a blank,
// \& \% \$ \_ \# \{ \} as their characters; grouping braces are dropped.
// Unknown commands stay as written, with the braces of their argument.
std::string DecodeTex(std::string_view text);

// The special letter a command name makes ("ss" gives "ß"), or 0.
char32_t SpecialLetter(std::string_view name);

// A stored value as shown decoded: a raw value (behind the raw mark "@")
// has its parts joined, macros as their text (a macro not known stays as
// written), quoted and braced parts decoded; any other value decoded.
// `macros` are those of the files read.
std::string ShownValue(std::string_view stored, bool raw, StringMacroTable& macros);

// The month macros: "jan" gives "January"; nullptr for any other name.
const char* MonthText(std::string_view name);

// The folded form of a text: lower case, accents taken off, special
// letters spelt in plain letters ("ß" as "ss"), dashes as "-", each run of
// blanks, tabs and line ends as one blank.
std::u32string FoldText(std::string_view text);
// One character in lower case: ASCII, Latin-1, Latin Extended-A, the
// Latin letters with extra accents, Greek and Cyrillic; others as they are.
char32_t LowerChar(char32_t ch);
// One character folded, appended to `out` (none for a combining mark).
void FoldChar(char32_t ch, std::u32string& out);
// The character at text[i] folded, appended to `out`; returns its bytes.
size_t FoldCharAt(std::string_view text, size_t i, std::u32string& out);
// A folded character that counts as a letter or digit (what the raw-byte
// test of Find compares; punctuation and blanks are passed over).
bool IsWordChar(char32_t folded);

}  // namespace kiplex

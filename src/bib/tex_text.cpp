/*
 * Turns stored field values into readable text, and texts into a folded form for comparison.
 * ShownValue splits a raw value into parts, looks bare names up among the @string macros and then
 * the months, and decodes delimited parts and macro texts with DecodeTex, which also takes any
 * value that is not raw. The macro table works in two stages: Note only queues new @string lines,
 * and Text reads the queue through Define before handing out the map. Folding stands apart:
 * FoldText and FoldCharAt both go through FoldChar, so they agree on each character.
 */
#include "bib/tex_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bib/line_text.h"
#include "text/text.h"

namespace kiplex {

namespace {

// The accent commands and the combining mark each puts on its letter.
struct Accent {
  char command;
  char32_t mark;
};
constexpr Accent kAccents[] = {
    {'\'', 0x0301}, {'`', 0x0300}, {'^', 0x0302}, {'"', 0x0308}, {'~', 0x0303},
    {'=', 0x0304},  {'.', 0x0307}, {'u', 0x0306}, {'v', 0x030C}, {'H', 0x030B},
    {'c', 0x0327},  {'k', 0x0328}, {'r', 0x030A},
};

// The special letters, by command name.
struct Special {
  const char* name;
  char32_t letter;
};
constexpr Special kSpecials[] = {
    {"ss", 0x00DF}, {"o", 0x00F8},  {"O", 0x00D8},  {"aa", 0x00E5}, {"AA", 0x00C5},
    {"ae", 0x00E6}, {"AE", 0x00C6}, {"oe", 0x0153}, {"OE", 0x0152}, {"l", 0x0142},
    {"L", 0x0141},  {"i", 0x0131},  {"j", 0x0237},
};

// Characters a backslash turns into themselves.
constexpr const char* kEscaped = "&%$_#{}";

// Folded spellings of letters that lose more than their accents.
struct Spelling {
  char32_t letter;
  const char32_t* plain;
};
// Capitals are listed beside small letters because FoldChar looks here before it lowers the
// letter; the spellings are already folded and go out unchanged.
constexpr Spelling kSpellings[] = {
    {0x00DF, U"ss"}, {0x1E9E, U"ss"}, {0x00E6, U"ae"}, {0x00C6, U"ae"}, {0x0153, U"oe"},
    {0x0152, U"oe"}, {0x00F8, U"o"},  {0x00D8, U"o"},  {0x0142, U"l"},  {0x0141, U"l"},
    {0x0131, U"i"},  {0x0237, U"j"},  {0x0111, U"d"},  {0x0110, U"d"},  {0x00F0, U"d"},
    {0x00D0, U"d"},  {0x00FE, U"th"}, {0x00DE, U"th"}, {0x2010, U"-"},  {0x2011, U"-"},
    {0x2012, U"-"},  {0x2013, U"-"},  {0x2014, U"-"},  {0x2015, U"-"},  {0x00A0, U" "},
};

constexpr const char* kMonths[12][2] = {
    {"jan", "January"}, {"feb", "February"}, {"mar", "March"},     {"apr", "April"},
    {"may", "May"},     {"jun", "June"},     {"jul", "July"},      {"aug", "August"},
    {"sep", "September"}, {"oct", "October"}, {"nov", "November"}, {"dec", "December"},
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const Accent* AccentOf(char command) {
  for (const Accent& a : kAccents)
    if (a.command == command) return &a;
  return nullptr;
}

const Special* SpecialOf(std::string_view name) {
  for (const Special& s : kSpecials)
    if (name == s.name) return &s;
  return nullptr;
}

// The letter an accent stands on, from text[j]: "{x}", "x", "\i", "{\i}"
// (the dotless letters take the accent as plain i and j). Sets `end` past it.
bool AccentArgument(std::string_view text, size_t j, char32_t& base, size_t& end) {
  // Reads one letter without its group braces, for the bare form and for the inside of a group
  // alike; `after` is set only on success.
  auto single = [&](size_t at, size_t& after) {
    if (at >= text.size()) return false;
    const char c = text[at];
    // The dotless letters count only when no further letter follows, so the start of a longer
    // command such as "\it" is not taken for "\i".
    if (c == '\\' && at + 1 < text.size() && (text[at + 1] == 'i' || text[at + 1] == 'j') &&
        (at + 2 >= text.size() || !IsLetter(text[at + 2]))) {
      base = static_cast<char32_t>(text[at + 1]);
      after = at + 2;
      return true;
    }
    if (c == '{' || c == '}' || c == '\\' || c == ' ' || static_cast<unsigned char>(c) < 0x20)
      return false;
    after = at + NextCodePoint(text, at, &base);
    return true;
  };
  if (j < text.size() && text[j] == '{') {
    size_t k = j + 1;
    while (k < text.size() && text[k] == ' ') ++k;
    size_t after;
    if (!single(k, after)) return false;
    while (after < text.size() && text[after] == ' ') ++after;
    // The group must hold exactly one letter: "{e}" passes, while "{ee}" fails here with `base`
    // already set, so callers may use the results only on true.
    if (after >= text.size() || text[after] != '}') return false;
    end = after + 1;
    return true;
  }
  return single(j, end);
}

// The accented letter as one character, when Unicode has one.
bool Accented(char32_t base, char32_t mark, std::string& out) {
  // Compose gives 0 when the pair has no single character; `out` is then left alone and the caller
  // can still write the command as it stood.
  const char32_t composed = Compose(base, mark);
  if (composed == 0) return false;
  out += EncodeUtf8(composed);
  return true;
}

}  // namespace

// One pass in which each branch moves i past what it used. The flags in `kept` pair each closing
// brace with its opening one: in "\emph{a {B}}" the unknown command sets keepNext, so the outer
// brace pushes true and the inner one false, giving "\emph{a B}".
std::string DecodeTex(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::vector<bool> kept;  // by open brace: it belongs to an unknown command's argument
  bool keepNext = false;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '{') {
      kept.push_back(keepNext);
      if (keepNext) out += '{';
      keepNext = false;
      ++i;
      continue;
    }
    keepNext = false;
    if (c == '}') {
      // A closing brace with no open partner is ordinary text and is written; the stack is empty
      // then and must not be popped.
      if (kept.empty() || kept.back()) out += '}';
      if (!kept.empty()) kept.pop_back();
      ++i;
    } else if (c == '~') {
      out += ' ';
      ++i;
    } else if (c == '-') {
      size_t run = 1;
      while (i + run < s.size() && s[i + run] == '-') ++run;
      // Only runs of exactly two or three hyphens become dashes; one, or four and more, are
      // written unchanged.
      out += run == 2 ? "\u2013" : run == 3 ? "\u2014" : std::string(run, '-');
      i += run;
    } else if (c != '\\' || i + 1 >= s.size()) {
      // A backslash that ends the text also lands here, so the branches below can rely on s[i + 1]
      // being there.
      out += c;
      ++i;
    } else if (std::strchr(kEscaped, s[i + 1])) {
      out += s[i + 1];
      i += 2;
    } else if (!IsLetter(s[i + 1])) {
      // A control symbol: an accent, or kept as written.
      const Accent* accent = AccentOf(s[i + 1]);
      char32_t base;
      size_t end;
      // Accented comes last because it alone appends to `out`; if any test fails, the fallback
      // writes the two characters once. No blanks are skipped after a control symbol, so "\' e"
      // stays as written.
      if (accent && AccentArgument(s, i + 2, base, end) && Accented(base, accent->mark, out)) {
        i = end;
      } else {
        out.append(s.substr(i, 2));
        i += 2;
      }
    } else {
      size_t j = i + 1;
      while (j < s.size() && IsLetter(s[j])) ++j;
      const std::string_view word = s.substr(i + 1, j - i - 1);
      // The whole word must be the one letter: "\v" is an accent, but the start of "\vec" is not.
      const Accent* accent = word.size() == 1 ? AccentOf(word[0]) : nullptr;
      const Special* special = SpecialOf(word);
      char32_t base;
      // Blanks may stand between a letter command and its letter, so "\c c" reads as "ç"; j is the
      // end of the word, k the place after the blanks.
      size_t end, k = j;
      while (k < s.size() && s[k] == ' ') ++k;
      if (accent && AccentArgument(s, k, base, end) && Accented(base, accent->mark, out)) {
        i = end;
      } else if (special) {
        out += EncodeUtf8(special->letter);
        // A control word ends at the blanks after it, or at an empty group.
        i = k;
        if (k == j && s.substr(j, 2) == "{}") i = j + 2;
      } else {
        out.append(s.substr(i, j - i));
        // Only a brace directly after the word belongs to the unknown command; after a blank it is
        // plain grouping and is dropped.
        keepNext = j < s.size() && s[j] == '{';
        i = j;
      }
    }
  }
  return out;
}

char32_t SpecialLetter(std::string_view name) {
  const Special* special = SpecialOf(name);
  return special ? special->letter : 0;
}

const char* MonthText(std::string_view name) {
  for (const auto& m : kMonths)
    if (name == m[0]) return m[1];
  return nullptr;
}

// Joins the parts between "#" signs: for the raw value '@jan # "~1"' the mark goes, "jan" gives
// "January", the quoted part decodes to " 1", and the result is "January 1". Malformed text comes
// back exactly as stored, mark included, instead of half joined.
std::string ShownValue(std::string_view stored, bool raw, StringMacroTable& macros) {
  if (!raw) return DecodeTex(stored);
  std::string_view body = stored;
  if (!body.empty() && body[0] == '@') body.remove_prefix(1);
  std::string out;
  bool resolved = false;
  size_t i = 0;
  for (;;) {
    while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) ++i;
    if (i >= body.size()) break;
    const char c = body[i];
    if (c == '{' || c == '"') {
      // A delimited part up to its matching end.
      int depth = 0;
      size_t j = i + 1;
      for (; j < body.size(); ++j) {
        // Delimiters inside nested braces do not end the part: in "G{\"o}del" between quotes, the
        // inner quote sits at depth 1 and is passed over.
        if (body[j] == '{') ++depth;
        else if (body[j] == '}' && depth > 0) --depth;
        else if (depth == 0 && body[j] == (c == '{' ? '}' : '"')) break;
      }
      if (j >= body.size()) return std::string(stored);
      out += DecodeTex(body.substr(i + 1, j - i - 1));
      resolved = true;
      i = j + 1;
    } else {
      size_t j = i;
      while (j < body.size() && body[j] != '#' && body[j] != ' ' && body[j] != '\t') ++j;
      const std::string_view name = body.substr(i, j - i);
      const std::string lower = LowerAscii(name);
      const auto& known = macros.Text();
      const auto macro = known.find(lower);
      // Macros from the files come before the built-in months, so an @string that defines "jan"
      // wins.
      if (macro != known.end()) {
        out += DecodeTex(macro->second);
        resolved = true;
      } else if (const char* month = MonthText(lower)) {
        out += month;
        resolved = true;
      } else {
        out.append(name);
      }
      i = j;
    }
    while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) ++i;
    if (i < body.size()) {
      if (body[i] != '#') return std::string(stored);
      ++i;
    }
  }
  // When no part was delimited or known, as with a lone unknown name, the stored text is returned
  // whole.
  return resolved ? out : std::string(stored);
}

namespace {

// The text between "@" and the delimiter is "string", blanks and case aside.
bool IsStringType(std::string_view type) {
  static constexpr std::string_view kString = "string";
  size_t k = 0;
  for (char c : type) {
    if (c == ' ' || c == '\t') continue;
    // The length test must come first: it refuses a longer word such as "strings" before kString
    // is read past its end.
    if (k == kString.size() || LowerAscii(c) != kString[k]) return false;
    ++k;
  }
  return k == kString.size();
}

// The hash of a line, eight bytes a step in two lanes (the even and the
// odd words), the last eight bytes of the line last. Each step maps its
// lane one to one for a given word, so lines of one length that differ in
// a single word differ in a lane's hash.
uint64_t LineHash(std::string_view line) {
  // The length goes into the seed, so short lines that pack into the same word, differing only in
  // zero bytes at the end, still start apart.
  uint64_t even = 0x9E3779B97F4A7C15ull ^ line.size(), odd = 0xD1B54A32D192ED03ull;
  auto step = [](uint64_t& lane, uint64_t word) {
    lane = (lane ^ word) * 0xFF51AFD7ED558CCDull;
    lane ^= lane >> 32;
  };
  const char* p = line.data();
  const size_t n = line.size();
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    uint64_t a, b;
    std::memcpy(&a, p + i, 8);
    std::memcpy(&b, p + i + 8, 8);
    step(even, a);
    step(odd, b);
  }
  uint64_t last = 0;
  if (n >= 8) {
    // The last eight bytes may overlap bytes already hashed, which avoids a tail loop. With n = 30
    // the loop takes 0..15, this step 16..23, and the final word 22..29; with n = 20 this step is
    // skipped and the final word is 12..19.
    if (i + 8 <= n) {
      std::memcpy(&last, p + i, 8);
      step(even, last);
    }
    std::memcpy(&last, p + n - 8, 8);
  } else {
    for (size_t k = 0; k < n; ++k)
      last |= static_cast<uint64_t>(static_cast<unsigned char>(p[k])) << (8 * k);
  }
  step(odd, last);
  const uint64_t hash = even ^ (odd * 0xC4CEB9FE1A85EC53ull);
  return (hash ^ (hash >> 29)) * 0xC4CEB9FE1A85EC53ull;
}

}  // namespace

// Linear probing from the hash's low bits; the search ends at the equal hash or at the first empty
// slot.
bool HashSet::Insert(uint64_t hash) {
  if (hash == 0) hash = 1;
  // Keeping at least half the slots empty guarantees that the probe below ends. With 1024 slots
  // the 512th hash still fits (2 * 512 = 1024), and the next call grows the table to 2048.
  if (2 * (count_ + 1) > slots_.size()) {
    // Doubled (from 1024) when half full, the hashes placed anew.
    std::vector<uint64_t> kept(std::max<size_t>(1024, 2 * slots_.size()), 0);
    // After the swap `kept` holds the old hashes and slots_ the larger empty table; the nested
    // calls cannot grow it again, as the old hashes fill at most a quarter of it.
    kept.swap(slots_);
    count_ = 0;
    for (uint64_t h : kept)
      if (h != 0) Insert(h);
  }
  // The size starts at 1024 and only doubles, so it is a power of two and size - 1 works as a
  // mask.
  const size_t mask = slots_.size() - 1;
  for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
    if (slots_[at] == hash) return false;
    if (slots_[at] == 0) {
      slots_[at] = hash;
      ++count_;
      return true;
    }
  }
}

void StringMacroTable::Note(std::string_view line) {
  const size_t open = FindAny(line, "{(");
  // With "@" in first place the bracket found is at 1 or later, so `open - 1` below cannot wrap.
  if (open == std::string_view::npos || line.empty() || line[0] != '@') return;
  if (!IsStringType(line.substr(1, open - 1))) return;
  if (!linesTaken_.Insert(LineHash(line))) return;
  // The LF is what Text splits the queue at, so a noted line must not contain one itself.
  waiting_.append(line);
  waiting_ += '\n';
}

const std::unordered_map<std::string, std::string>& StringMacroTable::Text() {
  if (!waiting_.empty()) {
    std::string lines;
    // Swapping empties the queue before it is read, so each line is defined once and a later call
    // with nothing new returns the map at once.
    lines.swap(waiting_);
    for (size_t at = 0; at < lines.size();) {
      const size_t end = lines.find('\n', at);
      const std::string_view line = std::string_view(lines).substr(at, end - at);
      Define(line, FindAny(line, "{("));
      at = end + 1;
    }
  }
  return text_;
}

// Reads "name = value" pairs until the closing bracket, or stops at the first thing that does not
// fit; pairs stored before that point stay. `open` must be the place of the line's opening
// bracket.
void StringMacroTable::Define(std::string_view line, size_t open) {
  const char close = line[open] == '{' ? '}' : ')';
  std::string name;
  size_t i = open + 1;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != '=' && line[j] != close) ++j;
    // The closing bracket before any "=" is the normal end, also after a trailing comma.
    if (j >= line.size() || line[j] != '=') return;
    name.clear();
    for (char c : line.substr(i, j - i))
      if (c != ' ' && c != '\t') name += LowerAscii(c);
    size_t k = j + 1;
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
    if (k >= line.size()) return;
    std::string_view value;
    std::string other;
    if (line[k] == '{' || line[k] == '"') {
      const char end = line[k] == '{' ? '}' : '"';
      int depth = 0;
      size_t m = k + 1;
      for (; m < line.size(); ++m) {
        if (line[m] == '{') ++depth;
        else if (line[m] == '}' && depth > 0) --depth;
        else if (depth == 0 && line[m] == end) break;
      }
      if (m >= line.size()) return;
      value = line.substr(k + 1, m - k - 1);
      i = m + 1;
    } else {
      // Another macro's name or a number.
      size_t m = k;
      while (m < line.size() && line[m] != ',' && line[m] != close && line[m] != ' ') ++m;
      other = LowerAscii(line.substr(k, m - k));
      // Only names defined earlier are found, since lines are read in order: '@string{a = "X", b =
      // a}' gives b the text "X". A number or unknown name is stored as its own lower-case text.
      const auto known = text_.find(other);
      if (known != text_.end()) other = known->second;
      value = other;
      i = m;
    }
    if (!name.empty()) {
      // The same definitions read again (a file read once more) change nothing.
      std::string& text = text_[name];
      if (text != value) text.assign(value);
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] != ',') return;
  }
}

char32_t LowerChar(char32_t ch) {
  if (ch < 0x80) return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch;
  // The multiplication and division signs' neighbours are kept out by the 0xD7 test and the upper
  // limit; U+03A2 is an unassigned gap in the Greek capitals.
  if ((ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) || (ch >= 0x391 && ch <= 0x3AB && ch != 0x3A2) ||
      (ch >= 0x410 && ch <= 0x42F))
    return ch + 0x20;
  if (ch >= 0x400 && ch <= 0x40F) return ch + 0x50;
  if (ch == 0x178) return 0xFF;
  // Latin Extended-A pairs a capital with the small letter after it: from
  // an even code up to U+0137, from an odd one over U+0139..U+0148 and
  // U+0179..U+017E, from an even one over U+014A..U+0177.
  const bool oddCapitals = (ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E);
  const bool evenCapitals =
      (ch >= 0x100 && ch <= 0x137 && ch != 0x130) || (ch >= 0x14A && ch <= 0x177) ||
      (ch >= 0x1E00 && ch <= 0x1E95) || (ch >= 0x1EA0 && ch <= 0x1EFF);
  // For example U+0141 is odd in an odd-capital range and gives U+0142, while U+0104 is even in an
  // even one and gives U+0105; small letters fail the parity test and stay.
  if ((oddCapitals && ch % 2 == 1) || (evenCapitals && ch % 2 == 0)) return ch + 1;
  return ch;
}

void FoldChar(char32_t ch, std::u32string& out) {
  if (ch < 0x80) {
    if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
    else if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    out.push_back(ch);
    return;
  }
  if (ch >= 0x300 && ch <= 0x36F) return;
  // The base letter is taken before the table is searched, so an accented form of a listed letter
  // is spelt out too.
  ch = BaseLetter(ch);
  for (const Spelling& s : kSpellings)
    if (s.letter == ch) {
      out += s.plain;
      return;
    }
  out.push_back(LowerChar(ch));
}

// Needs i < text.size(). The caller steps by the returned bytes, not by what was appended: a
// combining mark adds nothing and "ß" adds two characters. Unlike FoldText it does not join runs
// of blanks.
size_t FoldCharAt(std::string_view text, size_t i, std::u32string& out) {
  char32_t ch;
  const unsigned char b = static_cast<unsigned char>(text[i]);
  size_t used = 1;
  if (b < 0x80) ch = b;
  else used = NextCodePoint(text, i, &ch);
  FoldChar(ch, out);
  return used;
}

std::u32string FoldText(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::u32string one;
  for (size_t i = 0; i < text.size();) {
    char32_t ch;
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) ch = b, ++i;
    else i += NextCodePoint(text, i, &ch);
    one.clear();
    FoldChar(ch, one);
    // A blank is dropped only after another blank, so one at either end survives: two blanks, "A",
    // a tab, an LF and "ß" fold to " a ss".
    for (char32_t f : one)
      if (f != U' ' || out.empty() || out.back() != U' ') out.push_back(f);
  }
  return out;
}

// Expects folded input, so an ASCII capital gives false. Above ASCII it is a rule of ranges:
// combining marks and the block of punctuation and symbols from U+2000 to U+2BFF are left out.
bool IsWordChar(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  return c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x300 && c <= 0x36F) &&
         !(c >= 0x2000 && c <= 0x2BFF);
}

}  // namespace kiplex

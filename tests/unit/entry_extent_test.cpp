// Where the scan of a file's lines finds entries to begin and end, the depth
// walk over their bodies and the byte hash that joins end to end, on the
// layouts that make the rule hard: each case checks every part of a span.
#include "store/entry_extent.h"

#include <gtest/gtest.h>

#include <vector>

#include "store_fixture.h"

namespace kiplex {
namespace {

// The hash as the definition gives it, one byte at a time.
uint64_t PlainHash(std::string_view bytes) {
  // Zero is the hash of no bytes. The + 1 below makes a zero byte count too: "\0" hashes to 1, so
  // it differs from the empty text, and "A" (65) hashes to 66.
  uint64_t v = 0;
  // The bytes must be read as unsigned, or those from 0x80 up would be negative where char is
  // signed. The product wraps modulo 2^64, which the joining and splitting further down rely on.
  for (unsigned char c : bytes) v = v * 0x100000001B3ULL + c + 1;
  return v;
}

struct Span {
  // headerLine counts from 1. headerAt is no column but the number of entry headers before this
  // one on its line: 0 for an entry behind two blanks, 1 for the book behind "@misc{f,}".
  int32_t headerLine, headerAt;
  // Byte offsets in the whole text, end being one past the last byte. An unclosed entry runs up to
  // the line end before the next header or the file's end: entry h has end 19, so the newline
  // after "open" belongs to it and that of the empty line does not.
  int64_t start, end;
  bool closed;
  const char *type, *label, *before, *after, *lineEnd;
  // These fit the others: lineStart plus the length of before is start, and end plus the lengths
  // of after and lineEnd is next. For entry f that is 0 + 2 = 2 and 11 + 18 + 1 = 30.
  int64_t lineStart, next;
};

struct ScanCase {
  const char* what;
  std::string text;
  // In file order; left empty where the text must give no entry.
  std::vector<Span> spans;
};

std::vector<EntrySpan> Scan(const std::string& text) {
  std::vector<EntrySpan> found;
  // The callback stores into found, which is declared first and so outlives the scan.
  EntryScan scan([&found](const EntrySpan& span) { found.push_back(span); });
  // In pieces that cut lines anywhere: the scan puts the lines together.
  for (size_t at = 0; at < text.size(); at += 7) scan.Feed(std::string_view(text).substr(at, 7));
  // Feed cannot know that no more text follows, so an entry still open, as in the case of j, can
  // be settled only here.
  scan.End();
  // Counts the text outside entries as well. It has to be an EXPECT: an ASSERT returns without a
  // value, which does not compile in a function that returns one.
  EXPECT_EQ(scan.Bytes(), static_cast<int64_t>(text.size()));
  return found;
}

class EntryExtentTest : public StoreTest {};

TEST_F(EntryExtentTest, SpansOnTrickyLayouts) {
  const ScanCase cases[] = {
      {"plain, trailing comma",
       "@article{a,\n  title = {T},\n}\n",
       {{1, 0, 0, 28, true, "article", "a", "", "", "\n", 0, 29}}},
      {"comment lines and a % inside a value",
       "% note @misc{x,}\n@misc{b, note = {50\\% off}, title = \"x%y\"}\n%tail\n",
       {{2, 0, 17, 59, true, "misc", "b", "", "", "\n", 17, 60}}},
      {"@ inside values and a line that begins with @ inside a value",
       "@misc{c, email = {a@b.c},\n  note = {\n@text here}}\n",
       {{1, 0, 0, 49, true, "misc", "c", "", "", "\n", 0, 50}}},
      {"a brace opened in quotes, an escaped quote, a \"}\" that ends the quotes",
       "@book{d, title = \"A {\"} B\", note = \"x\\\"y}\" }\n",
       {{1, 0, 0, 44, false, "book", "d", "", "", "\n", 0, 45}}},
      {"escaped braces and backslashes",
       "@misc{e, t = {\\{ \\} \\\\}, u = {a\\}}}\n",
       {{1, 0, 0, 35, true, "misc", "e", "", "", "\n", 0, 36}}},
      {"entries behind entries on one line",
       "  @misc{f,} @book(g, t={)}) x\n",
       {{1, 0, 2, 11, true, "misc", "f", "  ", " @book(g, t={)}) x", "\n", 0, 30},
        {1, 1, 12, 27, true, "book", "g", "  @misc{f,} ", " x", "\n", 0, 30}}},
      {"unclosed entry ends before the next header",
       "@misc{h, t = {open\n\n@article{i, y = 1}",
       {{1, 0, 0, 19, false, "misc", "h", "", "", "\n", 0, 20},
        {3, 0, 20, 38, true, "article", "i", "", "", "", 20, 38}}},
      {"unclosed at the file's end",
       "@misc{j, t = \"x\n  y = 2\n",
       {{1, 0, 0, 23, false, "misc", "j", "", "", "\n", 0, 24}}},
      {"CRLF line ends",
       "@misc{k,\r\n  t = {a},\r\n}\r\ntext\r\n",
       {{1, 0, 0, 23, true, "misc", "k", "", "", "\r\n", 0, 25}}},
      {"key on the next line, after an empty one",
       "@misc{\r\n\r\n  l , t = {x}}\r\n",
       {{1, 0, 0, 24, true, "misc", "l", "", "", "\r\n", 0, 26}}},
      {"no key: the first field follows the delimiter",
       "@misc{t = {x}, u = 1}\n",
       {{1, 0, 0, 21, true, "misc", "{UnNamed}", "", "", "\n", 0, 22}}},
      {"undeclared type is text, a declared one behind it is not",
       "@thing{m, t={x}}\n @MISC { n ,t={}}\n",
       {{2, 0, 18, 34, true, "misc", "n", " ", "", "\n", 17, 35}}},
      {"@type alone, its delimiter on the next line",
       "@article\n{a, t={x}}\n",
       {{1, 0, 0, 19, true, "article", "a", "", "", "\n", 0, 20}}},
      {"blank lines between, blanks after the type, parentheses",
       "  @misc  \n\n \t\n  (b, t={)})\n",
       {{1, 0, 2, 26, true, "misc", "b", "  ", "", "\n", 0, 27}}},
      {"a comment line between: no entry (BibTeX stops there)",
       "@misc\n% note\n{c, t={x}}\n",
       {}},
      {"another header next: only that one",
       "@misc\n@book{d,}\n",
       {{2, 0, 6, 15, true, "book", "d", "", "", "\n", 6, 16}}},
      {"the key on the line after the delimiter's",
       "@misc\n(\n  e\n  ,\n t = {x})\n",
       {{1, 0, 0, 25, true, "misc", "e", "", "", "\n", 0, 26}}},
      {"it ends an entry left open before it",
       "@misc{f, t = {open\n@book\n{g,}\n",
       {{1, 0, 0, 18, false, "misc", "f", "", "", "\n", 0, 19},
        {2, 0, 19, 29, true, "book", "g", "", "", "\n", 19, 30}}},
      {"@type alone behind an entry's end",
       "@misc{h,} @book\n{i,}\n",
       {{1, 0, 0, 9, true, "misc", "h", "", " @book", "\n", 0, 16},
        {1, 1, 10, 20, true, "book", "i", "@misc{h,} ", "", "\n", 0, 21}}},
      {"the delimiter's line holds a field, the next line begins an entry",
       "@book\n{t = {open\n@misc\n{u,}\n",
       {{1, 0, 0, 16, false, "book", "{UnNamed}", "", "", "\n", 0, 17},
        {3, 0, 17, 27, true, "misc", "u", "", "", "\n", 17, 28}}},
      {"@type alone at the file's end, and of an undeclared type: none",
       "@thing\n{k,}\n@misc{j,}\n@book\n\n",
       {{3, 0, 12, 21, true, "misc", "j", "", "", "\n", 12, 22}}},
      {"byte-order mark on line 1",
       "\xEF\xBB\xBF@misc{o,}",
       {{1, 0, 3, 12, true, "misc", "o", "\xEF\xBB\xBF", "", "", 0, 12}}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<EntrySpan> found = Scan(c.text);
    // An ASSERT, since the loop below indexes the expected spans by the number found and could
    // read past them. A wrong count therefore also ends the cases that follow.
    ASSERT_EQ(found.size(), c.spans.size());
    for (size_t k = 0; k < found.size(); ++k) {
      const EntrySpan& f = found[k];
      const Span& s = c.spans[k];
      EXPECT_EQ(f.headerLine, s.headerLine);
      EXPECT_EQ(f.headerAt, s.headerAt);
      EXPECT_EQ(f.start, s.start);
      EXPECT_EQ(f.end, s.end);
      EXPECT_EQ(f.closed, s.closed);
      EXPECT_EQ(f.key.type, s.type);
      EXPECT_EQ(f.key.label, s.label);
      EXPECT_EQ(f.before, s.before);
      EXPECT_EQ(f.after, s.after);
      EXPECT_EQ(f.lineEnd, s.lineEnd);
      EXPECT_EQ(f.lineStart, s.lineStart);
      EXPECT_EQ(f.next, s.next);
      // The hash covers start to end alone, with the line ends inside the entry but without before
      // and after, and must not depend on where the pieces of 7 were cut.
      EXPECT_EQ(f.hash, PlainHash(std::string_view(c.text).substr(f.start, f.end - f.start)));
    }
  }
}

// The text is the inside of an entry already open, and the walk is not told by which delimiter:
// outside groups, "}" and ")" both end it. A backslash shields a brace but not a parenthesis, so
// "t = \} \) )" ends at 9, just behind "\)".
TEST(BodyWalkTest, EndsAndOpenGroups) {
  struct Case {
    const char* text;
    // One past the delimiter that ends the entry: 8 for "t = {a}}".
    size_t end;  // npos: the entry goes on
    // What would close the groups still open, innermost first, without the entry's own delimiter.
    // In "t = "a}" )" the brace ends the quotes, the next quote opens new ones and the ")" lies
    // inside them, so one quote is left.
    const char* closers;
  } const cases[] = {
      {"t = {a}}", 8, ""},
      {"t = {a {b} c", std::string_view::npos, "}"},
      {"t = {a {b", std::string_view::npos, "}}"},
      {"t = \"a {b", std::string_view::npos, "}\""},
      {"t = \"a}\" )", std::string_view::npos, "\""},
      {"t = \\} \\) )", 9, ""},
      {"t = x\\", std::string_view::npos, ""},
      {"t = {)} \" \\\" \" }", 16, ""},
      {"{\\\\}}", 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BodyWalk walk;
    EXPECT_EQ(walk.Feed(c.text), c.end);
    EXPECT_EQ(walk.Closers(), c.closers);
  }
  // Fed in parts, the walk goes on where it stopped.
  BodyWalk walk;
  // Leaves one brace open. The quote inside it is plain text; if it opened a group, the brace in
  // the next part would not bring the walk back to the entry's level.
  EXPECT_EQ(walk.Feed("t = {a \"b"), std::string_view::npos);
  EXPECT_EQ(walk.Feed("c} d"), std::string_view::npos);
  // Starts at offset 1, yet the result counts from the beginning of this part: the "}" is at 2, so
  // 3.
  EXPECT_EQ(walk.Feed("x }", 1), 3u);
}

TEST(ByteHashTest, AddsInAnyPartsJoinsAndSplits) {
  std::string text;
  // As 37 is odd, the first 256 bytes take every byte value once, zero and those above 0x7F
  // included.
  for (int k = 0; k < 300; ++k) text += static_cast<char>((k * 37 + 11) & 0xFF);
  const std::string_view all(text);
  // The first cut leaves the first part empty; the last, 294, leaves 6 bytes for the second.
  for (size_t cut = 0; cut <= all.size(); cut += 7) {
    ByteHash parts;
    parts.Add(all.substr(0, cut));
    parts.Add(all.substr(cut));
    EXPECT_EQ(parts.value, PlainHash(all)) << cut;
    // Hashing on from the first part multiplies its value once per byte of the second, so Join
    // needs that length: "A" and "B" give 66 times the multiplier plus 67.
    EXPECT_EQ(ByteHash::Join(PlainHash(all.substr(0, cut)), PlainHash(all.substr(cut)),
                             static_cast<int64_t>(all.size() - cut)),
              PlainHash(all))
        << cut;
    // The reverse: the first part's share is taken off the whole, which leaves the second's hash
    // even where the difference wraps.
    EXPECT_EQ(ByteHash::Rest(PlainHash(all), PlainHash(all.substr(0, cut)),
                             static_cast<int64_t>(all.size() - cut)),
              PlainHash(all.substr(cut)))
        << cut;
  }
  // Start and length grow together, so every length from 0 to 39 is tried, each from another
  // offset.
  for (size_t n = 0; n < 40; ++n) {
    ByteHash h;
    h.Add(all.substr(n, n));
    EXPECT_EQ(h.value, PlainHash(all.substr(n, n))) << n;
  }
}

}  // namespace
}  // namespace kiplex

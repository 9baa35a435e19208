// Splicing an edited entry into its own bytes: on each layout, each change
// the entry editor can make gives the entry's bytes with exactly that
// change, and nothing else.
#include "store/splice.h"

#include <gtest/gtest.h>

#include <functional>

#include "scripted_reporter.h"
#include "store_fixture.h"

namespace kiplex {
namespace {

class SpliceTest : public StoreTest {};

// `text` with its first `from` replaced by `to`.
std::string Sub(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // A non-fatal check, since ASSERT_NE needs a function returning void; a miss is reported and the
  // text comes back unchanged.
  EXPECT_NE(at, std::string::npos) << from;
  // Without this test, replace at npos would throw std::out_of_range.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The changes, as the entry editor makes them.
void AppendToTitle(Entry& e) {
  const int s = SlotNamed(e, "title");
  e.slotValue[s] += "x";
  // The value and its edited mark are set together, here and in the test of changed values below.
  e.slotEdited[s] = 1;
}
// The new slot gets a name and a value but no span, as it stands nowhere in the source yet.
void AddNote(Entry& e) {
  const int s = e.NewSlot();
  e.slotName[s] = "note";
  e.slotValue[s] = "N";
  // slotOf leads from a field's number to its slot; slots count from 1, so 0 stands for no slot.
  e.slotOf[FieldNumber("note")] = s;
}
void RemoveYear(Entry& e) {
  const int gone = SlotNamed(e, "year");
  // The slots are rebuilt from this copy, because e's own are overwritten while the loop runs.
  Entry kept = e;
  e.slotCount = 0;
  for (int& s : e.slotOf) s = 0;
  // The remaining slots are added again in their old order, so those behind the removed one move
  // down by one.
  for (int s = 1; s <= kept.slotCount; ++s) {
    if (s == gone) continue;
    const int n = e.NewSlot();
    e.slotName[n] = kept.slotName[s];
    e.slotValue[n] = kept.slotValue[s];
    e.slotKind[n] = kept.slotKind[s];
    // The span moves along with the value, so a renumbered slot still refers to its old place in
    // the source.
    e.slotSpan[n] = kept.slotSpan[s];
  }
}
void RenameKey(Entry& e) { e.label = "renamed"; }
// The type is given in lower case, yet the expected bytes follow the old spelling: @Article
// becomes @Book and @ARTICLE becomes @BOOK.
void ToBook(Entry& e) { e.type = "book"; }

TEST_F(SpliceTest, EachChangeTouchesOnlyItsOwnBytes) {
  // A new field takes its layout from the entry but its delimiters from elsewhere: here the note
  // gets braces although the title is quoted, and the last field gains the comma it lacked.
  const std::string paren = "@article(k,\n  title = \"T\",\n  year = 1977\n)";
  // The comma after the last field is part of the layout, so an added note ends with one too.
  const std::string concat =
      "@Article{k,\n  month = jan # \"~1\",\n  title = {T},\n  year = 1977,\n}";
  const std::string crlf = "@article{k,\r\n\ttitle = {T},\r\n\tyear = {1977}\r\n}";
  const std::string comment = "@article{k,\n  % kept\n  title = {T},\n  year = 1977\n}";
  // The added field copies the capital and the tight equals sign of Year, the field before it, not
  // the wide spacing of TITLE.
  const std::string oddCase =
      "@ARTICLE{k,\n  TITLE  =  {First line\n\n     then T},\n  Year={1977}\n}";
  // The closing brace shares the last field's line, so removing year takes only the field's own
  // text and leaves the line break and indent before the brace.
  const std::string emptyAt = "@article{k,\n  title = {@Home T},\n  note = {},\n  year = 1977}";
  const std::string oneLine = "@article{k, title = {T}, year = 1977}";
  const struct {
    const std::string& bib;
    std::function<void(Entry&)> change;
    std::string expected;
  } cases[] = {
      {paren, AppendToTitle, Sub(paren, "\"T\"", "\"Tx\"")},
      {paren, AddNote, Sub(paren, "1977\n", "1977,\n  note = {N}\n")},
      {paren, RemoveYear, Sub(paren, "  year = 1977\n", "")},
      {paren, RenameKey, Sub(paren, "(k,", "(renamed,")},
      {paren, ToBook, Sub(paren, "@article", "@book")},
      {concat, AppendToTitle, Sub(concat, "{T}", "{Tx}")},
      {concat, AddNote, Sub(concat, "1977,\n", "1977,\n  note = {N},\n")},
      {concat, RemoveYear, Sub(concat, "  year = 1977,\n", "")},
      {concat, ToBook, Sub(concat, "@Article", "@Book")},
      {crlf, AppendToTitle, Sub(crlf, "{T}", "{Tx}")},
      {crlf, AddNote, Sub(crlf, "{1977}\r\n", "{1977},\r\n\tnote = {N}\r\n")},
      {crlf, RemoveYear, Sub(crlf, "\r\n\tyear = {1977}", "")},
      {comment, AppendToTitle, Sub(comment, "{T}", "{Tx}")},
      {comment, RemoveYear, Sub(comment, "  year = 1977\n", "")},
      {comment, RenameKey, Sub(comment, "{k,", "{renamed,")},
      {oddCase, AppendToTitle, Sub(oddCase, "then T}", "then Tx}")},
      {oddCase, AddNote, Sub(oddCase, "Year={1977}\n", "Year={1977},\n  Note={N}\n")},
      {oddCase, ToBook, Sub(oddCase, "@ARTICLE", "@BOOK")},
      {emptyAt, AppendToTitle, Sub(emptyAt, "{@Home T}", "{@Home Tx}")},
      {emptyAt, RemoveYear, Sub(emptyAt, ",\n  year = 1977", ",\n  ")},
      {oneLine, AppendToTitle, Sub(oneLine, "{T}", "{Tx}")},
      {oneLine, AddNote, Sub(oneLine, "1977}", "1977, note = {N}}")},
      {oneLine, RenameKey, Sub(oneLine, "{k,", "{renamed,")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bib);
    // The second round splices the entry as parsed and must return the source byte for byte.
    for (const bool apply : {true, false}) {  // the change, and Replace by itself
      Entry entry;
      ASSERT_TRUE(ParseEntryText(c.bib, entry));
      ASSERT_TRUE(entry.sourceWhole);
      if (apply) c.change(entry);
      std::string text;
      std::vector<ByteEdit> edits;
      ScriptedReporter reporter;
      // The "\n" passed here does not override the entry's own line ends: the note added to the
      // crlf layout is expected after "\r\n".
      ASSERT_TRUE(SpliceEntry(entry, "\n", reporter, text, edits));
      EXPECT_EQ(text, apply ? c.expected : c.bib);
      // The edits must account for the whole change, since old and new text are compared
      // everywhere outside them.
      EXPECT_TRUE(SameOutsideEdits(c.bib, text, edits));
    }
  }
}

// A changed value keeps the line breaks of the rest of it; a value that
// had no delimiters and is no longer a number gets the configured ones.
TEST_F(SpliceTest, ChangedValuesKeepTheirOwnLineBreaksAndDelimiters) {
  // The parsed value has a single blank for each line break, even for the empty line, which is why
  // the edits below can search for "two three" and "three. Four". The expected bytes still have
  // the breaks: "two, three" puts its comma before the old line end.
  const std::string bib =
      "@article{k,\n  abstract = {One two\n    three.\n\n    Four},\n  year = 1977\n}";
  const struct {
    const char* field;
    std::function<std::string(std::string)> edit;
    std::string expected;
  } cases[] = {
      {"abstract", [](std::string v) { return Sub(v, "three", "THREE"); },
       Sub(bib, "three.", "THREE.")},
      {"abstract", [](std::string v) { return Sub(v, "two three", "two, three"); },
       Sub(bib, "two\n", "two,\n")},
      {"abstract", [](std::string v) { return Sub(v, "three. Four", "three. 4"); },
       Sub(bib, "Four}", "4}")},
      {"year", [](std::string) { return "1978"; }, Sub(bib, "1977", "1978")},
      {"year", [](std::string) { return "in press"; }, Sub(bib, "1977", "{in press}")},
  };
  for (const auto& c : cases) {
    Entry entry;
    ASSERT_TRUE(ParseEntryText(bib, entry));
    const int s = SlotNamed(entry, c.field);
    // The edit works on the parsed value, not on the source bytes. For year, 1978 stays bare like
    // the number it replaces, while "in press" needs braces.
    entry.slotValue[s] = c.edit(entry.slotValue[s]);
    entry.slotEdited[s] = 1;
    std::string text;
    std::vector<ByteEdit> edits;
    ScriptedReporter reporter;
    ASSERT_TRUE(SpliceEntry(entry, "\n", reporter, text, edits));
    EXPECT_EQ(text, c.expected);
  }
}

// Without bytes of its own (built in the editor) an entry is not spliced;
// one whose header took later lines keeps them.
TEST_F(SpliceTest, AnEntryWithoutItsOwnBytesIsLeftToTheWriter) {
  // Filled in by hand and never parsed, so there is no source to splice into and SpliceEntry must
  // return false.
  Entry built;
  built.type = "article";
  built.label = "k";
  AddNote(built);
  std::string text;
  std::vector<ByteEdit> edits;
  ScriptedReporter reporter;
  EXPECT_FALSE(SpliceEntry(built, "\n", reporter, text, edits));
  for (const char* bytes : {"@article{\n  author = {Huang, Y.},\n  title = {T}\n}",
                            "@article\n\n(\n  k\n  ,\n  title = {T}\n)"}) {
    SCOPED_TRACE(bytes);
    Entry joined;
    ASSERT_TRUE(ParseEntryText(bytes, joined));
    ASSERT_TRUE(joined.sourceWhole);
    AddNote(joined);
    // text and edits are reused from the calls before, so the comparison below also requires that
    // text is replaced and not appended to.
    ASSERT_TRUE(SpliceEntry(joined, "\n", reporter, text, edits));
    const std::string old = bytes;
    // "  title = {T}" is 13 characters long, so this is the position just behind the title's
    // closing brace, where the comma and the note go in.
    const size_t title = old.find("  title = {T}") + 13;
    EXPECT_EQ(text, old.substr(0, title) + ",\n  note = {N}" + old.substr(title));
  }
}

}  // namespace
}  // namespace kiplex

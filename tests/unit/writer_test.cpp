#include "store/writer.h"

#include "fresh_globals.h"
#include "scripted_reporter.h"
#include "store_fixture.h"

namespace kiplex {
namespace {

class WriterTest : public FreshGlobalsTest {
 protected:
  Entry e;
  ScriptedReporter reporter;
  void SetUp() override {
    DeclareStandardFields();
    e.type = "article";
    e.label = "doe84";
  }
  void Set(const std::string& name, const std::string& value) {
    const int slot = e.NewSlot();
    e.slotName[slot] = name;
    e.slotValue[slot] = value;
    if (int f = FieldNumber(name)) e.slotOf[f] = slot;
  }
  std::string Write(WriteMode mode = kWriteBibTeX, FieldSelection sel = FieldSelection::All()) {
    StringSink out;
    WriterBuffers buffers;
    WriteEntry(buffers, out, e, sel, mode, chars, reporter);
    return out.text;
  }
  int32_t chars = -1;
};

TEST_F(WriterTest, ExampleEntryByteForByte) {
  Set("title", "An Example Title");
  Set("author", "Jane Q. Doe");
  EXPECT_EQ(Write(),
            "@ARTICLE{doe84,\n"
            "  author = {Jane Q. Doe},\n"
            "  title = {An Example Title}\n"
            "}\n");
  EXPECT_EQ(chars, 15 + 2 + 25 + 2 + 28 + 2 + 1 + 2);
}

TEST_F(WriterTest, DelimitersFollowTheStoredForm) {
  Params.fieldDelimiterBraces = false;
  Set("author", "Jane Q. Doe");
  Set("title", "A {\"}uote");
  Set("year", "1984");
  Set("month", "@jan");
  Set("note", "@\"A\" # {B}");
  Set("journal", "");  // an empty value is written too
  e.label = kUnNamedLabel;
  EXPECT_EQ(Write(),
            "@ARTICLE{,\n"
            "  author = \"Jane Q. Doe\",\n"
            "  title = {A {\"}uote},\n"
            "  journal = \"\",\n"
            "  year = 1984,\n"
            "  month = jan,\n"
            "  note = \"A\" # {B}\n"
            "}\n");
}

TEST_F(WriterTest, LongValuesWrapAtColumn76WithIndent) {
  std::string words;
  for (int i = 1; i <= 20; ++i)
    words += (i > 1 ? " word" : "word") + std::string(i < 10 ? "0" : "") + std::to_string(i);
  Set("title", words);
  Set("note", std::string(90, 'x') + " tail");
  Set("journal", std::string(62, 'j'));   // fits behind the name: 13 + 1 + 62 = 76
  Set("abstract", std::string(62, 'a'));  // does not: 14 + 1 + 62 = 77
  EXPECT_EQ(Write(),
            "@ARTICLE{doe84,\n"
            "  title = {word01 word02 word03 word04 word05 word06 word07 word08 word09\n"
            "          word10 word11 word12 word13 word14 word15 word16 word17 word18\n"
            "          word19 word20},\n"
            "  journal = {" +
                std::string(62, 'j') +
                "},\n"
                "  note = {\n"
                "         " +
                std::string(90, 'x') +
                "\n"
                "         tail},\n"
                "  abstract = {\n"
                "             " +
                std::string(62, 'a') +
                "}\n"
                "}\n");
}

TEST_F(WriterTest, SlotsWithoutFieldNumberAreWrittenAfterTheRest) {
  Set("title", "First");
  Set("title", "Second");  // given twice: the later one is the field's value
  Set("x-extra", "kept");
  EXPECT_EQ(Write(),
            "@ARTICLE{doe84,\n"
            "  title = {Second},\n"
            "  title = {First},\n"
            "  x-extra = {kept}\n"
            "}\n");
  FieldSelection onlyTitle;
  onlyTitle.field[FieldNumber("title")] = true;
  EXPECT_EQ(Write(kWriteBibTeX, onlyTitle), "@ARTICLE{doe84,\n  title = {Second}\n}\n");
}

// A value's kind, not its first character, tells how it is written: a
// braced value read from a file that begins with "@" keeps its braces and
// its "@"; a nameless field is written as it was read.
TEST_F(WriterTest, TheValuesKindAndANamelessField) {
  Set("note", "@jdoe on the forum");
  e.slotKind[e.slotCount] = ValueKind::kDelimited;
  Set("month", "@jan");
  e.slotKind[e.slotCount] = ValueKind::kRaw;
  Set("", "Lost value");
  EXPECT_EQ(Write(),
            "@ARTICLE{doe84,\n"
            "  month = jan,\n"
            "  note = {@jdoe on the forum},\n"
            "  = {Lost value}\n"
            "}\n");
}

// Text that is no field follows the fields behind a comma, a piece a line;
// groups it leaves open are closed at its end (a lone backslash there
// doubled), and a piece that would begin an entry, or a piece of "@type"
// alone, stays on the line before.
TEST_F(WriterTest, TextThatIsNoFieldFollowsTheFields) {
  const struct {
    std::vector<std::string> text;
    std::string written;
  } cases[] = {
      {{"% note", "more"}, "  title = {T},\n% note\nmore\n}\n"},
      {{"% see {open"}, "  title = {T},\n% see {open}\n}\n"},
      {{"\"=\\"}, "  title = {T},\n\"=\\\\\"\n}\n"},
      {{"@misc{b,"}, "  title = {T}, @misc{b,}\n}\n"},
      // "@type" alone would begin an entry with the "{" of the line after it.
      {{"@misc", "{b,"}, "  title = {T}, @misc\n{b,}\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    e = Entry{};
    e.type = "article";
    e.label = "doe84";
    Set("title", "T");
    e.extraText = c.text;
    EXPECT_EQ(Write(), "@ARTICLE{doe84,\n" + c.written);
  }
}

// No line of a written entry begins an entry of its own as reading sees
// it: a field whose name begins with "@type{" goes on the line before.
TEST_F(WriterTest, NoLineBeginsAnotherEntry) {
  Set("title", "T");
  Set("@misc{x}", "v");
  EXPECT_EQ(Write(), "@ARTICLE{doe84,\n  title = {T},   @misc{x} = {v}\n}\n");
}

TEST_F(WriterTest, ValuesLineKeepsStoredForms) {
  Set("author", "Jane Q. Doe");
  Set("year", "1984");
  Set("month", "@jan");
  FieldSelection sel;
  for (const char* f : {"author", "year", "month", "note"}) sel.field[FieldNumber(f)] = true;
  EXPECT_EQ(Write(kWriteValues, sel), "Jane Q. Doe;1984;@jan;;doe84\n");
  EXPECT_EQ(chars, 28 + 2);
}

TEST_F(WriterTest, UnbalancedValueIsShownAndRepaired) {
  Set("title", "A {B");
  EXPECT_EQ(Write(), "@ARTICLE{doe84,\n  title = {A {B}}\n}\n");
  EXPECT_EQ(reporter.unbalanced, std::vector<std::string>{"A {B"});
}

class RoundTripTest : public StoreTest {};

TEST_F(RoundTripTest, ParseWriteParseKeepsValues) {
  const std::string text =
      "@Article{rt1,\n  Title = \"A \\\"quoted\\\" {Title} over\n  two lines\",\n"
      "  author = {Doe, J. and Roe, R.},\n  month = jan # \"~1\",\n  year = 1984,\n"
      "  note = {" +
      std::string(400, 'n') + " " + std::string(30, 'm') +
      "},\n"
      "  unknown = {U}\n}\n@book{rt2, title = {B}, publisher = pub}\n\n";
  UseText(text);
  std::string rewritten;
  std::vector<Entry> first;
  while (Next() && (first.empty() || e.entryNumber > first.back().entryNumber)) {
    first.push_back(e);
    StringSink out;
    int32_t chars;
    ScriptedReporter reporter;
    WriterBuffers buffers;
    WriteEntry(buffers, out, e, FieldSelection::All(), kWriteBibTeX, chars, reporter);
    EXPECT_TRUE(reporter.unbalanced.empty());
    rewritten += out.text + "\n";
  }
  ASSERT_EQ(first.size(), 2u);
  UseText(rewritten + "\n");
  for (const Entry& before : first) {
    ASSERT_TRUE(Next());
    EXPECT_EQ(e.label, before.label);
    EXPECT_EQ(e.slotCount, before.slotCount);
    for (int s = 1; s <= before.slotCount; ++s) {
      bool found = false;
      for (int t = 1; t <= e.slotCount; ++t) {
        if (LowerName(e, t) != LowerName(before, s)) continue;
        found = true;
        EXPECT_EQ(e.slotValue[t], before.slotValue[s]) << before.slotName[s];
      }
      EXPECT_TRUE(found) << before.slotName[s];
    }
  }
}

// With the writer's layout, a value the user did not change keeps its text
// as read (line breaks, blank lines, blanks, delimiters), an empty field is
// written back, and an undeclared field keeps its name's case; only the
// changed title takes the writer's form.
TEST_F(RoundTripTest, UntouchedValuesAreWrittenAsRead) {
  const struct {
    const char* bib;
    const char* written;
  } cases[] = {
      {"@article{k,\n  title = {Old},\n  abstract = {First para.\n\n     Second   para.},\n"
       "  note = {},\n  Subtitle = {Sub}\n}\n",
       "@ARTICLE{k,\n  title = {New},\n  note = {},\n  abstract = {First para.\n\n     Second   "
       "para.},\n  Subtitle = {Sub}\n}\n"},
      {"@article{k, Title = \"Old\", month = jan # \"~1\",\n\tyear = {1977}, NOTE = \"- one\n- "
       "two\"}\n",
       "@ARTICLE{k,\n  title = {New},\n  year = {1977},\n  month = jan # \"~1\",\n"
       "  note = \"- one\n- two\"\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bib);
    UseText(std::string(c.bib) + "\n");
    ASSERT_TRUE(Next());
    const int slot = e.slotOf[FieldNumber("title")];
    ASSERT_GT(slot, 0);
    e.slotValue[slot] = "New";
    e.slotEdited[slot] = 1;
    StringSink out;
    int32_t chars;
    ScriptedReporter reporter;
    WriterBuffers buffers;
    WriteEntry(buffers, out, e, FieldSelection::All(), kWriteBibTeX, chars, reporter);
    EXPECT_EQ(out.text, c.written);
  }
}

// A value that BibTeX reads otherwise than this program (an escaped brace
// or double quote it counts) is not written as read: behind it the entry's
// own "}" would close or join the value for BibTeX, and the fields after it
// would be lost. It takes the writer's form, repaired and shown; a value
// both read alike keeps its text. (In the first case this program's entry
// ends at "bner}", so "year" stands outside it.)
TEST_F(RoundTripTest, ValuesBibtexReadsOtherwiseTakeTheWritersForm) {
  const struct {
    const char* value;  // as it stands in the file
    const char* written;
    bool shown;  // as unbalanced
  } cases[] = {
      {"{Hen zHi\\{\"u}bner}", "author = {Hen zHi\"u}bner\n}\n", true},   // \{ unpaired
      {"{a\\}b}", "author = {ab},\n  year = 1996\n}\n", true},            // \} stray
      {"\"a\\\"b\"", "author = {a\\\"b},\n  year = 1996\n}\n", false},    // \" outside braces
      {"{ab\\{}", "author = {ab\\{\\}},\n  year = 1996\n}\n", true},      // \{ at the end
      {"{a {b\\{} c}", "author = {a {b} c},\n  year = 1996\n}\n", true},  // nested
      {"\"a\\{b\"", "author = {a\\{b\\}},\n  year = 1996\n}\n", true},    // quoted, with \{
      {"x # {a\\{b}", "author = x # {ab},\n  year = 1996\n}\n", true},    // raw
      {"{a \\{b\\}\n   c}", "author = {a \\{b\\}\n   c},\n  year = 1996\n}\n",
       false},  // alike: as read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    UseText(std::string("@article{k,\n  author = ") + c.value + ",\n  year = 1996\n}\n\n");
    ASSERT_TRUE(Next());
    StringSink out;
    int32_t chars;
    ScriptedReporter reporter;
    WriterBuffers buffers;
    WriteEntry(buffers, out, e, FieldSelection::All(), kWriteBibTeX, chars, reporter);
    EXPECT_EQ(out.text, std::string("@ARTICLE{k,\n  ") + c.written);
    EXPECT_EQ(!reporter.unbalanced.empty(), c.shown);
  }
}

// An untouched value that is unbalanced (a brace ends its quoted group) is
// not copied as read, where it could read otherwise: it gets the check and
// the repair.
TEST_F(RoundTripTest, AnUnbalancedValueIsNotCopiedAsRead) {
  UseText("@misc{k,\n  title = \"{H}\nb} c)\n\n");
  ASSERT_TRUE(Next());
  StringSink out;
  int32_t chars;
  ScriptedReporter reporter;
  WriterBuffers buffers;
  WriteEntry(buffers, out, e, FieldSelection::All(), kWriteBibTeX, chars, reporter);
  EXPECT_EQ(reporter.unbalanced.size(), 1u) << out.text;
}

}  // namespace
}  // namespace kiplex

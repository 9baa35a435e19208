#include "lists/listed_entry.h"
#include "store/entry_extent.h"
#include "store_fixture.h"

namespace kiplex {
namespace {

struct ValueCase {
  const char* what;
  std::string body;  // the entry's lines after its header
  const char* field;
  std::string stored;  // the value as the entry must hold it
};

class ParserTest : public StoreTest {};

TEST_F(ParserTest, StoredFormsOfValues) {
  const std::string longWord(600, 'x');
  // A value that is a single braced, quoted or all-digit piece is stored without its delimiters.
  // Anything else, such as a macro name or pieces joined by "#", is stored as written behind an
  // "@", which keeps the two kinds apart: 1993 stays "1993", but 1993a becomes "@1993a". A line
  // break and the blanks and tabs around it become one space.
  const ValueCase cases[] = {
      {"braced with a braced part", "  title = {A {B} C},\n}", "title", "A {B} C"},
      {"double quoted", "  author = \"Smith, J.\",\n}", "author", "Smith, J."},
      {"bare number", "  year = 1993,\n}", "year", "1993"},
      {"bare macro", "  month = jan,\n}", "month", "@jan"},
      {"quoted then macro", "  title = \"A\" # {B},\n}", "title", "@\"A\" # {B}"},
      {"braced then macro", "  note = {A} # b,\n}", "note", "@{A} # b"},
      {"macro then braced", "  note = pre # {B},\n}", "note", "@pre # {B}"},
      {"number and word", "  year = 1993a,\n}", "year", "@1993a"},
      {"three lines joined", "  title = {One\n   two\t\n\tthree},\n}", "title", "One two three"},
      {"quoted over lines", "  title = \"One\n two\",\n}", "title", "One two"},
      {"last field, brace on its line", "  title = {T},\n  year = 1993}", "year", "1993"},
      {"last field, brace on the next line", "  title = {T},\n  year = {1993}\n}", "year", "1993"},
      {"value on the next line", "  title =\n  {Next line},\n}", "title", "Next line"},
      {"escapes kept as written", "  title = {A \\{ B \\} C \\\" D \\% E \\\\},\n}", "title",
       "A \\{ B \\} C \\\" D \\% E \\\\"},
      {"comma inside braces", "  title = {a, b, c},\n}", "title", "a, b, c"},
      {"empty braces", "  note = {},\n  title = {T}\n}", "note", ""},
      {"name in capitals", "  TITLE = {Caps},\n}", "title", "Caps"},
      {"600-character line", "  title = {" + longWord + "},\n}", "title", longWord},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The body brings the entry's own closing brace. With another entry behind it, the value has
    // to end at its delimiter and not merely at the end of the text.
    UseText("@article{key,\n" + c.body + "\n@misc{after, note = {x}}\n\n");
    ASSERT_TRUE(Next());
    EXPECT_EQ(e.label, "key");
    EXPECT_EQ(e.Value(FieldNumber(c.field)), c.stored);
  }
}

TEST_F(ParserTest, HeaderGivesTypeAndLabel) {
  // The type is turned to lower case while the label keeps its case. Blanks inside a label are
  // dropped, so " doe 84 " gives "doe84"; a parenthesis may open the entry in place of a brace;
  // and an empty label is replaced by a fixed name.
  struct {
    const char* header;
    const char* type;
    const char* label;
  } cases[] = {
      {"@Article{ doe 84 , title = {T}}", "article", "doe84"},
      {"  @ BOOK (Knuth:TAOCP, title = {T})", "book", "Knuth:TAOCP"},
      {"@misc{, title = {T}}", "misc", "{UnNamed}"},
      {"@misc{justakey}", "misc", "justakey"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    UseText(std::string(c.header) + "\n\n");
    ASSERT_TRUE(Next());
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.label, c.label);
  }
}

// A header that takes later lines (its key's rest, or its opening delimiter
// after "@type" alone, over blank lines) reads its fields within its bytes,
// which it keeps whole with the lines it took.
TEST_F(ParserTest, AHeaderJoinedToLaterLinesKeepsItsBytesWhole) {
  const struct {
    const char* text;
    const char* label;
  } cases[] = {
      {"@article{\n  author = {Huang, Y. and Mucke, L.},\n  title = {T}\n}", "{UnNamed}"},
      {"@article{\n\n  k1 ,\n  title = {T}\n}", "k1"},
      {"@article\n{k2, title = {T}}", "k2"},
      {"  @Article \r\n\r\n  (\r\n  k3\r\n  , title = \"T\")", "k3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    UseText(std::string(c.text) + "\n@misc{next, title = {N}}\n");
    ASSERT_TRUE(Next());
    EXPECT_EQ(e.type, "article");
    EXPECT_EQ(e.label, c.label);
    EXPECT_EQ(e.Value(FieldNumber("title")), "T");
    EXPECT_TRUE(e.sourceWhole);
    const std::string text = c.text;
    EXPECT_EQ(e.source, text.substr(text.find('@')));
    ASSERT_TRUE(Next());
    EXPECT_EQ(e.label, "next");
  }
  // A body that begins on the header's own line and goes on in the line it
  // took does not stand in one piece in the bytes: the entry is not whole.
  UseText("@article{title\n  = {T}}\n");
  ASSERT_TRUE(Next());
  EXPECT_EQ(e.label, kUnNamedLabel);
  EXPECT_EQ(e.Value(FieldNumber("title")), "T");
  EXPECT_FALSE(e.sourceWhole);
}

TEST_F(ParserTest, LongValuesAreKeptWhole) {
  std::string v3000, v20000;
  // The numbered words differ from each other, so a piece lost, doubled or moved on the way shows
  // up in the comparison. The last blank is removed so that the expected value ends in a word.
  for (int i = 0; v3000.size() < 3000; ++i) v3000 += "word" + std::to_string(i) + " ";
  v3000.pop_back();
  for (int i = 0; v20000.size() < 20000; ++i) v20000 += "w" + std::to_string(i) + " ";
  v20000.pop_back();
  // The 20,000-character value is spread over lines of 100 characters.
  std::string spread;
  // Cuts at the first blank at or after 100 characters and leaves that blank to begin the next
  // line. If it is at 103, the line holds characters 0 to 102, i is set to 3, and the loop's step
  // makes it 103. The newline and the blank must then be read back as one space. When no blank is
  // left, end is the size and the loop stops.
  for (size_t i = 0; i < v20000.size(); i += 100) {
    size_t end = v20000.find(' ', i + 100);
    if (end == std::string::npos) end = v20000.size();
    spread += v20000.substr(i, end - i) + "\n";
    i = end - 100;
  }
  UseText("@article{big,\n  title = {" + v3000 + "},\n  abstract = {" + spread + "},\n  note = {" +
          v3000 + "}\n}\n\n");
  ASSERT_TRUE(Next());
  EXPECT_EQ(e.Value(FieldNumber("title")), v3000);
  EXPECT_EQ(e.Value(FieldNumber("abstract")), v20000);
  EXPECT_EQ(e.Value(FieldNumber("note")), v3000);
  // Besides being whole, the value has to be marked as a long one.
  EXPECT_TRUE(e.IsLong(FieldNumber("abstract")));
}

TEST_F(ParserTest, CrLfAndLoneCrFilesReadLikeLf) {
  const std::string lf =
      "@article{a,\n  title = {One\n two},\n  year = 1990\n}\n@book{b,\n"
      "  title = \"B\"\n}\n\n";
  for (const std::string end : {"\r\n", "\r"}) {
    SCOPED_TRACE(end.size());
    std::string other;
    for (char c : lf) other += c == '\n' ? end : std::string(1, c);
    UseText(other);
    ASSERT_TRUE(Next());
    EXPECT_EQ(e.Value(FieldNumber("title")), "One two");
    EXPECT_EQ(e.Value(FieldNumber("year")), "1990");
    ASSERT_TRUE(Next());
    EXPECT_EQ(e.label, "b");
    EXPECT_EQ(e.Value(FieldNumber("title")), "B");
    EXPECT_EQ(store.reader.LineEnd(), end);
  }
}

TEST_F(ParserTest, TwoEntriesOnOneLine) {
  UseText("@article{one, title = {First}} @book{two, title = {Second}}\n\n");
  ASSERT_TRUE(Next());
  EXPECT_EQ(e.label, "one");
  EXPECT_EQ(store.remainder, "@book{two, title = {Second}}");
  ASSERT_TRUE(Next());
  EXPECT_EQ(e.label, "two");
  EXPECT_EQ(e.entryNumber, 2);
  EXPECT_EQ(e.headerLine, 1);
  EXPECT_EQ(e.Value(FieldNumber("title")), "Second");
}

// An undeclared field is the entry's own: its slot keeps its name, it has
// no field number, and the field table stays as declared.
TEST_F(ParserTest, UndeclaredFieldStaysInItsSlotAndTheTableIsUnchanged) {
  UseText("@article{a,\n  Weird = {W},\n  title = {T}\n}\n@article{b,\n  title = {U}\n}\n\n");
  const int declared = Fields.count;
  ASSERT_TRUE(Next());
  EXPECT_EQ(Fields.count, declared);
  EXPECT_EQ(FieldNumber("weird"), 0);
  ASSERT_EQ(e.slotCount, 2);
  EXPECT_EQ(e.slotName[1], "Weird");  // as written
  EXPECT_EQ(e.slotValue[1], "W");
  EXPECT_EQ(e.slotOf[FieldNumber("title")], 2);
  ASSERT_TRUE(Next());
  EXPECT_EQ(Fields.count, declared);
}

TEST_F(ParserTest, UndeclaredTypesAreSkippedAndNotCounted) {
  UseText(
      "@string{jan = \"January\"}\n@comment{x}\n@article{a, title = {T}}\n"
      "@preamble{\"p\"}\n@book{b, title = {U}}\n\n");
  ASSERT_TRUE(Next());
  EXPECT_EQ(e.label, "a");
  // The header line counts the lines of the skipped @string and @comment, while the entry number
  // further down counts just the declared types.
  EXPECT_EQ(e.headerLine, 3);
  ASSERT_TRUE(Next());
  EXPECT_EQ(e.label, "b");
  EXPECT_EQ(e.entryNumber, 2);
  ASSERT_TRUE(Next());
  EXPECT_EQ(e.label, "a");  // wrapped around
}

// An entry whose header stands on the file's last line is an entry like
// any other, with or without the line's end.
TEST_F(ParserTest, HeaderOnTheVeryLastLineIsFound) {
  // With the empty ending the second header's line is closed by the end of the text alone.
  for (const char* end : {"", "\n"}) {
    UseText(std::string("@article{a, title = {T}}\n@book{b, title = {U}}") + end);
    ASSERT_TRUE(Next());
    EXPECT_EQ(e.label, "a");
    ASSERT_TRUE(Next());
    EXPECT_EQ(e.label, "b");
    EXPECT_EQ(e.entryNumber, 2);
    EXPECT_EQ(e.Value(FieldNumber("title")), "U");
  }
}

// An entry that begins behind another's end is counted whether the entry
// before it was read with its fields (stepping with Next) or passed over
// (going to a number), also where lines of that entry begin with "@".
TEST_F(ParserTest, AnEntryBehindAnothersEndIsFoundOnEveryPath) {
  for (const char* text : {"@misc{\n@}@misc{b, title={B}}\n", "@misc{\n@\n}@misc{b, title={B}}\n",
                           "@misc{a,\n@note x\n} @misc{b, title={B}}\n"}) {
    SCOPED_TRACE(text);
    UseText(text);
    // The first Next reads the first entry with its fields, so the second one continues from the
    // text left behind its closing brace.
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Next());
    EXPECT_EQ(e.label, "b");
    // Installing the text again starts from the beginning, so that GotoNumber has to pass over the
    // first entry instead of continuing from where Next stopped.
    UseText(text);
    ASSERT_TRUE(GotoNumber(2));
    EXPECT_EQ(e.label, "b");
    EXPECT_EQ(e.entryNumber, 2);
  }
}

// An entry whose opening delimiter stands on a later line than its "@type"
// (blank lines between, as BibTeX reads them) is found by Next, by going to
// its number and by the scan alike; "@type" followed by other text is none.
TEST_F(ParserTest, AnEntryWhoseDelimiterStandsOnALaterLineIsFoundOnEveryPath) {
  const struct {
    const char* text;
    std::vector<std::string> labels;
  } cases[] = {
      {"@misc\n{a, title={A}}\n@misc{b,}\n", {"a", "b"}},
      {"@misc{a,} @book \n\n\t\n (b, title={B})\n", {"a", "b"}},
      {"@misc\n% c\n{x,}\n@book\n@misc\n{a,}\n", {"a"}},
      {"@misc{a, title={open\n@book\n(b,)\n@misc\n", {"a", "b"}},
      {"@misc\n(\n  a\n  ,\n title = {A})@book\n{b,}", {"a", "b"}},
      {"@misc{a,} @misc{b,} @book\n{c,}", {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> scanned;
    EntryScan scan([&scanned](const EntrySpan& span) { scanned.push_back(span.key.label); });
    scan.Feed(c.text);
    scan.End();
    EXPECT_EQ(scanned, c.labels);
    UseText(c.text);
    std::vector<std::string> read;
    while (Next() && e.entryNumber > static_cast<int32_t>(read.size())) read.push_back(e.label);
    EXPECT_EQ(read, c.labels);
    for (size_t n = c.labels.size(); n >= 1; --n) {
      UseText(c.text);
      ASSERT_TRUE(GotoNumber(static_cast<int32_t>(n)));
      EXPECT_EQ(e.label, c.labels[n - 1]);
      // A list's return to the entry starts at its header line and "@".
      const ListedEntry place = PlaceOf(store, e);
      UseText(c.text);
      JumpToListed(store, e, place, p);
      EXPECT_EQ(e.label, c.labels[n - 1]);
      EXPECT_EQ(e.entryNumber, static_cast<int32_t>(n));
    }
  }
}

TEST_F(ParserTest, TextAfterTheLastFieldOnTheLastLineIsRead) {
  // There is no line end behind the last brace, so both fields must come from a line that the end
  // of the text closes.
  UseText("@article{a,\n  title = {T}, year = 1999}");
  ASSERT_TRUE(Next());
  EXPECT_EQ(e.Value(FieldNumber("title")), "T");
  EXPECT_EQ(e.Value(FieldNumber("year")), "1999");
}

TEST_F(ParserTest, EveryFieldIsKeptPastAFullTable) {
  DeclareFields({"title"}, {"article"});
  std::string body;
  for (int i = 1; i <= 50; ++i)
    body += "  f" + std::to_string(i) + " = {v" + std::to_string(i) + "},\n";
  UseText("@article{many,\n" + body + "  title = {T}\n}\n\n");
  ASSERT_TRUE(Next());
  EXPECT_EQ(e.slotCount, 51);
  EXPECT_EQ(Fields.count, 1);
  EXPECT_EQ(e.slotName[50], "f50");
  EXPECT_EQ(e.slotValue[50], "v50");
  EXPECT_EQ(e.Value(1), "T");
}

TEST_F(ParserTest, DelimitersFoundWhereverTheyFallInALongValue) {
  // Text inside braces is passed over in steps of several characters; a
  // delimiter or escape at any place must still be seen.
  const std::string after(20, 'c');
  for (size_t at = 0; at <= 40; ++at) {
    SCOPED_TRACE(at);
    const std::string before(at, 'a');
    const std::string nested = before + "{b}" + after;
    // The value ends in an escaped backslash, so the brace right after it is a real delimiter.
    // Taking the second backslash for the start of an escape would run past the end of the field.
    const std::string escaped = before + "\\}" + after + "\\\\";
    UseText("@article{k,\n  title = {" + nested + "}, year = 1999,\n  note = {" + escaped +
            "}, year = 1999,\n  journal = \"" + before + "{\"}" + after + "\", year = 1999}\n\n");
    ASSERT_TRUE(Next());
    EXPECT_EQ(e.Value(FieldNumber("title")), nested);
    EXPECT_EQ(e.Value(FieldNumber("note")), escaped);
    EXPECT_EQ(e.Value(FieldNumber("journal")), before + "{\"}" + after);
    // The year is repeated behind each long value, and each repeat takes a slot of its own. A
    // delimiter that is missed would swallow the year after it, and one seen too early would spoil
    // the value, so the count and slots 2, 4 and 6 reveal both. In the journal, the quote inside
    // braces must not end the quoted value.
    ASSERT_EQ(e.slotCount, 6);
    for (int slot : {2, 4, 6}) EXPECT_EQ(e.slotValue[slot], "1999");
  }
}

// What a parse leaves behind, for comparing a read for some fields with a
// full read.
struct ParseOutcome {
  std::vector<std::string> names, values;
  // The remainder, the line that comes next and the line count together fix the place where a
  // parse stopped.
  std::string type, label, remainder, nextLine;
  int32_t lineCount = 0;
  int fieldCount = 0;
  bool operator==(const ParseOutcome& o) const {
    return names == o.names && values == o.values && type == o.type && label == o.label &&
           remainder == o.remainder && nextLine == o.nextLine && lineCount == o.lineCount &&
           fieldCount == o.fieldCount;
  }
};

TEST_F(ParserTest, ReadingForSomeFieldsEndsWhereAFullReadEnds) {
  // A line of one megabyte inside a value that is passed over when note is not kept.
  const std::string huge(1024 * 1024, 'h');
  // The texts vary how a value ends or goes on: escaped braces, a brace at the start of a line,
  // another entry behind the end, a value never closed, braces within quotes, blank lines, CR LF
  // line ends, pieces joined over lines, and a comma that comes a line late.
  const std::string texts[] = {
      "@article{k,\n  note = {first\n\tsecond \\} still {inner\n} end}, title = {T\\\"}\n}\n",
      "@article{k,\n  note = {a\n b}} @book{next, title = {N}}\n",
      "@article{k,\n  note = {never closed\n  more\n",
      "@article{k,\n  note = \"q {x\n y} z\",\n  title = {T}}\n",
      "@article{k,\n  note = {start\n" + huge + "\n end},\n  title = {T}\n}\n",
      "@article{k,\n  note = {a\n\n   \n\t b}, title = {T}}\n",
      "@article{k,\r\n  note = {a\r\n b \\\" c\r\n},\r\n  title = {T}\r\n}\r\n",
      "@article{k,\n  note = {a\n \\\\} title = {T}}\n",
      "@article{k,\n  note = pre #\n  {bar}, weird = {w\n x},\n  title = {T}}\n",
      "@article{k\n, note = {a\n b}\n}\n",
  };
  // Delimiters and escapes at every place of a line that is passed over.
  std::vector<std::string> shifted;
  for (size_t at = 0; at <= 24; ++at) {
    const std::string before(at, 'a');
    shifted.push_back("@article{k,\n  note = {x\n" + before + "\\}" + std::string(20, 'c') +
                      "},   year = 1999,            title = {T}}\n");
    shifted.push_back("@article{k,\n  note = \"x\n" + before +
                      "\",   year = 1999,            title = {T}}\n");
  }
  // Values of fields outside `kept` are not compared.
  auto parse = [&](const std::string& text, const FieldSet& kept, bool full) {
    // The entry added behind the text gives the reader more to return, so a parse that stops too
    // early or too late differs in the line that follows or in the count.
    UseText(text + "@misc{after, note = {x}}\n\n");
    std::string header;
    EXPECT_TRUE(FindNextHeader(store, header, e));
    // Both ways start from the same header, and e must have been through FindNextHeader first.
    if (full) ParseEntry(store, e, header, true);
    else ParseEntryKeeping(store, e, header, kept);
    ParseOutcome out;
    for (int s = 1; s <= e.slotCount; ++s) {
      out.names.push_back(e.slotName[s]);
      bool keptSlot = false;
      // A slot counts as kept when a field number in the set leads to it. For the others an empty
      // string is recorded in both reads, so names and their order are still compared while the
      // values are not.
      for (int f = 1; f <= kMaxFields; ++f) keptSlot |= kept.test(f) && e.slotOf[f] == s;
      out.values.push_back(keptSlot ? e.slotValue[s] : "");
    }
    out.type = e.type;
    out.label = e.label;
    out.remainder = store.remainder;
    // Taken before NextLine below, since reading one more line could move the count.
    out.lineCount = store.reader.LineCount();
    out.fieldCount = Fields.count;
    std::string_view next;
    // The text is copied out of the view, so the outcome no longer depends on the reader when the
    // next text is installed.
    if (store.reader.NextLine(next)) out.nextLine.assign(next);
    return out;
  };
  FieldSet none, notes, titles;
  notes.set(FieldNumber("note"));
  titles.set(FieldNumber("title"));
  // Adds the 10 texts above to the 50 shifted ones, and each of the 60 is then compared for three
  // sets of fields.
  shifted.insert(shifted.end(), std::begin(texts), std::end(texts));
  for (const std::string& text : shifted) {
    // The trace shows just the start, because one of the texts is over a megabyte long.
    SCOPED_TRACE(text.substr(0, 60));
    for (const FieldSet& kept : {none, notes, titles})
      EXPECT_TRUE(parse(text, kept, false) == parse(text, kept, true))
          << "kept " << kept.to_string();
  }
}

}  // namespace
}  // namespace kiplex

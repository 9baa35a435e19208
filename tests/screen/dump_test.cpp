// The Dump command through the whole program: current, all, ranges and order
// files; the formats and sort mode; the lines before the first entry copied
// once; the Append/Overwrite question; and a dump that fails leaving the old
// dump file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "../unit/faulty_filesystem.h"
#include "session.h"

namespace kiplex {
namespace {

// Five entries behind a comment and a string definition.
const char kBib[] =
    "% my references\n"
    "@string{tcs = {Theor. Comp. Sci.}}\n"
    "\n"
    "@article{Doe84, author = {Jane Doe}, title = {First}, journal = tcs, year = 1984}\n"
    "@book{knuth68, author = {Donald Knuth}, title = {The Art}, year = 1968}\n"
    "@book{lamport86, author = {Leslie Lamport}, title = {LaTeX}, year = 1986}\n"
    "@misc{roe90, author = {R. Roe}, title = {Notes}, year = 1990}\n"
    "@misc{zed99, author = {Z. Zed}, title = {Last}, year = 1999}\n\n";

const char kPreamble[] = "% my references\n@string{tcs = {Theor. Comp. Sci.}}\n\n";

// An entry as a whole-entry dump writes it: as it stands in the file (the
// shipped configuration keeps each entry's layout).
std::string Whole(const std::string& key) {
  const std::string bib = kBib;
  const size_t at = bib.find("{" + key + ",");
  const size_t start = bib.rfind('@', at);
  return bib.substr(start, bib.find('\n', at) + 1 - start);
}

SessionOptions OnBib(const std::string& bib = kBib) { return OnFile(bib, {"/d", "out.bib"}); }

// The dump menu, one of its items by hot key.
void Dump(ScreenSession& s, const std::string& item) { s.Type("D" + item); }
// The format menu's item by hot key (the dump menu stays open; Quit closes it).
void Format(ScreenSession& s, const std::string& key) { s.Type("DF" + key + "Q"); }
void SortMode(ScreenSession& s, bool sort) { s.Type(std::string("DN") + (sort ? "S" : "N") + "Q"); }

void DumpAll(ScreenSession& s) {
  Dump(s, "A");
  ASSERT_TRUE(OnScreen(s, " Dump all entries to DumpFile ? ")) << s.Screen();
  s.Type("Y");
}

// Acknowledges the closing message " Dumped N entries to ... " (" Dumped 1
// entry to ... ").
void ExpectDumped(ScreenSession& s, int n) {
  EXPECT_TRUE(OnScreen(s, " Dumped " + std::to_string(n) + (n == 1 ? " entry to " : " entries to ")))
      << s.Screen();
  s.Type("<enter>");
}

TEST(Dump, RangesDumpTheMatchNumbersAskedForAndAReversedRangeNothing) {
  struct Case {
    std::string from, to;
    std::vector<std::string> keys;  // empty: no dump at all
  } cases[] = {
      {"5", "3", {}},
      {"3", "", {"lamport86", "roe90", "zed99"}},
      {"", "2", {"Doe84", "knuth68"}},
      {"2", "2", {"knuth68"}},
      // Every digit a 32-bit count needs is taken, and more than the
      // largest count stands for it.
      {"0000000004", "99999999999", {"roe90", "zed99"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " to " + c.to);
    ScreenSession s(OnBib());
    s.Type("NN");
    Dump(s, "R");
    ASSERT_TRUE(OnScreen(s, " From: ")) << s.Screen();
    s.Type(c.from + "<enter>");
    ASSERT_TRUE(OnScreen(s, " To: ")) << s.Screen();
    s.Type(c.to + "<enter>");
    if (c.keys.empty()) {
      EXPECT_FALSE(OnScreen(s, "Dumped")) << s.Screen();
      EXPECT_FALSE(s.FileExists("out.bib"));
    } else {
      ExpectDumped(s, static_cast<int>(c.keys.size()));
      std::string want = kPreamble;
      for (const std::string& key : c.keys) want += Whole(key);
      EXPECT_EQ(s.ReadFile("out.bib"), want);
    }
    EXPECT_EQ(TopLine(s), "▲ knuth68 2 ▲");  // the entry of before the command
  }
}

TEST(Dump, TheLinesBeforeTheFirstEntryGoOnlyIntoAnEmptyDumpFile) {
  const std::vector<std::string> all = {"Doe84", "knuth68", "lamport86", "roe90", "zed99"};
  {
    ScreenSession s(OnBib());
    s.Type("N");
    Dump(s, "D");
    EXPECT_TRUE(OnScreen(s, " Dumped entry Doe84 to ")) << s.Screen();
    s.Type("<enter>");
    EXPECT_EQ(s.ReadFile("out.bib"), Whole("Doe84"));  // a single entry has no preamble
    s.Type("N");
    DumpAll(s);  // appended without a question: the file is open for this run
    ExpectDumped(s, 5);
    std::string want = Whole("Doe84");
    for (const std::string& key : all) want += Whole(key);
    EXPECT_EQ(s.ReadFile("out.bib"), want);
  }
  ScreenSession s(OnBib());
  DumpAll(s);
  ExpectDumped(s, 5);
  DumpAll(s);
  ExpectDumped(s, 5);
  // The first dump, into the empty file, carries the text behind the last
  // entry (an empty line) too.
  std::string want = kPreamble;
  for (int i = 0; i < 2; ++i) {
    for (const std::string& key : all) want += Whole(key);
    if (i == 0) want += "\n";
  }
  EXPECT_EQ(s.ReadFile("out.bib"), want);
}

// Dump All into an empty dump file: every item of the file outside the
// entries goes along in its place, between entries and behind the last;
// the message counts plainly.
TEST(Dump, AllCarriesTheItemsBetweenAndBehindTheEntries) {
  const std::string bib =
      "% head\n@misc{a, title={A}} @webpage{w1, url={u1}}\n"
      "@comment{c\n  two lines}\n@misc{b, title={B}}\n\n@webpage{w2,\n  url={u2}\n}\n% tail";
  ScreenSession s(OnBib(bib));
  DumpAll(s);
  ExpectDumped(s, 2);
  EXPECT_EQ(s.ReadFile("out.bib"),
            "% head\n@misc{a, title={A}}\n @webpage{w1, url={u1}}\n"
            "@comment{c\n  two lines}\n@misc{b, title={B}}\n\n@webpage{w2,\n  url={u2}\n}\n"
            "% tail\n");
}

// Entries whose bytes are not whole as read (an entry left open, a key
// with a blank, one behind another on its line) are written anew; the
// others as they stand (a key on the next line too, the header takes that
// line's bytes), whatever their line ends. The
// entry current before the dump is shown whole after it.
TEST(Dump, AllCopiesWholeEntriesAndWritesTheOthersAnew) {
  const std::string bib =
      "% head\r\n@article{first, author = {Jane Doe},\r\n  title = {One}}\r\n"
      "@book{cont\r\n  , title = {Two}}\n@misc{open, title = {Three}\n"
      "@misc{a b, note = {Four}} @misc{behind, note={Five}} tail\n"
      "\t @Misc ( tabbed ,\tnote = \"Six\" )\n@misc{last, note = {x\\}y}}\n";
  ScreenSession s(OnBib(bib));
  s.Type("N");
  DumpAll(s);
  ExpectDumped(s, 7);
  EXPECT_EQ(s.ReadFile("out.bib"),
            "% head\n@article{first, author = {Jane Doe},\n  title = {One}}\n"
            "@book{cont\n  , title = {Two}}\n@MISC{open,\n  title = {Three}\n}\n"
            "@MISC{ab,\n  note = {Four}\n}\n@misc{behind, note={Five}}\n tail\n\t \n"
            "@Misc ( tabbed ,\tnote = \"Six\" )\n@misc{last, note = {x\\}y}}\n");
  EXPECT_TRUE(OnScreen(s, "Jane Doe")) << s.Screen();
}

// Entries of many lines are copied as they stand, however their bodies
// go on: a blank line, text behind the close, an "@" that begins no entry,
// a backslash at a line's end; the entry after them is found in its place.
TEST(Dump, AllCopiesEntriesOfManyLinesAsTheyStand) {
  const struct {
    std::string name, bib, want;
    int entries;
  } cases[] = {
      {"a blank line and text behind the close",
       "@misc{m,\n  note = {a\n\n  b}}  % after\n@misc{z,\n  note={Z}\n}\n",
       "@misc{m,\n  note = {a\n\n  b}}\n  % after\n@misc{z,\n  note={Z}\n}\n", 2},
      {"an @ in a field", "@misc{e,\n  author = {x@y.org},\n  title = {T}\n}\n@misc{z, note={Z}}\n",
       "@misc{e,\n  author = {x@y.org},\n  title = {T}\n}\n@misc{z, note={Z}}\n", 2},
      {"a type alone in the body", "@misc{t,\n  note = {x\n  @book\n  y}\n}\n",
       "@misc{t,\n  note = {x\n  @book\n  y}\n}\n", 1},
      {"a backslash at a line's end", "@misc{s,\n  note = {a\\\n}}\n}\n",
       "@misc{s,\n  note = {a\\\n}}\n}\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenSession s(OnBib(c.bib));
    DumpAll(s);
    ExpectDumped(s, c.entries);
    EXPECT_EQ(s.ReadFile("out.bib"), c.want);
  }
}

TEST(Dump, LabelsOnlyWritesOneLabelALineAndTheOrderFileAsksFirst) {
  ScreenSession s(OnBib());
  Format(s, "O");
  DumpAll(s);
  ExpectDumped(s, 5);
  EXPECT_EQ(s.ReadFile("out.bib"), "Doe84\nknuth68\nlamport86\nroe90\nzed99\n");
  Dump(s, "O");
  EXPECT_TRUE(OnScreen(s, " Dump format is set to labels only. ")) << s.Screen();
  s.Type("A");  // Abort
  EXPECT_FALSE(OnScreen(s, "Order File")) << s.Screen();
}

TEST(Dump, SortModeWritesTheChosenValuesAndTheLabelOnOneLine) {
  ScreenSession s(OnBib());
  s.Type("NNN");
  Format(s, "K");  // entry_name+author+year+title
  SortMode(s, true);
  Dump(s, "D");
  s.Type("<enter>");
  EXPECT_EQ(s.ReadFile("out.bib"), "Leslie Lamport;LaTeX;1986;lamport86\n");
  // Sort mode switched: the next dump asks again whether to append.
  SortMode(s, false);
  Dump(s, "D");
  EXPECT_TRUE(OnScreen(s, "already exists")) << s.Screen();
  s.Type("A");
  s.Type("<enter>");
  EXPECT_EQ(
      s.ReadFile("out.bib"),
      "Leslie Lamport;LaTeX;1986;lamport86\n"
      "@BOOK{lamport86,\n  author = {Leslie Lamport},\n  title = {LaTeX},\n  year = 1986\n}\n");
  SortMode(s, true);
  Dump(s, "D");
  ASSERT_TRUE(OnScreen(s, "already exists")) << s.Screen();
  s.Type("O");
  s.Type("<enter>");
  EXPECT_EQ(s.ReadFile("out.bib"), "Leslie Lamport;LaTeX;1986;lamport86\n");
}

TEST(Dump, AnOrderFileDumpsTheEntriesItNamesInItsOrder) {
  // Plain labels in any case, sort-mode lines, a blank line and an unknown label.
  SessionOptions options = OnBib();
  options.files["order.txt"] =
      "ZED99\n"
      "The Art;Donald Knuth;knuth68\n"
      "\n"
      "nobody\n"
      "First;doe84\n";
  ScreenSession s(options);
  s.Type("NNN");
  Dump(s, "O");
  ASSERT_TRUE(OnScreen(s, " Order File ")) << s.Screen();
  s.Type("order.txt<enter>");
  ExpectDumped(s, 3);
  EXPECT_EQ(s.ReadFile("out.bib"), kPreamble + Whole("zed99") + Whole("knuth68") + Whole("Doe84"));
  EXPECT_EQ(TopLine(s), "▲ lamport86 3 ▲");
}

// 3000 entries k0..k2999, and an order file naming every tenth of them
// from the last back to the first: the order that costs a search from the
// current entry a lap of the file for each line.
SessionOptions ManyInReverse() {
  std::string bib, order;
  for (int i = 0; i < 3000; ++i) bib += "@misc{k" + std::to_string(i) + ", title = {T}}\n";
  for (int i = 2999; i >= 0; i -= 10) order += "k" + std::to_string(i) + "\n";
  SessionOptions o = OnBib(bib);
  o.files["order.txt"] = order;
  return o;
}

std::string WrittenKeys(const std::string& dumped) {
  std::string keys;
  for (size_t at = dumped.find("@misc{"); at != std::string::npos;
       at = dumped.find("@misc{", at + 1))
    keys += dumped.substr(at + 6, dumped.find(',', at) - at - 6) + " ";
  return keys;
}

TEST(Dump, AnOrderFileDumpReadsTheBibliographyOnce) {
  ScreenSession s(ManyInReverse());
  const int64_t size = static_cast<int64_t>(s.ReadFile("refs.bib").size());
  const int64_t before = s.ProgramStore().reader.AllBytesRead();
  Dump(s, "O");
  s.Type("order.txt<enter>");
  ExpectDumped(s, 300);
  // A few readings of the file (the pass that finds the places, the way
  // back to where the command started), not a lap of it for each line.
  EXPECT_LT(s.ProgramStore().reader.AllBytesRead() - before, 8 * size);
  std::string expected;
  for (int i = 2999; i >= 0; i -= 10) expected += "k" + std::to_string(i) + " ";
  EXPECT_EQ(WrittenKeys(s.ReadFile("out.bib")), expected);
}

// A dump that takes longer than half a second shows how far it is, and
// then Esc stops it: the entries written so far are in the dump file whole,
// and stopped before the first one the old dump file stays as it was. A
// quicker dump takes no key while it works.
TEST(Dump, ALongOrderFileDumpCanBeStoppedWithEsc) {
  const struct {
    int tick;  // the milliseconds that pass at every look at the clock
    const char* when;
  } cases[] = {{2, "while writing"}, {20, "while finding the entries"}, {0, "never"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    SessionOptions o = ManyInReverse();
    o.files["out.bib"] = "old\n";
    ScreenSession s(o);
    s.Clock().SetTick(c.tick);
    Dump(s, "O");
    s.Type("order.txt<enter>");
    ASSERT_TRUE(OnScreen(s, "already exists")) << s.Screen();
    s.Terminal().PushKeys("O\x1b");  // Overwrite, and Esc typed right behind it
    s.Type("<wait:0>");
    s.Clock().SetTick(0);
    const std::string dumped = s.ReadFile("out.bib");
    const std::string keys = WrittenKeys(dumped);
    const size_t written = std::count(keys.begin(), keys.end(), ' ');
    if (c.tick == 0) {
      EXPECT_EQ(written, 300u);
    } else if (c.tick == 20) {
      EXPECT_EQ(dumped, "old\n");
    } else {
      EXPECT_GT(written, 0u);
      EXPECT_LT(written, 300u);
      EXPECT_TRUE(OnScreen(s, " Dumped " + std::to_string(written) + " entries to ")) << s.Screen();
      std::string expected;
      for (size_t i = 0; i < written; ++i) expected += "k" + std::to_string(2999 - 10 * i) + " ";
      EXPECT_EQ(keys, expected);
      EXPECT_EQ(dumped.substr(dumped.size() - 3), "}}\n");  // the last entry whole
    }
  }
}

TEST(Dump, AnOrderFileMayBeNeitherTheDumpFileNorTheBibliography) {
  struct Case {
    std::string name, error;
  } cases[] = {
      {"out.bib", " Order file and dump file are the same! "},
      {"refs.bib", " Order file and Bib file are the same! "},
      {"missing.txt", " Can't read file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options = OnBib();
    options.files["out.bib"] = "old\n";
    ScreenSession s(options);
    Dump(s, "O");
    s.Type(c.name + "<enter>");
    EXPECT_TRUE(OnScreen(s, c.error)) << s.Screen();
    s.Type("<enter>");
    EXPECT_TRUE(OnScreen(s, " Order File ")) << s.Screen();  // asked again
    s.Type("<enter>");
    EXPECT_EQ(s.ReadFile("out.bib"), "old\n");
  }
}

TEST(Dump, DumpCurrentWithoutAnEntryIsRefused) {
  ScreenSession s(OnBib());
  Dump(s, "D");
  EXPECT_TRUE(OnScreen(s, " Current entry is empty! ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_FALSE(s.FileExists("out.bib"));
}

TEST(Dump, WithoutADumpFileNameTheNameIsAskedForAndTheBibliographyRefused) {
  ScreenSession s(OnFile(kBib));
  s.Type("N");
  Dump(s, "D");
  ASSERT_TRUE(OnScreen(s, " Dump File: ")) << s.Screen();
  s.Type("refs<enter>");
  EXPECT_TRUE(OnScreen(s, " BIB file and dump file are the same! ")) << s.Screen();
  s.Type("<enter>");
  ASSERT_TRUE(OnScreen(s, " Dump File: ")) << s.Screen();
  s.Type("mine<enter>");
  s.Type("<enter>");
  EXPECT_EQ(s.ReadFile("mine.bib"), Whole("Doe84"));
  EXPECT_EQ(s.ReadFile("refs.bib"), kBib);
}

TEST(Dump, ValuesOfAnyLengthAreWrittenWhole) {
  std::string words;
  for (int i = 0; i < 900; ++i) words += " w" + std::to_string(i);
  ScreenSession s(OnBib("@misc{long, abstract = {" + words.substr(1) + "}}\n\n"));
  s.Type("N");
  Dump(s, "D");
  s.Type("<enter>");
  std::string dumped = s.ReadFile("out.bib"), flat;
  ASSERT_GT(dumped.size(), words.size());
  for (size_t i = 0; i < dumped.size(); ++i) {
    if (dumped[i] == '\n') {
      while (i + 1 < dumped.size() && dumped[i + 1] == ' ') ++i;
      flat += ' ';
    } else {
      flat += dumped[i];
    }
  }
  EXPECT_NE(flat.find("abstract = {" + words.substr(1) + "}"), std::string::npos) << dumped;
}

// A dump that cannot be written says so and leaves the dump file as it was,
// whether it was to replace the file or to be appended to it.
TEST(Dump, AFailedWriteLeavesTheOldDumpFileWhole) {
  for (const char* answer : {"O", "A"}) {
    SCOPED_TRACE(answer);
    SessionOptions options = OnBib();
    options.files["out.bib"] = "old dump\n";
    ScreenSession s(options);
    Dump(s, "A");
    s.Type("Y");
    ASSERT_TRUE(OnScreen(s, "already exists")) << s.Screen();
    host::InjectFault(host::FaultOp::kWrite, 1, ENOSPC);
    s.Type(answer);
    EXPECT_TRUE(OnScreen(s, "No space left on device")) << s.Screen();
    host::ClearFaults();
    s.Type("<enter>");
    EXPECT_FALSE(OnScreen(s, "Dumped"));
    EXPECT_EQ(s.ReadFile("out.bib"), "old dump\n");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(s.Dir()))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), 2u) << "a temporary file was left";
    // The next dump asks again and can be written.
    DumpAll(s);
    ASSERT_TRUE(OnScreen(s, "already exists")) << s.Screen();
    s.Type("O");
    ExpectDumped(s, 5);
    EXPECT_EQ(s.ReadFile("out.bib").substr(0, sizeof kPreamble - 1), kPreamble);
  }
}

TEST(Dump, TooLittleFreeSpaceStopsTheDumpAndKeepsTheOldFile) {
  SessionOptions options = OnBib();
  options.files["out.bib"] = "old dump\n";
  ScreenSession s(options);
  s.Type("N");
  host::InjectFreeSpace(1000);
  Dump(s, "D");
  s.Type("O");
  EXPECT_TRUE(OnScreen(s, " Insufficient free disk space! ")) << s.Screen();
  s.Type("<enter>");
  DumpAll(s);
  s.Type("O");
  EXPECT_TRUE(OnScreen(s, " Insufficient disk space! ")) << s.Screen();
  host::ClearFaults();
  s.Type("<enter>");
  ExpectDumped(s, 0);
  EXPECT_EQ(s.ReadFile("out.bib"), "old dump\n");
}

// Appending to a file whose last line has no line end starts the dump on a
// line of its own, so that the entry's header is not glued to that line.
TEST(Dump, AnAppendedDumpStartsOnALineOfItsOwn) {
  SessionOptions options = OnBib();
  options.files["out.bib"] = "% old dump, no line end";
  ScreenSession s(options);
  s.Type("N");
  Dump(s, "D");
  ASSERT_TRUE(OnScreen(s, "already exists")) << s.Screen();
  s.Type("A");
  EXPECT_TRUE(OnScreen(s, " Dumped entry Doe84 to ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(s.ReadFile("out.bib"), "% old dump, no line end\n" + Whole("Doe84"));
}

// The lines copied before the first entry take disk space too: with room
// for them but not for the margin after them, no entry is written.
TEST(Dump, TheCopiedLinesBeforeTheFirstEntryCountAgainstTheFreeSpace) {
  std::string comments;
  while (comments.size() < 6000) comments += "% a long header comment of the bibliography file\n";
  ScreenSession s(OnBib(comments + kBib));
  host::InjectFreeSpace(8000);
  DumpAll(s);
  EXPECT_TRUE(OnScreen(s, " Insufficient disk space! ")) << s.Screen();
  host::ClearFaults();
  s.Type("<enter>");
  ExpectDumped(s, 0);
}

// A whole-entry dump copies the entry as it stands: header, name case,
// delimiters, empty fields, blank lines and comments inside it.
TEST(Dump, AWholeEntryIsCopiedAsItStands) {
  const std::string entry =
      "@Article(odd,\n  Title = \"A\" # {B},\n\n  note = {},\n  % inside\n  abstract = {One\n\n  "
      "Two}\n)";
  ScreenSession s(OnBib(entry + "\n\n"));
  s.Type("N");
  Dump(s, "D");
  s.Type("<enter>");
  EXPECT_EQ(s.ReadFile("out.bib"), entry + "\n");
}

}  // namespace
}  // namespace kiplex

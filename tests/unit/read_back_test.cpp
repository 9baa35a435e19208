// The proof of a rebuild by reading back only the stretch around the
// change: the places where a scan can begin afresh, the hash of the parts
// of the aux text, and, on many files of awkward layouts, the same outcome
// for every change as the proof that scans both files whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "rebuild_fixture.h"
#include "store/entry_extent.h"
#include "store/insertion.h"
#include "store/stream_hash.h"
#include "store/sync_place.h"

namespace kiplex {
namespace {

// The real file system without its syncs: what is proved here is what the
// files hold, not that they reached the disk.
class NoSyncFileSystem : public host::PassThroughFileSystem {
 public:
  int Sync(int) override { return 0; }
  int SyncDirectory(const std::string&) override { return 0; }
};

TEST(StreamHashTest, SameBytesInAnyPiecesAndOnlyThem) {
  std::string text;
  for (int i = 0; text.size() < 1000; ++i) text += "line " + std::to_string(i * 7919) + "\n";
  StreamHash whole;
  whole.Add(text);
  for (size_t piece : {1, 3, 8, 31, 32, 33, 100, 999}) {
    StreamHash parts;
    for (size_t at = 0; at < text.size(); at += piece) parts.Add(text.substr(at, piece));
    EXPECT_EQ(parts.Value(), whole.Value()) << piece;
  }
  // One byte changed anywhere, one byte more or less, or two swapped.
  for (size_t at : {size_t{0}, size_t{17}, size_t{32}, text.size() - 1}) {
    std::string changed = text;
    changed[at] ^= 1;
    StreamHash other;
    other.Add(changed);
    EXPECT_NE(other.Value(), whole.Value()) << at;
  }
  StreamHash shorter, longer, swapped;
  shorter.Add(text.substr(0, text.size() - 1));
  longer.Add(text + '\0');
  std::string s = text;
  std::swap(s[0], s[8]);
  swapped.Add(s);
  EXPECT_NE(shorter.Value(), whole.Value());
  EXPECT_NE(longer.Value(), whole.Value());
  EXPECT_NE(swapped.Value(), whole.Value());
  EXPECT_NE(StreamHash().Value(), longer.Value());
}

class SyncPlaceTest : public FreshGlobalsTest, protected RebuildFiles {
 protected:
  void SetUp() override { SetUpFiles(); }
  void TearDown() override { TearDownFiles(); }
};

// The last line before the given one that begins an entry, wherever the
// one before stands; the file's start when none does.
// Where the line after the one at `from` begins: behind its LF, CR LF or
// lone CR.
size_t NextLineStart(const std::string& text, size_t from) {
  const size_t end = text.find_first_of("\r\n", from);
  return end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
}

TEST_F(SyncPlaceTest, TheLastLineBeforeThatBeginsAnEntry) {
  const std::string filler(70000, 'x');  // longer than the window read at once
  struct Case {
    const char* name;
    std::string text;
    int32_t line;   // the line searched from
    int32_t found;  // the line found (1: the file's start)
  };
  const std::vector<Case> cases = {
      {"the line right before", "@misc{a,\n@misc{b,\n@misc{c,\n", 3, 2},
      {"over text and blank lines", "@misc{a,\n  t={x}}\n\n% c\n@misc{b,\n", 5, 1},
      {"indented, behind lines that begin with other text",
       "x\n  @book(a, t={x})\n} @misc{x,\n@ misc\n@foo{x,\n\n@misc{b,\n", 7, 2},
      {"CR LF line ends", "x\r\n@misc{a,\r\n\r\n@misc{b,\r\n", 4, 2},
      {"lone CR line ends", "x\r@misc{a,\r\r@misc{b,\r", 4, 2},
      {"a lone CR in an LF file", "x\n@misc{a,\n% c\r@misc{c,\n@misc{b,\n", 5, 4},
      {"only the file's start", "% a\n% b\n@misc{b,\n", 3, 1},
      {"across a long line", "x\n@misc{a,\n" + filler + "\n" + filler + "\n@misc{b,\n", 5, 2},
      {"a header whose delimiter stands far in", "x\n@misc" + filler + "{a,\n@misc{b,\n", 3, 1},
      {"@type alone, its delimiter after a blank line",
       "x\n@misc\n\n{a, t={x}}\ny\n@misc{b,\n", 6, 2},
      {"@type alone whose delimiter is on the line searched from: a change may take it",
       "x\n@misc{a,}\n@misc\n\n{b,\n", 5, 2},
      {"@type alone followed by other text", "x\n@misc{a,}\n@misc\n% c\n{b,\n@misc{c,\n", 6, 2},
      {"@type alone followed by blanks longer than what is read of a line",
       "x\n@misc{a,}\n@misc\n" + std::string(600, ' ') + "{\n@misc{c,\n", 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseText(c.text);
    int64_t lineStart = 0;
    for (int32_t n = 1; n < c.line; ++n) lineStart = NextLineStart(c.text, lineStart);
    const SyncPlace place = SyncPlaceBefore(bib, lineStart, c.line);
    EXPECT_EQ(place.line, c.found);
    int64_t expected = 0;
    for (int32_t n = 1; n < c.found; ++n) expected = NextLineStart(c.text, expected);
    EXPECT_EQ(place.offset, expected);
  }
}

// Many small files of the layouts real files have, each changed at its
// first, its last and other entries in every way: the stretch proof saves exactly when the
// whole-file proof does, with the same file afterwards and the same entry current.
class StretchProof : public FreshGlobalsTest, protected RebuildFiles {
 protected:
  AnsweringReporter reporter;
  NoSyncFileSystem noSync;

  void SetUp() override {
    SetUpFiles();
    host::SetFileSystem(&noSync);
  }
  void TearDown() override {
    host::SetFileSystem(nullptr);
    SetWholeFileScans(false);
    TearDownFiles();
  }

  // A file of random pieces: entries closed, left open, several on a line,
  // indented, in parentheses, with quotes, text and blank lines between.
  static std::string RandomFile(std::mt19937& random) {
    const char* pieces[] = {
        "@misc{KEY, title={T}}\n",
        "@article{KEY,\n  title = {X},\n}\n",
        "@misc{KEY,\n  title = {never closed\n",
        "\n",
        "% comment\n",
        "@misc{KEY, a={1}} @book{KEY, b={2}}\n",
        "  @book(KEY, title = {P (q)})\n",
        "@misc{KEY, title = \"Q {x}\"}\n",
        "text @misc{KEY, a={b}} more\n",
        "@misc{KEY,\n  abstract = {one\n} @misc{KEY, t={u}}\n",
        "@misc{KEY,\n  note = {a \\} b}\n}\n",
        "@unknown{KEY, a={b}}\n",
        "@misc{\n  KEY,\n  title = {the key on the next line}}\n",
        "} @misc{KEY, t={v}}\n",
        "@misc\n{KEY, t={w}}\n",
        "  @book \n\n  (KEY,\n  t = {x})\n",
        "@misc\n(\n  KEY\n  ,\n  t = {y})\n",
        "@misc{KEY, a={b}} @book\n{KEY, c={d}}\n",
        "@misc\n",
        "@book\n% no entry\n{KEY, t={z}}\n",
    };
    const int count = 1 + static_cast<int>(random() % 30);
    std::string text = random() % 8 == 0 ? "\xEF\xBB\xBF" : "";
    int key = 0;
    for (int i = 0; i < count; ++i) {
      std::string piece = pieces[random() % (sizeof pieces / sizeof *pieces)];
      for (size_t at; (at = piece.find("KEY")) != std::string::npos;)
        piece.replace(at, 3, "e" + std::to_string(++key));
      text += piece;
    }
    if (random() % 4 == 0 && !text.empty()) text.pop_back();  // no end on the last line
    const int ends = static_cast<int>(random() % 6);
    if (ends <= 1) {  // CR LF or lone CR line ends
      std::string other;
      for (char c : text)
        other += c == '\n' ? std::string(ends == 0 ? "\r\n" : "\r") : std::string(1, c);
      text = other;
    }
    return text;
  }

  // What one change did: whether it saved, the file afterwards, the entry
  // current and the boxes shown.
  struct Result {
    SaveOutcome outcome;
    std::string file, label;
    int32_t number, line;
    std::vector<std::string> boxes;
    bool operator==(const Result& o) const {
      return outcome == o.outcome && file == o.file && label == o.label && number == o.number &&
             line == o.line && boxes == o.boxes;
    }
  };

  // Change `how` ('R' by a new entry, 'S' by itself, 'D', 'I', 'A' as Add
  // puts an entry on line `number`, 'E' as Add appends one behind the last
  // line) at entry `number` of `text`.
  Result Change(const std::string& text, char how, int32_t number) {
    UseText(text);
    store.files.backupDone = true;
    reporter.shown.clear();
    SaveOutcome outcome = SaveOutcome::kKept;
    if (how == 'A' || how == 'E') {
      std::unique_ptr<EntryOutput> out = how == 'A'
                                             ? InsertEntries(store, number, 0, false, p, reporter)
                                             : AppendEntries(store, reporter);
      if (out->Open() && out->Write(fresh)) outcome = out->Finish();
    } else if (GotoNumber(number)) {
      Entry entry = how == 'S' ? e : fresh;
      entry.entryNumber = e.entryNumber;
      entry.matchNumber = e.matchNumber;
      entry.headerLine = e.headerLine;
      entry.headerAt = e.headerAt;
      const RewriteMode mode = how == 'D'   ? RewriteMode::kDelete
                               : how == 'I' ? RewriteMode::kInsert
                                            : RewriteMode::kReplace;
      const std::string oldName = how == 'D' || how == 'I' ? "" : e.label;
      if (how == 'D') entry = e;
      outcome = RewriteEntry(store, entry.headerLine, entry, mode, p, oldName, reporter);
      e = entry;
    }
    store.reader.Close();
    return {outcome, OnDisk(), e.label, e.entryNumber, e.headerLine, reporter.shown};
  }
};

TEST_F(StretchProof, DecidesAsTheWholeFileProofOnEveryLayout) {
  std::mt19937 random(20261225);
  int saved = 0, refused = 0;
  for (int file = 0; file < 150; ++file) {
    const std::string text = RandomFile(random);
    int entries = 0;
    EntryScan scan([&entries](const EntrySpan&) { ++entries; });
    scan.Feed(text);
    scan.End();
    int lines = 1;
    for (size_t k = 0; k < text.size(); ++k)
      lines += text[k] == '\n' || (text[k] == '\r' && text.compare(k, 2, "\r\n") != 0);
    for (char how : {'R', 'S', 'D', 'I', 'A', 'E'}) {
      // The first place, the last and two between.
      const int32_t last = how == 'A' ? lines + 1 : how == 'E' ? 1 : entries;
      if (last == 0) continue;
      std::vector<int32_t> numbers = {1, last, 1 + static_cast<int32_t>(random() % last),
                                      1 + static_cast<int32_t>(random() % last)};
      std::sort(numbers.begin(), numbers.end());
      numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
      for (int32_t number : numbers) {
        SCOPED_TRACE(std::string(1, how) + " at " + std::to_string(number) + " of:\n" + text);
        SetWholeFileScans(true);
        const Result whole = Change(text, how, number);
        SetWholeFileScans(false);
        const Result stretch = Change(text, how, number);
        EXPECT_TRUE(stretch == whole) << "stretch:\n" << stretch.file << "\nwhole:\n" << whole.file;
        (whole.outcome == SaveOutcome::kSaved ? saved : refused)++;
      }
    }
  }
  // Both kinds of outcome were met, many times.
  EXPECT_GT(saved, 1000);
  EXPECT_GT(refused, 30);
}

// Cutting an entry behind one left open would let that one run on over
// the text behind the cut one: the new file would not read as the old one
// without the entry, and the save is refused, as far as the change lies
// from the file's start.
TEST_F(StretchProof, ACutThatWouldLetAnOpenEntryRunOnIsRefused) {
  std::string head;
  for (int i = 0; i < 50; ++i) head += "@misc{h" + std::to_string(i) + ", title={H}}\n";
  const std::string text =
      head + "@misc{a, title={A}\n\n@misc{b, title={B}}\n% note\n@misc{c, title={C}}\n";
  const Result cut = Change(text, 'D', 52);
  EXPECT_EQ(cut.outcome, SaveOutcome::kKept);
  EXPECT_EQ(cut.file, text);
  ASSERT_EQ(cut.boxes.size(), 1u);
  EXPECT_NE(cut.boxes[0].find("did not read back"), std::string::npos);
  EXPECT_NE(cut.boxes[0].find("the entry \"b\" is kept in the clipboard"), std::string::npos)
      << cut.boxes[0];
}

// An entry whose opening delimiter stands lines after its "@type" is
// replaced, saved as it is, edited, cut and pasted before, and has entries
// added before, after and at the end: each change takes the entry's own
// bytes and nothing else (with keeplayout its own layout stays), and the
// file reads back as it must.
TEST_F(StretchProof, AnEntryOpenedOnALaterLineChangesAloneOnEveryWritePath) {
  const std::string a = "@misc{a, title={A}}\n", b = "@book\n\n(b,\n  title = {B})\n",
                    c = "@misc{c, title={C}}\n", added = "@MISC{new,\n  title = {Fresh}\n}\n";
  const std::string text = a + b + c;
  const struct {
    char how;
    int32_t number;
    bool keepLayout;
    std::string file;
  } cases[] = {
      {'R', 2, true, a + added + c},
      {'S', 2, true, text},
      {'S', 2, false, a + "@BOOK{b,\n  title = {B}\n}\n" + c},
      {'D', 2, true, a + c},
      {'I', 2, true, a + added + b + c},
      {'A', 2, true, a + added + b + c},
      {'A', 6, true, a + b + added + c},
      {'E', 1, true, text + added},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(1, k.how) + " at " + std::to_string(k.number));
    Params.keepLayout = k.keepLayout;
    const Result r = Change(text, k.how, k.number);
    EXPECT_EQ(r.outcome, SaveOutcome::kSaved);
    EXPECT_EQ(r.file, k.file);
    EXPECT_TRUE(r.boxes.empty());
  }
  // Behind an entry left open, which it ends: each is saved by itself (the
  // one left open written anew, closed) and either is cut alone.
  const std::string open = "@misc{f, title = {open\n", closed = "@MISC{f,\n  title = {open}\n}\n";
  for (const auto& k : {std::make_pair('S', 1), std::make_pair('S', 2), std::make_pair('D', 1),
                        std::make_pair('D', 2)}) {
    SCOPED_TRACE(std::string(1, k.first) + " at " + std::to_string(k.second) +
                 " behind one left open");
    const Result r = Change(open + b + c, k.first, k.second);
    EXPECT_EQ(r.outcome, SaveOutcome::kSaved);
    const std::string file = k.first == 'D' ? (k.second == 1 ? b + c : open + c)
                             : k.second == 1    ? closed + b + c
                                                : open + b + c;
    EXPECT_EQ(r.file, file);
  }
  // An edit of one value with keeplayout splices it into the entry's bytes.
  Params.keepLayout = true;
  UseText(text);
  store.files.backupDone = true;
  ASSERT_TRUE(GotoNumber(2));
  ASSERT_EQ(e.label, "b");
  Entry entry = e;
  const int slot = SlotNamed(entry, "title");
  entry.slotValue[slot] = "Bee";
  entry.slotEdited[slot] = 1;
  EXPECT_EQ(RewriteEntry(store, entry.headerLine, entry, RewriteMode::kReplace, p, "b", reporter),
            SaveOutcome::kSaved);
  store.reader.Close();
  EXPECT_EQ(OnDisk(), a + "@book\n\n(b,\n  title = {Bee})\n" + c);
}

}  // namespace
}  // namespace kiplex

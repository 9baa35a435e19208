// The entry index through the moves that use it: a file whose layouts test
// where reading resumes (entries behind others on one line, a key on the
// line after its header, text between entries, a header on the last line),
// read by a store with its index and by one without, which must end on the
// same entries with the same counters and fields; the index's size; and
// its dropping when the file changes on disk.
#include "store/entry_index.h"

#include <unistd.h>

#include <random>

#include "bib/find_text.h"
#include "store/store.h"
#include "store/wide_vectors.h"
#include "store_fixture.h"

namespace kiplex {
namespace {

// 200 entries in layouts that differ every few entries.
std::string Layouts() {
  std::string text = "Some text before the first entry.\n\n";
  for (int i = 1; i <= 200; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 7) {
      case 0:
        text += "@misc{e" + n + ", title = {T" + n + "}} @book{f" + n + ", title = {B}}\n";
        break;
      case 1:
        text += "@article{\n  e" + n + ",\n  author = {A" + n + "},\n  year = 19" + n + "\n}\n";
        break;
      case 2:
        text += "  @book{e" + n + ",\n  note = {an @ inside},\n  title = {T" + n + "}\n}\n";
        break;
      case 3:
        text += "@string{x" + n + " = {not an entry}}\n@misc{e" + n + ", title = {T" + n + "}}\n";
        break;
      case 4: text += "@misc{e" + n + ",\ttitle = {Tab" + n + "}}\n\n% a comment\n"; break;
      default:
        text += "@misc{e" + n + ",\n  author = {An" + n + "}, title = {T" + n + "}}\n";
        break;
    }
  }
  return text + "@misc{last, title = {on the last line}}";
}

class EntryIndexTest : public StoreTest {
 protected:
  Store plain;  // the same file read without the index
  Entry pe;

  void SetUp() override {
    StoreTest::SetUp();
    plain.index.enabled = false;
  }
  void TearDown() override {
    plain.reader.Close();
    StoreTest::TearDown();
  }
  void UseBoth(const std::string& text) {
    UseText(text);
    plain.files = store.files;
    pe = Entry{};
    Rewind(plain, pe);
  }
  void GotoBoth(int32_t n) {
    bool ok = true;
    GotoEntry(store, e, n, true, "", p, ok);
    bool pok = true;
    GotoEntry(plain, pe, n, true, "", p, pok);
    EXPECT_EQ(ok, pok);
  }
  void ExpectSame(const std::string& what) {
    ASSERT_EQ(e.label, pe.label) << what;
    ASSERT_EQ(e.matchNumber, pe.matchNumber) << what;
    ASSERT_EQ(e.entryNumber, pe.entryNumber) << what;
    ASSERT_EQ(e.headerLine, pe.headerLine) << what;
    ASSERT_EQ(e.headerAt, pe.headerAt) << what;
    ASSERT_EQ(e.slotCount, pe.slotCount) << what;
    for (int s = 1; s <= e.slotCount; ++s) ASSERT_EQ(e.slotValue[s], pe.slotValue[s]) << what;
  }
  int32_t Last() {
    Rewind(plain, pe);
    int32_t last = 0;
    for (bool ok = true; ok;) {
      GotoEntry(plain, pe, pe.matchNumber + 1, false, "", p, ok);
      if (pe.matchNumber <= last) break;
      last = pe.matchNumber;
    }
    return last;
  }
};

// Find and the pattern pass read with the index pass over entries by their
// bytes (with the 32-byte searches where the processor has them, and with
// the 16-byte ones); without it every entry is parsed. Both must reach the
// same entries in the same order, on every layout, with LF and CR LF ends.
TEST_F(EntryIndexTest, FindAndThePatternPassByBytesReachWhatParsingEveryEntryReaches) {
  std::string text = Layouts();
  for (int i = 1; i <= 40; ++i) {
    const std::string n = std::to_string(i);
    const std::string pad(i * 3 % 41, 'x');
    // Every third with its "{" on the line after "@article".
    text += std::string(i % 3 == 0 ? "\n@article\n  {u" : "\n@article{u") + n +
            ",\n  note = {" + pad + "},\n  author = {" +
            (i % 4 == 0   ? "G{\\'o}mez"
             : i % 4 == 1 ? "G\xc3\xb3mez"
             : i % 4 == 2 ? "M{\\\"u}ller, Hans"
                          : "Stra\\ss e") +
            "},\n  title = {Pad " + pad + " the end}}";
  }
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& file : {text, crlf}) {
    for (bool wide : {true, false}) {
      WideVectorsAllowed() = wide;
      UseBoth(file);
      SCOPED_TRACE(std::string(wide ? "wide" : "narrow") + (&file == &crlf ? ", CR LF" : ""));
      for (const char* find : {"t1", "tab1", "an @ inside", "an5", "gomez", "muller, hans",
                               "strasse", "not an entry", "the end", "e7", "zzqq"}) {
        p = Pattern{};
        GotoBoth(1);
        for (int k = 0; k < 80; ++k) {
          const FindOutcome a = FindEntry(store, e, p, FindText(find, store.macros), false);
          const FindOutcome b = FindEntry(plain, pe, p, FindText(find, plain.macros), false);
          ASSERT_EQ(a, b) << find << " #" << k;
          ExpectSame(std::string("find ") + find);
          if (a != FindOutcome::kFound) break;
        }
      }
      for (const char* term : {"t1", "gómez", "tab", "pad x"}) {
        SetPattern(FieldNumber("title"), term);
        if (std::string(term) == "gómez") SetPattern(FieldNumber("author"), term);
        Rewind(store, e);
        Rewind(plain, pe);
        for (int32_t n = 1; n < 400; ++n) {
          GotoBoth(n);
          ExpectSame(std::string("pattern ") + term);
          if (e.matchNumber != n) break;
        }
      }
    }
  }
  WideVectorsAllowed() = true;
}

TEST_F(EntryIndexTest, RandomGotosEndWhereReadingFromTheStartEnds) {
  UseBoth(Layouts());
  const int32_t last = Last();
  ASSERT_GT(last, 200);
  std::mt19937 random(7);
  for (bool patternOn : {false, true}) {
    if (patternOn) SetPattern(FieldNumber("title"), "t1");
    for (int i = 0; i < 300; ++i) {
      const int32_t n = std::uniform_int_distribution<int32_t>(1, last + 3)(random);
      GotoBoth(n);
      ExpectSame("goto " + std::to_string(n));
      if (i % 5 == 0) {  // Back from there
        GotoBoth(e.matchNumber - 1);
        ExpectSame("back from " + std::to_string(n));
      }
    }
  }
  EXPECT_GT(store.index.Size(), 5u);
  EXPECT_GT(store.index.CountedSize(), 5u);  // the pattern's counts too
}

TEST_F(EntryIndexTest, RestorePositionAndAWalkBackAgree) {
  UseBoth(Layouts());
  const int32_t last = Last();
  GotoBoth(last);
  for (int32_t n = last - 1; n >= 1; n -= 3) {
    GotoBoth(n);
    ExpectSame("walk back to " + std::to_string(n));
  }
  GotoBoth(last);
  const int32_t match = 77, entry = 77;
  RestorePosition(store, e, p, match, entry);
  RestorePosition(plain, pe, p, match, entry);
  ExpectSame("restore");
}

TEST_F(EntryIndexTest, AFewBytesPerEntry) {
  std::string text;
  for (int i = 1; i <= 5000; ++i) text += "@misc{k" + std::to_string(i) + ", title = {T}}\n";
  UseText(text);
  ASSERT_TRUE(GotoNumber(5000));
  EXPECT_LE(store.index.Size(), 5000u / EntryIndex::kSpacing + 1);
  EXPECT_GE(store.index.Size(), 5000u / EntryIndex::kSpacing - 1);
}

// Another program rewrites the file: the index goes, and Back reads the
// file as it is now.
TEST_F(EntryIndexTest, AChangedFileDropsTheIndex) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "@misc{k" + std::to_string(i) + ", title = {T}}\n";
  UseBoth(text);
  GotoBoth(100);
  const size_t before = store.index.Size();
  ASSERT_GT(before, 0u);
  std::string changed;
  for (int i = 1; i <= 100; ++i)
    changed += "@misc{n" + std::to_string(i) + ", title = {Changed}}\n";
  usleep(10000);  // a later modification time even on coarse clocks
  WriteFile("test.bib", changed);
  GotoBoth(50);
  // The old checkpoints are gone: what the index holds now was taken while
  // the changed file was read up to entry 50.
  EXPECT_LT(store.index.Size(), before);
  ExpectSame("after the change");
}

TEST(EntryIndexSwitch, KiplexNoIndexTurnsItOff) {
  setenv("KIPLEX_NO_INDEX", "1", 1);
  EXPECT_FALSE(EntryIndex().enabled);
  setenv("KIPLEX_NO_INDEX", "0", 1);
  EXPECT_TRUE(EntryIndex().enabled);
  unsetenv("KIPLEX_NO_INDEX");
  EXPECT_TRUE(EntryIndex().enabled);
}

}  // namespace
}  // namespace kiplex

// The rebuild of a file around one changed entry: what is written where,
// the backup, the aux places, the proof by reading back, and what is left
// on disk when a write, a rename or the backup fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "rebuild_fixture.h"
#include "store/backup.h"

namespace kiplex {
namespace {

namespace fs = std::filesystem;
using testing_files::ReadFile;
using testing_files::WriteFile;

class Rebuild : public RebuildTest {
 protected:
  // The entry `with` in place of the current one, as Replace hands it over.
  bool ReplaceCurrent(const Entry& with) {
    Entry entry = with;
    entry.entryNumber = e.entryNumber;
    entry.matchNumber = e.matchNumber;
    entry.headerLine = e.headerLine;
    entry.headerAt = e.headerAt;
    const std::string oldName = e.label;
    const bool saved = Rewrite(entry.headerLine, entry, 'R', oldName);
    e = entry;
    return saved;
  }
  bool Change(char mode) {
    if (mode == 'D') return Rewrite(e.headerLine, e, 'D', "");
    if (mode == 'R') return ReplaceCurrent(fresh);
    Entry entry = fresh;
    entry.entryNumber = e.entryNumber;
    entry.matchNumber = e.matchNumber;
    entry.headerLine = e.headerLine;
    entry.headerAt = e.headerAt;
    const bool saved = Rewrite(entry.headerLine, entry, 'I', "");
    e = entry;
    return saved;
  }
  std::string Big(size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
      text += "@misc{e" + std::to_string(i) + ",\n  title = {Entry number " + std::to_string(i) +
              " with a title long enough to fill the file quickly}\n}\n\n";
    return text;
  }
};

// Every layout of entries that other tools write, each with Cut, Paste and
// Replace: the entry is every byte from its "@" to its closing delimiter,
// and nothing outside it changes. An entry that stood on lines of its own
// takes them when it goes; a pasted one goes on lines of its own in front
// of the current entry; "<W>" is the entry written.
TEST_F(Rebuild, EveryLayoutLosesOrGainsExactlyTheEntry) {
  struct Layout {
    const char* name;
    std::string input;
    int32_t number;  // the entry changed
    std::string cut, paste, replace;
    std::string lineEnd = "\n";
  };
  const std::string longLine = "% " + std::string(10000, 'x');
  const std::string z = "@misc{z, title={Z}}\n";
  const std::vector<Layout> layouts = {
      {"a trailing comma after the last field",
       "@article{t1,\n  title = {X1},\n}\n\n@article{t2,\n  title = {X2}\n}\n", 1,
       "\n@article{t2,\n  title = {X2}\n}\n",
       "<W>\n@article{t1,\n  title = {X1},\n}\n\n@article{t2,\n  title = {X2}\n}\n",
       "<W>\n\n@article{t2,\n  title = {X2}\n}\n"},
      {"an entry without fields", "@misc{nf,\n}\n" + z, 1, z, "<W>\n@misc{nf,\n}\n" + z,
       "<W>\n" + z},
      {"a comment line between the fields",
       "@article{a1,\n  author = {Alpha},\n% note\n  title = {Title A},\n  year = 2001\n}\n\n" + z,
       1, "\n" + z,
       "<W>\n@article{a1,\n  author = {Alpha},\n% note\n  title = {Title A},\n  year = "
       "2001\n}\n\n" +
           z,
       "<W>\n\n" + z},
      {"text behind the closing brace that holds a header",
       "@book{a,\n  author = {A}\n} % was @article{b, title = {B}}\n\n", 1,
       " % was @article{b, title = {B}}\n\n",
       "<W>\n@book{a,\n  author = {A}\n} % was @article{b, title = {B}}\n\n",
       "<W> % was @article{b, title = {B}}\n\n"},
      {"values that begin with @",
       "@misc{at1,\n  note = {@jdoe on the forum},\n  year = {@2021}\n}\n" + z, 1, z,
       "<W>\n@misc{at1,\n  note = {@jdoe on the forum},\n  year = {@2021}\n}\n" + z, "<W>\n" + z},
      {"a nameless field and a field given twice",
       "@misc{n1,\n  = {Lost value},\n  title = {First},\n  title = {Second}\n}\n" + z, 1, z,
       "<W>\n@misc{n1,\n  = {Lost value},\n  title = {First},\n  title = {Second}\n}\n" + z,
       "<W>\n" + z},
      {"a one-line entry on the last line, without a line end",
       "@misc{a, title={A}}\n@article{y, title={Y}}", 2, "@misc{a, title={A}}\n",
       "@misc{a, title={A}}\n<W>\n@article{y, title={Y}}", "@misc{a, title={A}}\n<W>"},
      {"a one-line entry on the last line", "@article{y, title={Y}}\n", 1, "",
       "<W>\n@article{y, title={Y}}\n", "<W>\n"},
      {"a header without a key before its first field",
       "@article{\n  author = {Huang, Y. and Mucke, L.},\n  title = {T}\n}\n" + z, 1, z,
       "<W>\n@article{\n  author = {Huang, Y. and Mucke, L.},\n  title = {T}\n}\n" + z,
       "<W>\n" + z},
      {"two entries on a line, the second", "@misc{two1, note={a}} @misc{two2, note={b}}\n\n", 2,
       "@misc{two1, note={a}} \n\n", "@misc{two1, note={a}} \n<W>\n@misc{two2, note={b}}\n\n",
       "@misc{two1, note={a}} <W>\n\n"},
      {"two entries on a line, the first", "@misc{two1, note={a}} @misc{two2, note={b}}\n\n", 1,
       " @misc{two2, note={b}}\n\n", "<W>\n@misc{two1, note={a}} @misc{two2, note={b}}\n\n",
       "<W> @misc{two2, note={b}}\n\n"},
      {"CR LF line ends", "@misc{w,\r\n  note = {u},\r\n}\r\n\r\n@misc{x, title={X}}\r\n", 1,
       "\r\n@misc{x, title={X}}\r\n",
       "<W>\r\n@misc{w,\r\n  note = {u},\r\n}\r\n\r\n@misc{x, title={X}}\r\n",
       "<W>\r\n\r\n@misc{x, title={X}}\r\n", "\r\n"},
      {"parentheses around the entry", "@book(k2, title = {Paren (entry)})\n" + z, 1, z,
       "<W>\n@book(k2, title = {Paren (entry)})\n" + z, "<W>\n" + z},
      {"an indented entry", "  @misc{ind,\n    title = {I}\n  }\n" + z, 1, z,
       "<W>\n  @misc{ind,\n    title = {I}\n  }\n" + z, "  <W>\n" + z},
      {"an entry left open before the next header", "@misc{open,\n  title = {Never closed\n" + z, 1,
       z, "<W>\n@misc{open,\n  title = {Never closed\n" + z, "<W>\n" + z},
      {"a byte-order mark in front", "\xEF\xBB\xBF@misc{a, title={A}}\n\n", 1, "\xEF\xBB\xBF\n",
       "\xEF\xBB\xBF<W>\n@misc{a, title={A}}\n\n", "\xEF\xBB\xBF<W>\n\n"},
      {"blank lines and commas between the fields",
       "@article{b1,\n\n  title = {T},\n\n  year = 2000,\n\n}\n% tail\n", 1, "% tail\n",
       "<W>\n@article{b1,\n\n  title = {T},\n\n  year = 2000,\n\n}\n% tail\n", "<W>\n% tail\n"},
      {"a braced part first on a line inside a value",
       "@misc{m,\n  abstract = {line one\n{two} and more},\n  title = {T}\n}\n" + z, 1, z,
       "<W>\n@misc{m,\n  abstract = {line one\n{two} and more},\n  title = {T}\n}\n" + z,
       "<W>\n" + z},
      {"a closing brace first on a line ends the entry there",
       "@misc{m,\n  abstract = {line one\n} and more},\n  title = {T}\n}\n" + z, 1,
       ",\n  title = {T}\n}\n" + z,
       "<W>\n@misc{m,\n  abstract = {line one\n} and more},\n  title = {T}\n}\n" + z,
       "<W>,\n  title = {T}\n}\n" + z},
      {"text before the first entry and after the last",
       "% head\n@misc{a,\n  title = {A}\n}\n% tail\n", 1, "% head\n% tail\n",
       "% head\n<W>\n@misc{a,\n  title = {A}\n}\n% tail\n", "% head\n<W>\n% tail\n"},
      {"lines of 10000 characters", longLine + "\n@misc{a, title={A}}\n" + longLine + "\n", 1,
       longLine + "\n" + longLine + "\n",
       longLine + "\n<W>\n@misc{a, title={A}}\n" + longLine + "\n",
       longLine + "\n<W>\n" + longLine + "\n"},
  };
  for (const Layout& layout : layouts) {
    for (char mode : {'D', 'I', 'R'}) {
      SCOPED_TRACE(std::string(layout.name) + " " + mode);
      UseText(layout.input);
      store.files.backupDone = true;
      ASSERT_TRUE(GotoNumber(layout.number));
      ASSERT_TRUE(Change(mode));
      const std::string& expected = mode == 'D'   ? layout.cut
                                    : mode == 'I' ? layout.paste
                                                  : layout.replace;
      EXPECT_EQ(OnDisk(), Expand(expected, fresh, layout.lineEnd));
      EXPECT_FALSE(fs::exists(store.auxFileName));
    }
  }
}

// The entry a Cut takes into the clipboard is all of it: every field, and
// the text in it that is no field, which Paste writes back after the fields.
TEST_F(Rebuild, TheWholeEntryTravels) {
  UseText(
      "@article{a1,\n  author = {Alpha},\n% note\n  title = {Title A},\n  year = "
      "2001,\n}\n\n@misc{z, title={Z}}\n");
  store.files.backupDone = true;
  ASSERT_TRUE(GotoNumber(1));
  const Entry cut = e;
  EXPECT_EQ(cut.Value(FieldNumber("author")), "Alpha");
  EXPECT_EQ(cut.Value(FieldNumber("title")), "Title A");
  EXPECT_EQ(cut.Value(FieldNumber("year")), "2001");
  EXPECT_EQ(cut.extraText, std::vector<std::string>{"% note"});
  ASSERT_TRUE(Change('D'));
  EXPECT_EQ(e.label, "z");
  Entry pasted = cut;
  pasted.entryNumber = e.entryNumber;
  pasted.matchNumber = e.matchNumber;
  pasted.headerLine = e.headerLine;
  pasted.headerAt = e.headerAt;
  ASSERT_TRUE(Rewrite(pasted.headerLine, pasted, 'I', ""));
  EXPECT_EQ(OnDisk(),
            "\n@ARTICLE{a1,\n  author = {Alpha},\n  title = {Title A},\n  year = 2001,\n% note\n}\n"
            "@misc{z, title={Z}}\n");
  ASSERT_TRUE(GotoNumber(1));
  EXPECT_EQ(e.extraText, std::vector<std::string>{"% note"});
}

// The boxes of a save that was refused are 74 columns wide: the first row
// of each long text ends between words, and the key behind it is named
// (left out where it is not known).
TEST(RebuildTexts, TheLongMessagesBreakBetweenWordsAndNameTheKey) {
  constexpr size_t kBoxWidth = 74;
  for (const auto text :
       {FileChangedText, FileReadAgainText, ReadBackRefusedText, BackupRefusedText}) {
    const std::string named = text("knuth.1984"), unnamed = text("");
    SCOPED_TRACE(named);
    EXPECT_GT(named.size(), kBoxWidth);
    EXPECT_TRUE(named[kBoxWidth - 1] == ' ' || named[kBoxWidth] == ' ');
    EXPECT_EQ(named.compare(0, kBoxWidth, unnamed, 0, kBoxWidth), 0);
    EXPECT_NE(named.find("\"knuth.1984\""), std::string::npos);
    EXPECT_EQ(unnamed.find('"'), std::string::npos);
    EXPECT_NE(unnamed.find("clipboard"), std::string::npos);
  }
}

TEST_F(Rebuild, TheEntryAtThePlaceIsCurrentAfterwards) {
  UseText("@misc{a, title={A}}\n@misc{b, title={B}}\n@misc{c, title={C}}\n\n");
  store.files.backupDone = true;
  ASSERT_TRUE(GotoNumber(2));
  ASSERT_TRUE(Change('R'));
  EXPECT_EQ(e.label, "new");
  EXPECT_EQ(e.entryNumber, 2);
  EXPECT_EQ(e.Value(FieldNumber("title")), "Fresh");
  ASSERT_TRUE(Change('D'));
  EXPECT_EQ(e.label, "c");
  EXPECT_EQ(e.entryNumber, 2);
  ASSERT_TRUE(Change('D'));
  EXPECT_EQ(e.matchNumber, 0);  // the last entry went: none follows
  // The reading goes on from there as from any other place.
  ASSERT_TRUE(GotoNumber(1));
  EXPECT_EQ(e.label, "a");
}

TEST_F(Rebuild, InsertingIntoAFileWithoutEntriesAppends) {
  UseText("% only a comment, no line end");
  store.files.backupDone = true;
  Entry entry = fresh;
  ASSERT_TRUE(Rewrite(kAtEndOfFile, entry, 'I', ""));
  EXPECT_EQ(OnDisk(), "% only a comment, no line end\n" + Written(fresh));
  EXPECT_EQ(entry.label, "new");
  EXPECT_EQ(entry.matchNumber, 1);
}

TEST_F(Rebuild, BackupBeforeTheFirstChangeOnly) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  UseText(original);
  testing_files::SetMode(bib, 0640);
  UseFile(bib);
  ASSERT_TRUE(GotoNumber(1));
  ASSERT_TRUE(Change('R'));
  EXPECT_TRUE(store.files.backupDone);
  EXPECT_EQ(ReadFile(dir.Path("test.bak")), original);
  EXPECT_EQ(testing_files::Mode(dir.Path("test.bak")), 0640u);
  ASSERT_TRUE(Change('D'));
  EXPECT_EQ(ReadFile(dir.Path("test.bak")), original);  // not the file after the first change
  EXPECT_EQ(BackupName("/x/refs.bib"), "/x/refs.bak");
  EXPECT_EQ(BackupName("/x/refs"), "/x/refs.bak");
}

// The old file cannot be kept as the backup when the new one takes its
// place (no link, no room for a copy): the question comes then, and each
// answer leaves the file as the user chose, with no backup and nothing
// else beside it.
TEST_F(Rebuild, BackupFailureAtTheReplaceAsksAbortOrContinue) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  static host::RefusingFileSystem refusing;
  refusing.refuseLinks = refusing.refuseNewFiles = true;
  for (const char* answer : {"Abort", "Continue"}) {
    SCOPED_TRACE(answer);
    UseText(original);
    ASSERT_TRUE(GotoNumber(1));
    SetRebuildHook([](RebuildPoint at) {
      if (at == RebuildPoint::kBeforeReplace) host::SetFileSystem(&refusing);
    });
    ExpectBox("Backup failed - No space left on device.", answer);
    if (answer[0] == 'A') ExpectBox("entry \"new\" is in the clipboard.");
    const bool saved = Change('R');
    host::SetFileSystem(nullptr);
    SetRebuildHook(nullptr);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(saved, answer[0] == 'C');
    EXPECT_EQ(OnDisk(), saved ? Written(fresh) + "@misc{b, title={B}}\n\n" : original);
    EXPECT_FALSE(store.files.backupDone);
    EXPECT_EQ(Names(), std::vector<std::string>{"test.bib"});
  }
}

// A file named *.bak is saved like any other: its backup is no second name
// of itself, which would make every save look like another program's change.
TEST_F(Rebuild, AFileNamedBakHasABackupOfItsOwn) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  EXPECT_EQ(BackupName("/x/refs.bak"), "/x/refs.bak.bak");
  UseText(original, "refs.bak");
  ASSERT_TRUE(GotoNumber(1));
  ASSERT_TRUE(Change('R'));
  ASSERT_TRUE(Change('D'));
  EXPECT_EQ(OnDisk(), "@misc{b, title={B}}\n\n");
  EXPECT_EQ(ReadFile(dir.Path("refs.bak.bak")), original);
  EXPECT_TRUE(ScriptDone());
}

// The backup cannot be made: the question, and what each answer leaves.
TEST_F(Rebuild, BackupFailureAsksAbortOrContinue) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  enum Cause { kExactlyFreeSpace, kUnwritable };
  for (Cause cause : {kExactlyFreeSpace, kUnwritable}) {
    for (const char* answer : {"Abort", "Continue"}) {
      SCOPED_TRACE(std::string(cause == kExactlyFreeSpace ? "free space" : "unwritable") + " " +
                   answer);
      fs::remove_all(dir.Path("test.bak"));
      UseText(original);
      if (cause == kExactlyFreeSpace) host::InjectFreeSpace(static_cast<int64_t>(original.size()));
      else fs::create_directory(dir.Path("test.bak"));
      ASSERT_TRUE(GotoNumber(1));
      // The question names the cause.
      ExpectBox(cause == kExactlyFreeSpace ? "Backup failed - possible full disk."
                                           : "Backup failed - Is a directory.",
                answer, [] { host::ClearFaults(); });
      if (answer[0] == 'A') ExpectBox("entry \"new\" is in the clipboard.");
      const bool saved = Change('R');
      EXPECT_TRUE(ScriptDone());
      EXPECT_FALSE(store.files.backupDone);
      EXPECT_FALSE(fs::is_regular_file(dir.Path("test.bak")));
      if (answer[0] == 'A') {
        EXPECT_FALSE(saved);
        EXPECT_EQ(OnDisk(), original);
      } else {
        EXPECT_TRUE(saved);
        EXPECT_EQ(OnDisk(), Written(fresh) + "@misc{b, title={B}}\n\n");
      }
      host::ClearFaults();
    }
  }
}

TEST_F(Rebuild, AuxPlacesReplaceTheFileWithItsModeKept) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  const std::string otherFs = "/dev/shm";
  std::vector<std::string> places = {"", "[xms]", "[ems]"};
  if (fs::is_directory(otherFs) && fs::status(otherFs).permissions() != fs::perms::none)
    places.push_back(otherFs + "/kiplex-rebuild-test.aux");
  for (const std::string& place : places) {
    SCOPED_TRACE(place.empty() ? "[bibdir]" : place);
    fs::remove(dir.Path("test.bak"));
    UseText(original);
    store.auxFileName = place.empty() ? dir.Path("aux.tmp") : place;
    testing_files::SetMode(bib, 0604);
    ASSERT_TRUE(GotoNumber(1));
    ASSERT_TRUE(Change('R'));
    EXPECT_EQ(OnDisk(), Written(fresh) + "@misc{b, title={B}}\n\n");
    EXPECT_EQ(testing_files::Mode(bib), 0604u);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"test.bak", "test.bib"}));  // nothing left beside it
    if (!place.empty() && place[0] == '/') {
      EXPECT_FALSE(fs::exists(place));
    }
  }
}

TEST_F(Rebuild, SymbolicLinkIsFollowed) {
  const std::string real = dir.Path("real.bib");
  WriteFile(real, "@misc{a, title={A}}\n\n");
  fs::create_symlink("real.bib", dir.Path("link.bib"));
  UseFile(dir.Path("link.bib"));
  store.files.backupDone = true;
  ASSERT_TRUE(GotoNumber(1));
  ASSERT_TRUE(Change('R'));
  EXPECT_TRUE(fs::is_symlink(dir.Path("link.bib")));
  EXPECT_EQ(ReadFile(real), Written(fresh) + "\n");
}

TEST_F(Rebuild, UnwritableDirectoryIsRewrittenInPlace) {
  UseText("@misc{a, title={A}}\n\n");
  store.files.backupDone = true;
  store.auxFileName = "[xms]";
  testing_files::SetMode(dir.Path(), 0555);
  ASSERT_TRUE(GotoNumber(1));
  const bool saved = Change('R');
  testing_files::SetMode(dir.Path(), 0755);
  ASSERT_TRUE(saved);
  EXPECT_EQ(OnDisk(), Written(fresh) + "\n");
}

// A file system that writes the aux file with its bytes changed: what the
// next write writes is `tamper` of what it was given.
class TamperingFileSystem : public host::PassThroughFileSystem {
 public:
  std::string (*tamper)(const std::string&) = nullptr;
  int Write(int fd, int64_t offset, const void* buffer, size_t count) override {
    if (!tamper) return PassThroughFileSystem::Write(fd, offset, buffer, count);
    const std::string changed = tamper(std::string(static_cast<const char*>(buffer), count));
    tamper = nullptr;
    return PassThroughFileSystem::Write(fd, offset, changed.data(), changed.size());
  }
};

// The read-back check is strict: the new file must hold the old entries,
// each with its own bytes, with the one change made, and every byte outside
// the changed entry as it was. Anything else refuses the save.
TEST_F(Rebuild, AFileThatWouldNotReadBackIsRefused) {
  const std::string input = "% head\n@misc{a, title={A}}\n@misc{b, title={B}}\n% tail\n";
  struct Case {
    const char* name;
    Entry with;
    std::string (*tamper)(const std::string&);
  };
  const std::vector<Case> cases = {
      {"a key that cannot be read back", MakeEntry("misc", "x,y", {{"title", "T"}}), nullptr},
      {"a byte of the text outside the entries", fresh,
       [](const std::string& t) { return t.substr(0, t.size() - 2) + "X\n"; }},
      {"a byte inside another entry", fresh,
       [](const std::string& t) {
         std::string c = t;
         c[c.find("{B}") + 1] = 'C';
         return c;
       }},
      {"an entry more", fresh, [](const std::string& t) { return t + "@misc{more,}\n"; }},
  };
  TamperingFileSystem tampering;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseText(input);
    store.files.backupDone = true;
    ASSERT_TRUE(GotoNumber(1));
    tampering.tamper = c.tamper;
    host::SetFileSystem(&tampering);
    ExpectBox(
        "did not read back as it should, so the save was refused: the file is left as it"
        " was and the entry \"" +
        c.with.label + "\" is kept in the clipboard.");
    EXPECT_FALSE(ReplaceCurrent(c.with));
    host::SetFileSystem(nullptr);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(OnDisk(), input);
    EXPECT_EQ(Names(), std::vector<std::string>{"test.bib"});
  }
}

// A run ended between the aux file taking its name and the rename leaves
// a file under the aux name: the next save takes the name over.
TEST_F(Rebuild, AnAuxFileLeftByAKilledRunGivesWayToTheNextSave) {
  UseText("@misc{a, title={A}}\n\n@misc{b, title={B}}\n");
  store.files.backupDone = true;
  WriteFile(store.auxFileName, "left by a killed run\n");
  ASSERT_TRUE(GotoNumber(1));
  EXPECT_TRUE(ReplaceCurrent(fresh));
  EXPECT_TRUE(ScriptDone());
  EXPECT_NE(OnDisk().find("Fresh"), std::string::npos);
  EXPECT_EQ(Names(), std::vector<std::string>{"test.bib"});
}

TEST_F(Rebuild, DiskFullDuringTheRebuildLeavesTheOldFile) {
  const std::string original = Big(3 << 20);
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    UseText(original);
    store.files.backupDone = true;
    ASSERT_TRUE(GotoNumber(1));
    host::InjectFault(host::FaultOp::kWrite, nth, ENOSPC);
    ExpectBox("Error writing aux file");
    EXPECT_FALSE(Change('R'));
    host::ClearFaults();
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(OnDisk(), original);
    EXPECT_FALSE(fs::exists(store.auxFileName));
    EXPECT_EQ(e.matchNumber, 1);  // the reading is back at the entry
    ASSERT_TRUE(GotoNumber(2));
    EXPECT_EQ(e.label, "e1");
  }
}

TEST_F(Rebuild, FailedRenameContinueKeepsTheOldFile) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  UseText(original);
  store.files.backupDone = true;
  ASSERT_TRUE(GotoNumber(1));
  host::InjectFault(host::FaultOp::kRename, 1, EIO);
  ExpectBox("Error in renaming BIB or AUX file.", "Continue");
  EXPECT_FALSE(Change('R'));
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(OnDisk(), original);
  EXPECT_FALSE(fs::exists(store.auxFileName));
  EXPECT_FALSE(store.auxFileName.empty());
}

TEST_F(Rebuild, FailedRenameAbortEndsNamingTheFileWithTheLatestContents) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  for (const std::string place : {"disk", "[xms]"}) {
    SCOPED_TRACE(place);
    UseText(original);
    store.files.backupDone = true;
    if (place == "[xms]") store.auxFileName = place;
    else store.auxFileName = dir.Path("aux.tmp");
    ASSERT_TRUE(GotoNumber(1));
    // In memory the contents go to a new file; the rename of its temporary
    // file must work, so the fault is on the replace only.
    host::InjectFault(place == "[xms]" ? host::FaultOp::kSync : host::FaultOp::kRename, 1, EIO);
    ExpectBox("Error in renaming BIB or AUX file.", "Abort", [] { host::ClearFaults(); });
    // The file named is the recovery file, which the next start offers
    // back: the aux file under that name, or one written from memory
    // beside the bibliography file.
    const std::string named = RecoveryName(dir.Path(""), bib);
    ExpectBox("Latest BIB contents may be found in file " + named + ". ");
    EXPECT_FALSE(Change('R'));
    EXPECT_EQ(outcome, SaveOutcome::kEndProgram);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(OnDisk(), original);
    EXPECT_EQ(ReadFile(named), Written(fresh) + "@misc{b, title={B}}\n\n");
    EXPECT_EQ(testing_files::Mode(named) & ~testing_files::Mode(bib), 0u)
        << "no more open than the bibliography file";
    fs::remove(named);
    host::ClearFaults();
  }
}

TEST_F(Rebuild, ChangedOnDiskSinceReadingNothingIsWritten) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
  };
  const Case cases[] = {
      {"appended", [](const std::string& path) { WriteFile(path, ReadFile(path) + "% more\n"); }},
      {"replaced by another file of the same size and time",
       [](const std::string& path) {
         const auto time = fs::last_write_time(path);
         WriteFile(path + ".new", ReadFile(path));
         fs::rename(path + ".new", path);
         fs::last_write_time(path, time);
       }},
      {"the entry's key changed in place, same size and time",
       [](const std::string& path) {
         const auto time = fs::last_write_time(path);
         std::string text = ReadFile(path);
         text[6] = 'z';
         std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << text;
         fs::last_write_time(path, time);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseText(original);
    store.files.backupDone = true;
    ASSERT_TRUE(GotoNumber(1));
    c.change(bib);
    const std::string changed = OnDisk();
    ExpectBox("changed by another program");
    EXPECT_FALSE(Change('R'));
    EXPECT_NE(reporter.shown.back().find("clipboard: \"new\""), std::string::npos);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(OnDisk(), changed);
    EXPECT_FALSE(fs::exists(store.auxFileName));
  }
}

// Bytes this process has read from files so far (every read call counted by
// the kernel).
int64_t BytesReadByProcess() {
  std::ifstream io("/proc/self/io");
  std::string name;
  int64_t value = 0;
  while (io >> name >> value)
    if (name == "rchar:") return value;
  return -1;
}

// A save reads the old file once, as it copies it, and the aux file once,
// as it proves it: what one Replace reads beyond the new file's bytes is
// about one old file's size (the store's reading again at the entry adds a
// block or two), never two. At the file's start, middle and end, and the
// second save of a run alike.
TEST_F(Rebuild, OneReplaceReadsTheOldFileOnce) {
  if (BytesReadByProcess() < 0) GTEST_SKIP() << "no /proc/self/io";
  UseText(Big(8 << 20));
  store.files.backupDone = true;
  for (const char* label : {"e0", "e42000", "e85000", "e42000"}) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(GotoLabel(label));
    const auto oldSize = static_cast<int64_t>(OnDisk().size());
    const int64_t before = BytesReadByProcess();
    Entry with = fresh;
    with.label = label;
    ASSERT_TRUE(ReplaceCurrent(with));
    const int64_t read = BytesReadByProcess() - before;
    const auto newSize = static_cast<int64_t>(OnDisk().size());
    EXPECT_GE(read - newSize, oldSize);
    EXPECT_LT(read - newSize, oldSize + oldSize / 4);
  }
}

RebuildPoint KillAt;

// A child process rebuilds and is killed at each point; the file on disk is
// the old one, whole, every time, and nothing is left beside it.
TEST_F(Rebuild, KilledHalfWayLeavesTheFileWhole) {
  const std::string original = Big(3 << 20);
  for (RebuildPoint point :
       {RebuildPoint::kAuxBlockWritten, RebuildPoint::kAuxWritten, RebuildPoint::kBeforeReplace}) {
    SCOPED_TRACE(static_cast<int>(point));
    UseText(original);
    store.files.backupDone = true;
    ASSERT_TRUE(GotoNumber(1));
    KillAt = point;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SetRebuildHook([](RebuildPoint at) {
        if (at == KillAt) std::raise(SIGKILL);
      });
      Change('R');
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(OnDisk(), original);
    EXPECT_EQ(Names(), std::vector<std::string>{"test.bib"});
  }
}

// A large save killed outright at many moments from its start to its end:
// the file is the old one or the new one, whole, and no temporary file is
// left beside it, whatever the moment.
TEST_F(Rebuild, KilledAtAnyMomentLeavesTheOldFileOrTheNewOneAndNothingElse) {
  const std::string original = Big(8 << 20);
  const std::string changed = Written(fresh) + original.substr(original.find("\n\n") + 1);
  UseText(original);
  // A save in a child process, killed `killAfterUs` after it began (not at
  // all when negative); how long it ran.
  auto save = [this](int64_t killAfterUs) {
    UseFile(bib);
    store.files.backupDone = true;
    if (!GotoNumber(1)) return -1.0;
    const auto begun = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      Change('R');
      _exit(0);
    }
    if (killAfterUs >= 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs));
      kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begun)
        .count();
  };
  // How long a whole save takes here; then kills spread over that time,
  // and last a save let run to its end.
  WriteFile(bib, original);
  const double whole = save(-1);
  ASSERT_EQ(OnDisk(), changed);
  int oldSeen = 0;
  constexpr int kKills = 30;
  for (int k = 0; k <= kKills; ++k) {
    WriteFile(bib, original);
    const int64_t at = k == kKills ? -1 : static_cast<int64_t>(whole * k / kKills);
    SCOPED_TRACE("killed after " + std::to_string(at) + " us of " + std::to_string(whole));
    save(at);
    const std::string now = OnDisk();
    EXPECT_TRUE(now == original || now == changed) << "the file is neither the old nor the new one";
    oldSeen += now == original;
    // Only a kill in the moment between the aux file taking its name and
    // the rename leaves it behind, under its own name, which the next save
    // takes over.
    const std::vector<std::string> names = Names();
    if (names != std::vector<std::string>{"test.bib"}) {
      EXPECT_EQ(names, (std::vector<std::string>{"aux.tmp", "test.bib"}));
    }
  }
  EXPECT_EQ(OnDisk(), changed);
  EXPECT_EQ(Names(), std::vector<std::string>{"test.bib"}) << "the last save leaves nothing";
  EXPECT_GT(oldSeen, 0);
}

// With keeplayout = yes, over entries of many layouts: Replace by itself
// leaves the file byte-identical, and Cut then Paste in front of the entry
// that followed puts the very same bytes back.
TEST_F(Rebuild, KeepLayoutReplaceAndCutPasteGiveTheFileBack) {
  Params.keepLayout = true;
  const std::string layouts[] = {
      "@article(k,\n  title = \"T\",\n  year = 1977\n)",
      "@Article{k,\n  month = jan # \"~1\",\n  title = {T},\n  year = 1977,\n}",
      "@article{k,\n  % kept\n  title = {T},\n\n  year = 1977\n}",
      "@ARTICLE{k,\n  TITLE  =  {First line\n\n     then T},\n  Year={1977}\n}",
      "@article{k,\n  title = {@Home T},\n  note = {},\n  year = 1977}",
      "@article{k, title = {T}, year = 1977}",
  };
  for (const std::string& lineEnd : {std::string("\n"), std::string("\r\n")}) {
    for (const std::string& lf : layouts) {
      std::string layout;
      for (char c : lf) layout += c == '\n' ? lineEnd : std::string(1, c);
      SCOPED_TRACE(layout);
      const std::string text = "@misc{a, title={A}}" + lineEnd + layout + lineEnd +
                               "@misc{b, title={B}}" + lineEnd;
      UseText(text);
      ASSERT_TRUE(GotoNumber(2));
      ASSERT_EQ(e.label, "k");
      Entry copy = e;
      ASSERT_TRUE(ReplaceCurrent(copy));
      EXPECT_EQ(OnDisk(), text);
      ASSERT_TRUE(Rewrite(e.headerLine, e, 'D', ""));  // Cut: "b" is current
      ASSERT_EQ(e.label, "b");
      Entry pasted = copy;
      pasted.entryNumber = e.entryNumber;
      pasted.matchNumber = e.matchNumber;
      pasted.headerLine = e.headerLine;
      pasted.headerAt = e.headerAt;
      ASSERT_TRUE(Rewrite(pasted.headerLine, pasted, 'I', ""));
      EXPECT_EQ(OnDisk(), text);
    }
  }
}

}  // namespace
}  // namespace kiplex

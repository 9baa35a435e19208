// Saving on messy files as users have them: entries sharing a line (and a
// key), text and tabs behind an entry's end, a cut that leaves a one-line
// entry last in the file, a protected backup, a file deleted by another
// program. Every byte outside the changed entry must stay as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/io_error.h"
#include "rebuild_fixture.h"

namespace kiplex {
namespace {

namespace fs = std::filesystem;
using testing_files::ReadFile;
using testing_files::WriteFile;

class SaveSafety : public RebuildTest {
 protected:
  // The change as the Edit pull-down hands it over: the entry given takes
  // the current entry's place in the file.
  bool Change(char mode) {
    if (mode == 'D') return Rewrite(e.headerLine, e, 'D', "");
    Entry entry = fresh;
    entry.entryNumber = e.entryNumber;
    entry.matchNumber = e.matchNumber;
    entry.headerLine = e.headerLine;
    entry.headerAt = e.headerAt;
    const std::string oldName = mode == 'R' ? e.label : "";
    const bool saved = Rewrite(entry.headerLine, entry, mode, oldName);
    e = entry;
    return saved;
  }
};

TEST_F(SaveSafety, TwoEntriesOnALineWithOneKeyTheOneShownIsChanged) {
  const std::string line = "@misc{dup, title={One}} @misc{dup, title={Two}}\n";
  const std::string rest = "@misc{y, title={Y}}\n\n";
  const std::vector<LayoutCase> cases = {
      {"cut", line + rest, 2, 'D', "@misc{dup, title={One}} \n" + rest},
      {"replace", line + rest, 2, 'R', "@misc{dup, title={One}} <W>\n" + rest},
      {"paste in front", line + rest, 2, 'I',
       "@misc{dup, title={One}} \n<W>\n@misc{dup, title={Two}}\n" + rest},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseText(c.input);
    store.files.backupDone = true;
    ASSERT_TRUE(GotoNumber(c.number));
    ASSERT_EQ(e.Value(FieldNumber("title")), "Two");
    ASSERT_TRUE(Change(c.mode));
    EXPECT_EQ(OnDisk(), Expand(c.expected, fresh));
    // The entries are numbered as the file now holds them.
    ASSERT_TRUE(GotoNumber(1));
    EXPECT_EQ(e.Value(FieldNumber("title")), "One");
    ASSERT_TRUE(GotoNumber(c.mode == 'I' ? 3 : 2));
    EXPECT_EQ(e.label, c.mode == 'I' ? "dup" : c.mode == 'R' ? "new" : "y");
  }
}

TEST_F(SaveSafety, CutOfTheSecondEntryOnALineShowsTheOneAfterIt) {
  UseText("@misc{a, title={A}} @misc{b, title={B}}\n@misc{c, title={C}}\n\n");
  store.files.backupDone = true;
  ASSERT_TRUE(GotoNumber(2));
  ASSERT_TRUE(Change('D'));
  EXPECT_EQ(OnDisk(), "@misc{a, title={A}} \n@misc{c, title={C}}\n\n");
  EXPECT_EQ(e.label, "c");
  EXPECT_EQ(e.entryNumber, 2);
}

// What stands behind an entry's closing delimiter is no part of it: it
// stays as it was, and a header there begins an entry only right behind
// the delimiter, as reading sees it.
TEST_F(SaveSafety, TextBehindTheEntryOnItsLastLineStaysAsItWas) {
  const std::string b = "@misc{b, title={B}}\n\n";
  const std::vector<LayoutCase> cases = {
      {"tabs and trailing blanks of a comment",
       "@misc{a,\n  title={A}\n}\t% note\twith\ttabs  \n" + b, 1, 'R',
       "<W>\t% note\twith\ttabs  \n" + b},
      {"a comment holding an @", "@misc{a, title={A}} % ask x@y.com\n" + b, 1, 'D',
       " % ask x@y.com\n" + b},
      {"words in front of a header are no entry",
       "@misc{a, title={A}} and words @misc{c, title={C}}\t\n" + b, 1, 'D',
       " and words @misc{c, title={C}}\t\n" + b},
      {"CR LF", "@misc{a, title={A}} % note\r\n@misc{b, title={B}}\r\n\r\n", 1, 'R',
       "<W> % note\r\n@misc{b, title={B}}\r\n\r\n", "\r\n"},
      {"the last line without an end", "@misc{a,\n title={A}} % end", 1, 'R', "<W> % end"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseText(c.input);
    store.files.backupDone = true;
    ASSERT_TRUE(GotoNumber(c.number));
    ASSERT_TRUE(Change(c.mode));
    EXPECT_EQ(OnDisk(), Expand(c.expected, fresh, c.lineEnd));
  }
}

// A cut that leaves a one-line entry on the file's last line leaves it
// readable: a header on the last line is an entry like any other.
TEST_F(SaveSafety, CutLeavingAOneLineEntryLastKeepsItInTheFile) {
  const std::vector<LayoutCase> cases = {
      {"the cut entry ends the file without a line end",
       "@misc{a, title={A}}\n@misc{b,\n  title={B}\n}", 2, 'D', "@misc{a, title={A}}\n"},
      {"the cut entry ends the file", "@misc{a, title={A}}\n@misc{b,\n  title={B}\n}\n", 2, 'D',
       "@misc{a, title={A}}\n"},
      {"the cut entry never closes", "@misc{a, title={A}}\n@misc{b,\n  note={open\n\n% end\n", 2,
       'D', "@misc{a, title={A}}\n"},
      {"both on one line", "@misc{a, title={A}} @misc{b,\n  title={B}}\n", 2, 'D',
       "@misc{a, title={A}} \n"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseText(c.input);
    store.files.backupDone = true;
    ASSERT_TRUE(GotoNumber(c.number));
    ASSERT_TRUE(Change(c.mode));
    EXPECT_EQ(OnDisk(), c.expected);
    ASSERT_TRUE(GotoNumber(1));
    EXPECT_EQ(e.label, "a");
  }
}

TEST_F(SaveSafety, ReadOnlyBackupIsNotOverwritten) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  const std::string backup = dir.Path("test.bak");
  for (const char* answer : {"Abort", "Continue"}) {
    SCOPED_TRACE(answer);
    UseText(original);
    if (fs::exists(backup)) testing_files::SetMode(backup, 0644);
    WriteFile(backup, "kept by the user\n");
    testing_files::SetMode(backup, 0444);
    ASSERT_TRUE(GotoNumber(1));
    ExpectBox("Backup failed - " + backup + " is read-only.", answer);
    if (answer[0] == 'A') ExpectBox("Without a backup nothing was saved");
    const bool saved = Change('R');
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(saved, answer[0] == 'C');
    EXPECT_EQ(OnDisk(), saved ? Written(fresh) + "@misc{b, title={B}}\n\n" : original);
    EXPECT_EQ(ReadFile(backup), "kept by the user\n");
    EXPECT_EQ(testing_files::Mode(backup), 0444u);
    EXPECT_FALSE(store.files.backupDone);
  }
}

// Deleted or changed since it was read, the file gets no backup question and
// no backup, and the program goes on reading the entries it showed.
TEST_F(SaveSafety, FileGoneOrChangedIsRefusedBeforeTheBackup) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  for (bool deleted : {true, false}) {
    SCOPED_TRACE(deleted ? "deleted" : "changed");
    UseText(original);
    fs::remove(dir.Path("test.bak"));
    ASSERT_TRUE(GotoNumber(1));
    if (deleted) fs::remove(bib);
    else WriteFile(bib, original + "% more\n");
    ExpectBox("changed by another program");
    bool saved = true;
    try {
      saved = Change('D');
    } catch (const RuntimeErrorExit& exit) {
      ADD_FAILURE() << "the program ended: " << exit.text;
    }
    EXPECT_TRUE(ScriptDone());
    EXPECT_FALSE(saved);
    EXPECT_EQ(Names(), deleted ? std::vector<std::string>{} : std::vector<std::string>{"test.bib"});
    EXPECT_EQ(e.label, "a");
    bool ok = true;
    GotoEntry(store, e, 2, true, "", p, ok);
    EXPECT_EQ(e.label, "b");
  }
}

}  // namespace
}  // namespace kiplex

// The Edit pull-down on the headless screen: which command may run when,
// the order of its checks, what each one does to the file and the
// clipboard, and the pattern check after a change.
#include "core/edit_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/config.h"
#include "core/app.h"
#include "core/clipboard.h"
#include "core/menus.h"
#include "rebuild_fixture.h"

namespace kiplex {
namespace {

namespace fs = std::filesystem;
using testing_files::ReadFile;

// Expected file texts below are built from these exact bytes. An entry goes together with the
// newline behind it, and the blank line at the end stays: cutting the first leaves "@misc{b,
// title={B}}\n\n".
const std::string kTwo = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";

// Holds what EditMenu takes besides the store, the current entry and the pattern, which the base
// fixture supplies. A test scripts the answers to the expected boxes first, then calls Choose,
// which runs the menu to its end.
class EditMenuTest : public ScreenRebuildTest {
 protected:
  int scroll = 0;
  Entry clipboard;
  Menus menus;
  Config config;  // no ShowFormat compiled: the editor's entry area stays blank

  void SetUp() override {
    ScreenRebuildTest::SetUp();
    FillMenuTables(menus);
  }
  // Opens the pull-down and chooses the item by its hot key, ahead of the
  // boxes already scripted.
  void Choose(char key) {
    const std::string k(1, key);
    // Goes to the front because the pull-down waits for its key before any box opens. With "N"
    // already scripted for the delete question, Choose('C') makes the order C, N.
    script.push_front([this, k] { term.PushKeys(k); });
    EditMenu(store, e, p, clipboard, config, menus, scroll);
    // A scripted box that never opened leaves its step in the queue and fails here. If EditMenu
    // throws, this line is not reached and the test must check the script itself.
    EXPECT_TRUE(ScriptDone());
  }
  // Moves to the entry after the current one, so the first call after UseText gives "a" and the
  // second "b". A match number of 0 means no current entry, hence the test for more than ok.
  bool Next() {
    bool ok = true;
    GotoEntry(store, e, e.matchNumber + 1, true, "", p, ok);
    return ok && e.matchNumber > 0;
  }
};

// Most rows leave several obstacles standing at once, and the message that appears shows which
// check came first. Edit and cut look for an entry before read only; paste and replace look at
// read only, then the clipboard, then the aux file; replace looks for the entry last.
TEST_F(EditMenuTest, ChecksComeInTheirOrder) {
  struct Case {
    const char* name;
    // The first two are obstacles when true, the other three are conditions met when true. The
    // rows fill them by position, so a new flag must be added to every row.
    bool link, readOnly, current, clipboard, aux;
    char key;
    std::string error;  // "" = the command goes ahead
  };
  const std::string readOnly = "is Read Only!";
  const std::vector<Case> cases = {
      {"edit in LINK", true, true, false, false, false, 'E',
       "Edit not allowed while in LINK mode!"},
      {"cut in LINK", true, true, false, false, false, 'C', "Cut not allowed while in LINK mode!"},
      {"paste in LINK", true, true, false, false, false, 'P',
       "Paste not allowed while in LINK mode!"},
      {"replace in LINK", true, true, false, false, false, 'R',
       "Replace not allowed while in LINK mode!"},
      {"copy in LINK, read only, without aux", true, true, true, false, false, 'O', ""},
      {"copy without an entry", false, false, false, true, true, 'O', "Nothing to copy!"},
      {"edit: no entry before read only", false, true, false, true, true, 'E', "Nothing to edit!"},
      {"cut: no entry before read only", false, true, false, true, true, 'C', "Nothing to cut!"},
      {"paste: read only before the clipboard", false, true, false, false, false, 'P', readOnly},
      {"replace: read only before the clipboard", false, true, false, false, false, 'R', readOnly},
      {"edit read only", false, true, true, true, true, 'E', readOnly},
      {"cut read only", false, true, true, true, true, 'C', readOnly},
      {"paste: clipboard before aux", false, false, true, false, false, 'P', "Clipboard is empty!"},
      {"replace: clipboard before aux", false, false, true, false, false, 'R',
       "Clipboard is empty!"},
      {"edit without aux", false, false, true, true, false, 'E',
       "No valid aux file defined - EDIT disabled!"},
      {"cut without aux", false, false, true, true, false, 'C',
       "No valid aux file defined - CUT disabled!"},
      {"paste without aux", false, false, true, true, false, 'P',
       "No valid aux file defined - PASTE disabled!"},
      {"replace without aux", false, false, true, true, false, 'R',
       "No valid aux file defined - REPLACE disabled!"},
      {"replace: aux before the entry", false, false, false, true, false, 'R',
       "No valid aux file defined - REPLACE disabled!"},
      {"replace without an entry", false, false, false, true, true, 'R',
       "Can't replace an empty entry!"},
      {"edit entry with all well", false, false, true, true, true, 'E', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loaded anew for each case: rows without a current entry rely on UseText leaving none, even
    // when the row before had moved to "a".
    UseText(kTwo);
    if (c.current) {
      ASSERT_TRUE(Next());
    }
    clipboard = c.clipboard ? MakeEntry("misc", "z", {{"title", "Z"}}) : Entry{};
    const Entry clipboardBefore = clipboard;
    store.files.link = c.link;
    store.files.readOnly = c.readOnly;
    // An empty name is how the store says that there is no valid aux file.
    store.auxFileName = c.aux ? dir.Path("aux.tmp") : "";
    if (!c.error.empty()) ExpectBox(c.error, "\r");
    if (c.key == 'E' && c.error.empty()) Type("Q");  // the entry editor opens; left unchanged
    Choose(c.key);
    // Holds for the commands that go ahead too: a copy writes nothing, and the editor is left
    // without a change.
    EXPECT_EQ(OnDisk(), kTwo);
    if (c.key == 'O' && c.error.empty()) {
      EXPECT_EQ(clipboard.label, "a");
    } else {
      EXPECT_EQ(clipboard.label, clipboardBefore.label);
    }
  }
}

// Each pass leaves the menu in another way, and the next pass must find the bar back on the first
// item, even after "O" chose a lower one. EditMenu is called directly because Choose would put its
// key ahead of the screen check.
TEST_F(EditMenuTest, PullDownAlwaysOpensOnEditEntry) {
  UseText(kTwo);
  ASSERT_TRUE(Next());
  for (const char* keys : {"O", "\x1b", "Q"}) {
    SCOPED_TRACE(keys);
    WhileWaiting([this] {
      const int left = menus.topMenu.columns[kTopEdit];
      EXPECT_EQ(left, 23);
      // With the left edge at 23 the text fills columns 25 to 34, the ten characters of "Edit
      // Entry".
      EXPECT_EQ(Row(3, left + 2, left + 11), "Edit Entry");
      EXPECT_EQ(GetAttrAt(3, left + 2), Colour(kMenu2));
      // Only the chosen item has the bar's colour, so the row below must differ.
      EXPECT_NE(GetAttrAt(4, left + 2), Colour(kMenu2));
    });
    Type(keys);
    EditMenu(store, e, p, clipboard, config, menus, scroll);
    EXPECT_TRUE(ScriptDone());
  }
}

TEST_F(EditMenuTest, CutAskedNoChangesNothing) {
  UseText(kTwo);
  ASSERT_TRUE(Next());
  clipboard = MakeEntry("misc", "z", {{"title", "Z"}});
  ExpectBox(" Delete a? ", "N");
  Choose('C');
  EXPECT_EQ(OnDisk(), kTwo);
  EXPECT_EQ(clipboard.label, "z");
  // The question comes before the file is touched, so a refusal must not even leave a backup.
  EXPECT_FALSE(fs::exists(dir.Path("test.bak")));
}

TEST_F(EditMenuTest, CutThenPasteTwiceInsertsTwoCopies) {
  UseText(kTwo);
  ASSERT_TRUE(Next());
  ExpectBox(" Delete a? ", "Y");
  Choose('C');
  EXPECT_EQ(OnDisk(), "@misc{b, title={B}}\n\n");
  EXPECT_EQ(clipboard.label, "a");
  EXPECT_EQ(e.label, "b");  // the entry after the cut one
  // A pasted entry is written out from memory, not copied from its old bytes, so the expected text
  // comes from the clipboard as well.
  const std::string a = Written(clipboard);
  Choose('P');
  // Paste inserts in front of the current entry, here "b", and the pasted one becomes current.
  EXPECT_EQ(OnDisk(), a + "@misc{b, title={B}}\n\n");
  EXPECT_EQ(e.label, "a");
  Choose('P');
  EXPECT_EQ(OnDisk(), a + a + "@misc{b, title={B}}\n\n");
  EXPECT_EQ(ReadFile(dir.Path("test.bak")), kTwo);  // made once, before the first change
}

// An entry without fields is a real entry: cut, it is held in the
// clipboard and pasted back as it was.
TEST_F(EditMenuTest, AnEntryWithoutFieldsIsHeldByTheClipboard) {
  const std::string text = "@misc{bare}\n@misc{b, title={B}}\n\n";
  UseText(text);
  ASSERT_TRUE(Next());
  ExpectBox(" Delete bare? ", "Y");
  Choose('C');
  EXPECT_EQ(OnDisk(), "@misc{b, title={B}}\n\n");
  EXPECT_EQ(clipboard.label, "bare");
  // The entry has no slots, so emptiness cannot be judged by counting fields. If it were, the
  // paste below would stop at "Clipboard is empty!" and insert nothing.
  EXPECT_FALSE(ClipboardEmpty(clipboard));
  const std::string bare = Written(clipboard);
  Choose('P');
  EXPECT_EQ(OnDisk(), bare + "@misc{b, title={B}}\n\n");
  EXPECT_TRUE(ScriptDone());
}

// Unlike replace, paste needs no current entry.
TEST_F(EditMenuTest, PasteIntoAnEmptyFileMakesTheOnlyEntry) {
  UseText("");
  clipboard = MakeEntry("misc", "z", {{"title", "Z"}});
  Choose('P');
  EXPECT_EQ(OnDisk(), Written(clipboard));
  EXPECT_EQ(e.label, "z");
  EXPECT_EQ(e.matchNumber, 1);
}

TEST_F(EditMenuTest, PasteAfterTheLastEntryWasCutGoesToTheFirst) {
  UseText(kTwo);
  ASSERT_TRUE(Next());
  ASSERT_TRUE(Next());
  ExpectBox(" Delete b? ", "Y");
  Choose('C');
  // Nothing follows the cut entry, so there is no current one, and the paste goes to the front:
  // "b" now stands before "a".
  EXPECT_EQ(e.matchNumber, 0);
  Choose('P');
  EXPECT_EQ(OnDisk(), Written(clipboard) + "@misc{a, title={A}}\n\n");
  EXPECT_EQ(e.label, "b");
}

TEST_F(EditMenuTest, ReplaceByTheSameLabelMakesNoNameCheck) {
  Params.checkDuplicate = true;
  Params.auxName2 = dir.Path("names.lst");
  UseText(kTwo);
  ASSERT_TRUE(Next());
  Choose('O');
  // Slot 1 is the title, the only field. Changing it shows that the new contents reach the file
  // although the label stays the same.
  clipboard.slotValue[1] = "A again";
  ExpectBox(" Replace \"a\" by \"a\"? ", "Y");
  Choose('R');
  EXPECT_EQ(OnDisk(), Written(clipboard) + "@misc{b, title={B}}\n\n");
  // "a" is in the file already, so a name check would have opened an "already exists" box, for
  // which nothing is scripted.
  EXPECT_FALSE(fs::exists(dir.Path("names.lst")));
}

TEST_F(EditMenuTest, ReplaceByAnotherLabelChecksTheName) {
  Params.checkDuplicate = true;
  Params.auxName2 = dir.Path("names.lst");
  UseText(kTwo);
  ASSERT_TRUE(Next());
  Choose('O');  // a
  ASSERT_TRUE(Next());
  ExpectBox(" Replace \"b\" by \"a\"? ", "Y");
  ExpectBox("The name \"a\" already exists!", "\r");
  // A new name is asked for, preset with the old one.
  AtBox([] { EXPECT_TRUE(OnScreen("Enter new entry name: a")); }, Ext(kScanEnd));
  // The End key sent above puts the cursor behind the preset "a"; backspace removes it and "c"
  // takes its place.
  Type("\bc\r");
  Choose('R');
  // The file gets the clipboard's fields under the name typed in the box, not under the
  // clipboard's own label.
  Entry c = clipboard;
  c.label = "c";
  EXPECT_EQ(OnDisk(), "@misc{a, title={A}}\n" + Written(c) + "\n");
  EXPECT_EQ(e.label, "c");
  EXPECT_FALSE(fs::exists(dir.Path("names.lst")));  // the list is gone again
}

TEST_F(EditMenuTest, SimilarNameIsAskedAboutAndMayBeAccepted) {
  Params.checkDuplicate = true;
  Params.auxDir = "[bibdir]";
  UseText(kTwo);
  store.auxFileName = "[ems]";
  ASSERT_TRUE(Next());
  clipboard = MakeEntry("misc", "B", {{"title", "Big B"}});
  ExpectBox(" Replace \"a\" by \"B\"? ", "Y");
  // "B" and "b" differ only in case, which makes them similar but not the same; "A" accepts the
  // name as it is.
  ExpectBox(" \"B\" is similar to \"b\"! ", "A");
  Choose('R');
  EXPECT_EQ(OnDisk(), Written(clipboard) + "@misc{b, title={B}}\n\n");
  // Counting the files finds a leftover name list whatever it is called.
  size_t files = 0;
  for (const auto& f : fs::directory_iterator(dir.Path())) files += f.is_regular_file();
  EXPECT_EQ(files, 2u);  // the file and its backup: the name list is gone
}

TEST_F(EditMenuTest, FileChangedByAnotherProgramKeepsTheEntryInTheClipboard) {
  UseText(kTwo);
  ASSERT_TRUE(Next());
  // Written after the store has read the file, so what the store knows of it is out of date when
  // the replace begins.
  testing_files::WriteFile(bib, kTwo + "% added elsewhere\n");
  clipboard = MakeEntry("misc", "z", {{"title", "Z"}});
  ExpectBox(" Replace \"a\" by \"z\"? ", "Y");
  ExpectBox("changed by another program", "\r");
  Choose('R');
  EXPECT_EQ(OnDisk(), kTwo + "% added elsewhere\n");
  EXPECT_EQ(clipboard.label, "z");
  EXPECT_EQ(clipboard.Value(FieldNumber("title")), "Z");
}

// Saved, the rebuild itself switches the pattern off so that the new entry
// stays reachable; not saved, the entry in memory no longer fits the
// pattern and the window is cleared.
TEST_F(EditMenuTest, ChangedEntryOutsideThePatternSwitchesItOff) {
  for (bool saved : {true, false}) {
    SCOPED_TRACE(saved ? "saved" : "backup refused");
    UseText(kTwo);
    // A directory under the backup's name keeps the backup file from being made.
    if (!saved) fs::create_directory(dir.Path("test.bak"));
    DrawBox({2, 1, 24, 80}, PlainBox(Colour(kEntry1)));
    // Marks to look for afterwards: they show whether the window and the file name on its bottom
    // line were cleared.
    WriteStr(5, 10, "shown entry", Colour(kEntry1));
    WriteStr(25, 4, "test.bib", Colour(kEntry1));
    p = Pattern{};
    // One term built by hand, looking for "A" in the title alone: entry "a" fits, its replacement
    // titled "Z" does not.
    p.tokenCount = p.termCount = p.stackDepth = 1;
    p.tokens[1] = 1;
    p.fieldCounts[1] = 1;
    p.fieldLists[1][1] = static_cast<uint8_t>(FieldNumber("title"));
    p.SetTerm(1, "A");
    p.on = true;
    ASSERT_TRUE(Next());
    clipboard = MakeEntry("misc", "z", {{"title", "Z"}});
    ExpectBox(" Replace \"a\" by \"z\"? ", "Y");
    if (!saved) {
      ExpectBox("Backup failed", "A");
      ExpectBox("entry \"z\" is in the clipboard.", "\r");
    }
    Choose('R');
    EXPECT_FALSE(p.on);
    EXPECT_EQ(e.label, "z");
    EXPECT_EQ(OnDisk(), saved ? Written(clipboard) + "@misc{b, title={B}}\n\n" : kTwo);
    // Row 5 must be blank exactly when the save failed; after a save the mark painted there is
    // still on it.
    EXPECT_EQ(Row(5, 2, 79) == std::string(78, ' '), !saved);
    if (!saved) {
      for (int col = 2; col <= 79; ++col) {
        // The same code across the top and bottom lines means that the label and "test.bib" are
        // gone from the frame.
        EXPECT_EQ(CodeAt(2, col), 0xCD);
        EXPECT_EQ(CodeAt(25, col), 0xCD);
      }
    }
    // The first pass leaves a backup file here, and the second could not create its directory over
    // it.
    fs::remove_all(dir.Path("test.bak"));
  }
}

// "Abort" to a failed replace ends the program with exit code 1, the
// screen given back and the aux file, which holds the latest contents, kept.
TEST_F(EditMenuTest, AbortAfterAFailedReplaceEndsKeepingTheAuxFile) {
  UseText(kTwo);
  // The backup counts as made, so the replace goes on without making one.
  store.files.backupDone = true;
  ASSERT_TRUE(Next());
  clipboard = MakeEntry("misc", "z", {{"title", "Z"}});
  // Set only now, so that loading the file and moving to the entry run without the fault.
  host::InjectFault(host::FaultOp::kRename, 1, EIO);
  ExpectBox(" Replace \"a\" by \"z\"? ", "Y");
  AtBox(
      [] {
        EXPECT_TRUE(OnScreen("Error in renaming BIB or AUX file."));
        // The fault is lifted while the box is open, so the steps after "A", which keep the
        // contents under the recovery name, meet no error.
        host::ClearFaults();
      },
      "A");
  // Worked out before the run, from the aux name the store holds at this point.
  const std::string recovery = RecoveryName(DirectoryOf(store.auxFileName), bib);
  AtBox(
      [] {  // the name on a line of its own: the box breaks the text at a blank
        EXPECT_TRUE(OnScreen("Latest BIB contents may be found in file"));
        EXPECT_TRUE(OnScreen(".kiplex-recovery"));
      },
      "\r");
  try {
    Choose('R');
    ADD_FAILURE() << "the program did not end";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 1);
  }
  // The exit skipped the check inside Choose, so it is made here.
  EXPECT_TRUE(ScriptDone());
  EXPECT_FALSE(ScreenTaken());
  // The failed rename leaves the old file as it was; the replaced contents are in the recovery
  // file alone.
  EXPECT_EQ(OnDisk(), kTwo);
  EXPECT_EQ(ReadFile(recovery), Written(clipboard) + "@misc{b, title={B}}\n\n");
  // The exit gave the screen back, so it is taken again before the fixture's own teardown runs.
  InitScreen();
}

}  // namespace
}  // namespace kiplex

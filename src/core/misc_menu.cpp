/*
 * Runs the Misc pull-down and carries out the chosen item on the shared store and session.
 * Counting, shelling and suspending note the match and entry numbers before they touch the file,
 * because each of them rewinds it, and hand both numbers to RestorePosition at the end. Shelling
 * and suspending also close the reader while the other program has control, and both return
 * through TakeFilesBack. Reset keeps no position: it puts away the old files and runs StartUp
 * again.
 */
#include "core/misc_menu.h"

#include <algorithm>
#include <string>

#include "bib/line_text.h"
#include "config/parameters.h"
#include "core/menus.h"
#include "core/startup.h"
#include "core/user_reporter.h"
#include "core/validate_command.h"
#include "core/version.h"
#include "dialogs/options_dialog.h"
#include "dump/dump_file.h"
#include "files/filenames.h"
#include "host/filesystem.h"
#include "host/memory_pool.h"
#include "host/process.h"
#include "host/raw_file.h"
#include "store/aux_file.h"
#include "store/navigation.h"
#include "store/store.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

// MiscMenu compares these codes with the item the pull-down reports as selected, so their order,
// from 1 for the about box to 8 for the reset, has to match the order of the items in
// miscPullDown.
enum MiscItem { kAbout = 1, kCount, kValidate, kOptions, kChangeDir, kShell, kSuspend, kReset };

// A number right-aligned in `width` characters.
std::string RightAligned(int64_t n, size_t width) {
  std::string text = std::to_string(n);
  // The sizes are unsigned, so the test comes before the subtraction: 2048 in width 5 gets one
  // blank, while 123456 in width 5 gets none and is shown whole instead of wrapping round to a
  // huge count.
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// The division drops any part of a kilobyte: 2097151 free bytes appear as " 2047K.". A kind of
// memory that is not allowed reads "None." whatever its free count.
std::string PoolLine(const char* name, bool allowed, int64_t freeBytes) {
  const std::string head = std::string("Available ") + name + " memory: ";
  return allowed ? head + RightAligned(freeBytes / 1024, 5) + "K." : head + "  None.";
}

void AboutBox(const Store& store, bool debug) {
  // A button still held down from picking the menu item must not count as a press in this box.
  if (MouseInUse) WaitMouseRelease(kClickRelease);
  const std::string title = "Kiplex - An interactive BibTeX database manager";
  const std::string xms = PoolLine("XMS", store.xmsAllowed, XmsFreeBytes());
  const std::string ems = PoolLine("EMS", store.emsAllowed, EmsFreeBytes());
  const std::string heap =
      "Available conventional heap space: " + RightAligned(AvailableMemoryBytes(), 6) + " bytes.";
  // The box is as wide as its widest line, counts shown whole.
  int w = 48;
  // The title of 47 characters already makes w 51 (47 + 4). The heap line counts only in a debug
  // run, since it is not drawn otherwise.
  for (const std::string* line : {&title, &xms, &ems, &heap})
    if (line != &heap || debug) w = std::max(w, TextWidth(*line) + 4);
  w = std::min(w, 76);
  const int top = 5, left = (kScreenCols - w) / 2;
  OpenWindow({top, left, 14, w + 2}, ShadowedBox(Colour(kMessage1)).Growing());
  auto centred = [&](int row, const std::string& text) {
    WriteInWindow(row, (w - TextWidth(text)) / 2 + 1, text);
  };
  centred(1, title);
  centred(3, std::string("Version ") + kVersion + ", " + kVersionDate);
  centred(5, "Written by Vorell");
  centred(7, xms);
  centred(8, ems);
  if (debug) centred(9, heap);
  // This is the column centred gives the six-wide button rows, 23 when w is 51; the highlight and
  // the mouse test rely on it, so a change to the button's width must be made in all these places.
  const int buttonCol = (w - 6) / 2 + 1;
  centred(10, "┌────┐");
  centred(11, "│ Ok │");
  centred(12, "└────┘");
  // Interior row r is screen row top + r, interior column c screen column left + c.
  PaintAttr(top + 11, left + buttonCol + 1, 1, 4, Colour(kMessage2));

  // Keys typed ahead would otherwise close the box before it could be read.
  FlushKeyboard();
  for (;;) {
    uint8_t key = ReadKeyOrMouse();
    if (key == kKeyMouse) {
      const int row = MouseRow(), col = MouseCol();
      const bool onButton = row >= top + 10 && row <= top + 12 && col >= left + buttonCol &&
                            col < left + buttonCol + 6;
      // The position was read before this wait, so the place of the press decides, not the place
      // of the release. A press beside the button is ignored; one on it goes on as the letter O.
      WaitMouseRelease(kClickRelease);
      if (!onButton) continue;
      key = 'O';
    } else if (key == kKeyExtended) {
      // An extended key arrives as two codes. The second is read and dropped here, or it could be
      // taken for a letter that closes the box.
      ReadKey();
      continue;
    }
    if (key == 'o' || key == 'O' || key == kKeyEnter || key == kKeyEsc) break;
  }
  CloseWindow();
  if (MouseInUse) WaitMouseRelease(kClickRelease);
}

// Counts the matches by walking through them from the start of the file, which moves the current
// entry; the old position is put back last, after the messages.
void CountEntries(Store& store, Entry& entry, Pattern& pattern) {
  const int32_t match = entry.matchNumber, number = entry.entryNumber;
  Rewind(store, entry);
  int32_t n = 0;
  bool ok = true;
  GotoEntry(store, entry, 1, true, "", pattern, ok);
  const int32_t first = entry.entryNumber;
  if (ok && entry.matchNumber == 1) {
    // Each round counts the match already reached, then asks for the next. The walk ends when the
    // search fails, when the entry reached is not beyond the first match, or when its match number
    // falls below the count.
    do {
      ++n;
      GotoEntry(store, entry, entry.matchNumber + 1, true, "", pattern, ok);
    } while (ok && entry.entryNumber > first && entry.matchNumber >= n);
  }
  if (n == 0) ShowMessage(" No entries found. ");
  else if (n == 1) ShowMessage(" One entry found. ");
  else ShowMessage(" " + EntryCount(n) + " found. ");
  const std::string hidden = UndeclaredItemsMessage(store);
  if (!hidden.empty()) ShowMessage(hidden);
  RestorePosition(store, entry, pattern, match, number);
}

std::string ChangeDirError(int code, const std::string& answer) {
  switch (code) {
    case kIllegalDirectory: return " Invalid directory name! ";
    case kPathNotFound: return " Path \"" + answer + "\" not found! ";
    case kAccessDenied: return " Access denied! ";
    default: return " CD to \"" + answer + "\" failed! ";
  }
}

void ChangeDir() {
  std::string text = ExpandPath("");
  OpenWindow({10, 14, 3, 52}, ShadowedBox(Colour(kDialog1)).WithShadowAttr(Colour(kNormal)));
  // A failed change leaves the typed text in the editor for correction. Only a successful change
  // or an emptied line ends the loop.
  for (;;) {
    LineEditor(" Change to: ", text, 11, 15, 255, 50, ForbidAllBut(FileNameChars()));
    if (text.empty()) break;
    const int code = ChangeDirectory(text);
    if (code == 0) break;
    ShowError(ChangeDirError(code, text));
  }
  CloseWindow();
}

// While another program may change the files, none of them is held open;
// afterwards the file is read again from its start up to the same entry.
void LetGoOfFiles(Store& store) { store.reader.Close(); }

// The caller passes the numbers it noted before letting go of the files. The index must be dropped
// before the position is sought again, as it may describe contents that have since changed.
void TakeFilesBack(Store& store, Session& session, int32_t match, int32_t number) {
  if (MouseInUse) {
    MouseResume();
    MouseReset();
    HideMouse();
  }
  // A dump file that vanished or became unwritable meanwhile is made anew
  // by the next dump.
  if (session.dumpSettings.fileOpen) {
    const std::string dump = DumpFileName();
    if (!FileExists(dump) || !host::MayWrite(dump)) session.dumpSettings.fileOpen = false;
  }
  // Another program may have changed the file: its index goes.
  store.index.Drop();
  Rewind(store, session.entry);
  RestorePosition(store, session.entry, session.pattern, match, number);
}

void DosShell(Store& store, Session& session) {
  const std::string& comspec = session.startup.comspec;
  if (comspec.empty()) {
    ShowError(" Couldn't find command interpreter - shelling disabled ");
    return;
  }
  const int32_t match = session.entry.matchNumber, number = session.entry.entryNumber;
  LetGoOfFiles(store);
  FillRect(1, 1, kScreenRows, kScreenCols, U' ', MakeAttr(15, 0));
  // The blank screen has to reach the terminal before the child gets it.
  FlushScreen();
  HandScreenToChild();
  int startError = 0;
  // A result of -1 alone does not mean failure: the start counts as failed only when an error code
  // was set as well. That error is shown further down, once the screen is ours again.
  const bool started = host::RunProgram(comspec, &startError) != -1 || startError == 0;
  TakeScreenBack();
  TakeFilesBack(store, session, match, number);
  if (!started) ShowError(" Can't start " + comspec + ": " + ErrorText(startError) + " ");
}

void Shell(Store& store, Session& session) {
  if (!Params.shellAllowed) {
    ShowError(" Shelling disabled in DESQview - open DOS window instead. ");
    return;
  }
  // DosShell blanks the whole screen, so a frameless window of full size is opened round it and
  // closed again on each of its ways back.
  OpenWindow({1, 1, kScreenRows, kScreenCols},
             PlainBox(Colour(kNormal)).WithFrame(FrameStyle::kNone));
  DosShell(store, session);
  CloseWindow();
}

void SuspendProgram(Store& store, Session& session) {
  const int32_t match = session.entry.matchNumber, number = session.entry.entryNumber;
  LetGoOfFiles(store);
  // The question is repeated until it returns true, so the files are not taken back before the
  // user resumes.
  while (!AskTwo(" Program supended... ", "", "Resume", "")) {
  }
  TakeFilesBack(store, session, match, number);
}

// The aux file is erased first because StartUp clears its name and chooses another. StartUp also
// replaces the file table, pattern, clipboard and dump settings, so nothing of these survives.
void Reset(Store& store, Session& session, Config& config, Menus& menus) {
  Rewind(store, session.entry);
  EraseFile(store.auxFileName);
  store.files.SetBackupDone(false);
  store.reader.Close();
  // The files named at start are those found from the directory the run
  // started in; the directory chosen since stays current afterwards.
  const std::string here = host::CurrentDirectory();
  const std::string& start = session.startup.startDirectory;
  // If the start directory is unknown, already current or cannot be entered, moved stays false and
  // StartUp runs where it is. StartUp rebuilds the field that start refers to, so start is not
  // used after the call.
  const bool moved = !start.empty() && start != here && ChangeDirectory(start) == 0;
  StartUp(store, session, config, menus);
  if (moved) ChangeDirectory(here);
}

}  // namespace

bool MiscMenu(Store& store, Session& session, Config& config, Menus& menus) {
  Entry& entry = session.entry;
  Pattern& pattern = session.pattern;
  RunMenuBox(menus.miscPullDown, 2, menus.topMenu.columns[kTopMisc], 17);
  switch (menus.miscPullDown.selected) {
    case kAbout: AboutBox(store, session.startup.debug); break;
    case kCount: CountEntries(store, entry, pattern); break;
    case kValidate: ValidateCommand(store, entry, pattern); break;
    case kOptions: OptionsDialog(store, TheUserReporter()); break;
    case kChangeDir: ChangeDir(); break;
    case kShell: Shell(store, session); break;
    case kSuspend: SuspendProgram(store, session); break;
    case kReset: Reset(store, session, config, menus); return true;
    default: break;
  }
  return false;
}

}  // namespace kiplex

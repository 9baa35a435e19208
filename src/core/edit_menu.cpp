/*
 * Carries out the commands of the Edit pull-down on the current entry. Each first passes its
 * preconditions through Allowed; Edit, Cut, Paste and Replace then go through Save, which rewrites
 * the file, while Undo takes its own path through the store and finds its place again afterwards.
 * `entry` and `clipboard` belong to the caller and are updated in place, so copies and the old
 * label are taken before a call that overwrites them. EditMenu notes whether something changed and
 * then has the active pattern checked against the entry.
 */
#include "core/edit_menu.h"

#include <string>

#include "core/app.h"
#include "core/clipboard.h"
#include "core/entry_link.h"
#include "core/main_loop.h"
#include "core/menus.h"
#include "core/shutdown.h"
#include "core/user_reporter.h"
#include "edit/add_entry.h"
#include "config/parameters.h"
#include "edit/entry_editor.h"
#include "files/filenames.h"
#include "host/process.h"
#include "host/raw_file.h"
#include "host/terminal.h"
#include "store/navigation.h"
#include "store/rebuild.h"
#include "store/store.h"
#include "store/undo.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

// The values are the item numbers the pull-down leaves in `selected`, counted from 1, so the order
// here has to match the menu's.
enum EditItem {
  kEditEntry = 1,
  kEditCopy,
  kEditCut,
  kEditPaste,
  kEditReplace,
  kEditKey,
  kEditLink,
  kEditUndo,
  kEditQuit
};

constexpr int kMenuWidth = 20;

// The first failing check shows its error; true when all pass.
struct Check {
  bool fails;
  std::string text;
};
// The order of the list decides which error is shown. The texts are all built before the first
// test, so each must be possible to build even when an earlier check fails.
bool Allowed(std::initializer_list<Check> checks) {
  for (const Check& check : checks) {
    if (check.fails) {
      ShowError(check.text);
      return false;
    }
  }
  return true;
}

// The position fields of the current entry go with the clipboard's entry,
// which then becomes the current entry.
void TakeClipboardAt(Entry& clipboard, Entry& entry) {
  // Done first, since the whole-entry assignment below would otherwise give the current entry the
  // place the clipboard's entry came from.
  clipboard.Position() = entry.Position();
  entry = clipboard;
}

// The outcome of a save as it stands; after "Abort" to a failed replace
// the program ends here, keeping the aux file.
SaveOutcome Settled(Store& store, SaveOutcome outcome) {
  if (outcome == SaveOutcome::kEndProgram) {
    // ShutDown has to come first because ExitProgram throws; RunKiplex then only restores the
    // screen and returns the 1.
    ShutDown(store, false);
    ExitProgram(1);
  }
  return outcome;
}

// Saves the change. A change that could not be saved stays in the
// clipboard; when another program had changed the file (kReadAgain), it was
// read again and `entry` is the entry at the same place in it.
SaveOutcome Save(Store& store, Entry& entry, RewriteMode mode, Pattern& pattern,
                 const std::string& oldName, Entry& clipboard) {
  // Copied beforehand because RewriteEntry may put a freshly read entry into `entry`, and the
  // user's version would be lost.
  const Entry attempted = entry;
  const SaveOutcome outcome = Settled(store, RewriteEntry(store, entry.headerLine, entry, mode,
                                                          pattern, oldName, TheUserReporter()));
  if (outcome != SaveOutcome::kSaved) clipboard = attempted;
  return outcome;
}

void Copy(const Entry& entry, Entry& clipboard) {
  if (Allowed({{entry.matchNumber == 0, " Nothing to copy! "}})) clipboard = entry;
}

bool Cut(Store& store, Entry& entry, Pattern& pattern, Entry& clipboard) {
  if (!Allowed({{store.files.link, " Cut not allowed while in LINK mode! "},
                {entry.matchNumber == 0, " Nothing to cut! "},
                {store.readOnlyRun, ReadOnlyRunText(store)},
                {store.files.readOnly, ReadOnlyText(store)},
                {store.auxFileName.empty(), " No valid aux file defined - CUT disabled! "}}))
    return false;
  if (!AskYesNo(" Delete " + entry.label + "? ")) return false;
  clipboard = entry;
  Save(store, entry, RewriteMode::kDelete, pattern, "", clipboard);
  // True even when the save failed: `entry` may have been read anew, so the pattern check is due
  // then as well.
  return true;
}

bool Paste(Store& store, Entry& entry, Pattern& pattern, Entry& clipboard) {
  if (!Allowed({{store.files.link, " Paste not allowed while in LINK mode! "},
                {store.readOnlyRun, ReadOnlyRunText(store)},
                {store.files.readOnly, ReadOnlyText(store)},
                {ClipboardEmpty(clipboard), " Clipboard is empty! "},
                {store.auxFileName.empty(), " No valid aux file defined - PASTE disabled! "}}))
    return false;
  if (entry.matchNumber == 0) {
    // Without a current entry the first one is fetched, so that the insertion has an entry to go
    // in front of. This must come before TakeClipboardAt, which passes on the position found here.
    store.ClearRemainder();
    bool ok = true;
    GotoEntry(store, entry, 1, true, "", pattern, ok);
    // No entry to go in front of: the new one goes behind the last line.
    if (entry.matchNumber == 0) entry.headerLine = kAtEndOfFile;
  }
  TakeClipboardAt(clipboard, entry);
  Save(store, entry, RewriteMode::kInsert, pattern, "", clipboard);
  return true;
}

bool Replace(Store& store, Entry& entry, Pattern& pattern, Entry& clipboard) {
  if (!Allowed({{store.files.link, " Replace not allowed while in LINK mode! "},
                {store.readOnlyRun, ReadOnlyRunText(store)},
                {store.files.readOnly, ReadOnlyText(store)},
                {ClipboardEmpty(clipboard), " Clipboard is empty! "},
                {store.auxFileName.empty(), " No valid aux file defined - REPLACE disabled! "},
                {entry.matchNumber == 0, " Can't replace an empty entry! "}}))
    return false;
  if (!AskTwo(" Replace \"" + entry.label + "\" by \"" + clipboard.label + "\"? ", "", "Yes", "No"))
    return false;
  // Taken before TakeClipboardAt puts the clipboard's label into `entry`; the save needs the name
  // that is being replaced.
  const std::string oldName = entry.label;
  TakeClipboardAt(clipboard, entry);
  Save(store, entry, RewriteMode::kReplace, pattern, oldName, clipboard);
  return true;
}

// Puts the citation text on the terminal's clipboard; the entry held for Paste is not touched.
void KeyToClipboard(const Entry& entry) {
  if (!Allowed({{entry.matchNumber == 0, " Nothing to copy! "}})) return;
  const std::string text = CiteText(Params.citeFormat, entry.label);
  TheTerminal().SetClipboard(text);
  ShowMessage(" Copied to the clipboard: " + text + " ");
}

// The link goes to the browser, which runs apart: the screen stays the
// program's, and nothing waits for the browser to end.
void OpenLink(const Store& store, const Entry& entry) {
  if (!Allowed({{entry.matchNumber == 0, " No entry to open! "}})) return;
  const EntryLinkResult link = EntryLink(entry, DirectoryOf(store.files.currentName));
  if (!link.error.empty()) {
    ShowError(link.error);
    return;
  }
  Opener opener = LinkOpener();
  if (opener.path.empty()) {
    ShowError(" Neither $BROWSER nor xdg-open can open " + link.link + " ");
    return;
  }
  // The words from $BROWSER stay in front as its own arguments, and the link comes last.
  opener.words.push_back(link.link);
  // Zero means the program was started; any other value is the error number shown to the user.
  if (const int error = host::StartApart(opener.path, opener.words))
    ShowError(" " + opener.path + " could not be started (" + ErrorText(error) + "). ");
}

// The last change of the run taken back; afterwards the entry at the same
// number is current (the first when the file now holds fewer).
bool Undo(Store& store, Entry& entry, Pattern& pattern) {
  if (!Allowed({{store.files.link, " Undo not allowed while in LINK mode! "},
                {store.undo.Empty(), " Nothing to undo. "}}))
    return false;
  std::string file;
  int error = 0;
  // Remembered now, because Rewind and GotoEntry below work on `entry` itself.
  const int32_t match = entry.matchNumber;
  // The first two outcomes return and leave the current entry alone. The other failures break out
  // just as success does, so the entry is fetched again even though nothing was undone.
  switch (UndoLastChange(store, &file, &error)) {
    case UndoResult::kNothing: ShowError(" Nothing to undo. "); return false;
    case UndoResult::kOtherFile:
      ShowError(" The last change was made to " + file + ": make it current to undo it. ");
      return false;
    case UndoResult::kChangedSince:
      ShowError(" " + store.files.currentName +
                " was changed by another program since the last change: nothing was undone. ");
      break;
    case UndoResult::kWriteFailed:
      ShowError(" Error writing " + store.files.currentName + " (" + ErrorText(error) +
                ") - nothing was undone. ");
      break;
    case UndoResult::kReadBackFailed:
      ShowError(" The file did not read back as it should with the change undone, so nothing"
                " was undone: the file is left as it was. ");
      break;
    case UndoResult::kDone: break;
  }
  Rewind(store, entry);
  bool ok = true;
  // A match of 0 means there was no current entry; the search then asks for entry 1.
  GotoEntry(store, entry, std::max(match, 1), true, "", pattern, ok);
  // With match 12 and an undone addition that leaves 11 entries, number 12 is not reached, so the
  // search starts over and takes entry 1.
  if (entry.matchNumber != std::max(match, 1)) {
    Rewind(store, entry);
    ok = true;
    GotoEntry(store, entry, 1, true, "", pattern, ok);
  }
  return true;
}

}  // namespace

std::string ReadOnlyText(const Store& store) {
  return " " + store.files.currentName + " is Read Only! ";
}

bool EditEntry(Store& store, Entry& entry, Pattern& pattern, Entry& clipboard,
               RegisterTable& registers, Menus& menus, int& scroll, bool pendingClick) {
  if (!Allowed({{store.files.link, " Edit not allowed while in LINK mode! "},
                {entry.matchNumber == 0, " Nothing to edit! "},
                {store.readOnlyRun, ReadOnlyRunText(store)},
                {store.files.readOnly, ReadOnlyText(store)},
                {store.auxFileName.empty(), " No valid aux file defined - EDIT disabled! "}}))
    return false;
  // The editor works on a copy, so leaving it without a change keeps `entry` as it was.
  Entry edited = entry;
  if (!EntryEditor(edited, false, scroll, pendingClick,
                   {menus.editorMenu, clipboard, registers, store.macros, pattern.on}))
    return false;
  // Taken from `entry`, not from `edited`: the label may just have been changed, and the file
  // still holds the old one.
  const std::string oldName = entry.label;
  // With kKept the current entry stays as it was; Save has by then put the edited one in the
  // clipboard.
  if (Save(store, edited, RewriteMode::kReplace, pattern, oldName, clipboard) == SaveOutcome::kKept)
    return false;
  // Saving is allowed with required fields missing; the user is told which.
  const std::string missing = MissingRequiredFields(edited);
  if (!missing.empty()) ShowMessage(" Saved; missing for " + edited.type + ": " + missing + ". ");
  entry = edited;  // when read again, the entry as the file now holds it
  return true;
}

// Makes no checks of its own, so the caller has to refuse a read-only file beforehand. Any outcome
// other than kSaved gives false.
bool AddCommand(Store& store, Entry& entry, Pattern& pattern, Entry& clipboard,
                RegisterTable& registers, Menus& menus) {
  const EntryEditorSetup editor{menus.editorMenu, clipboard, registers, store.macros, pattern.on};
  const AddSetup setup{menus.addPositionMenu, menus.topMenu.columns[kTopAdd], editor,
                       TheUserReporter()};
  return Settled(store, AddEntry(store, entry, pattern, setup)) == SaveOutcome::kSaved;
}

void EditMenu(Store& store, Entry& entry, Pattern& pattern, Entry& clipboard,
              RegisterTable& registers, Menus& menus, int& scroll) {
  // Set again at each opening, so the menu does not start at the last choice. RunMenuBox leaves
  // the new choice in the same field, and values without a case, such as kEditQuit, do nothing.
  menus.editPullDown.selected = kEditEntry;
  RunMenuBox(menus.editPullDown, 2, menus.topMenu.columns[kTopEdit], kMenuWidth);

  bool changed = false;
  switch (menus.editPullDown.selected) {
    case kEditEntry:
      changed = EditEntry(store, entry, pattern, clipboard, registers, menus, scroll, false);
      break;
    case kEditCopy: Copy(entry, clipboard); break;
    case kEditCut: changed = Cut(store, entry, pattern, clipboard); break;
    case kEditPaste: changed = Paste(store, entry, pattern, clipboard); break;
    case kEditReplace: changed = Replace(store, entry, pattern, clipboard); break;
    case kEditKey: KeyToClipboard(entry); break;
    case kEditLink: OpenLink(store, entry); break;
    // The result does not go into `changed`, so no pattern check follows; Undo has already looked
    // for its entry with the pattern.
    case kEditUndo: Undo(store, entry, pattern); break;
    default: break;
  }
  if (changed) CheckPatternAfterChange(entry, pattern);
}

void CheckPatternAfterChange(const Entry& entry, Pattern& pattern) {
  if (MatchPattern(entry, pattern)) return;
  ClearEntryWindow();
  pattern.on = false;
}

}  // namespace kiplex

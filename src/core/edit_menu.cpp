#include "core/edit_menu.h"

#include <string>

#include "tui/colours.h"
#include "core/clipboard.h"
#include "core/main_loop.h"
#include "core/menus.h"
#include "core/app.h"
#include "core/shutdown.h"
#include "core/user_reporter.h"
#include "edit/entry_editor.h"
#include "store/aux_file.h"
#include "store/bibfiles.h"
#include "store/navigation.h"
#include "store/rebuild.h"
#include "store/scanner.h"
#include "store/store.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

enum EditItem { kEditEntry = 1, kEditCopy, kEditCut, kEditPaste, kEditReplace, kEditQuit };

constexpr int kMenuWidth = 14;

// The first failing check shows its error; true when all pass.
struct Check {
  bool fails;
  std::string text;
};
bool Allowed(std::initializer_list<Check> checks) {
  for (const Check& check : checks) {
    if (check.fails) {
      ShowError(check.text);
      return false;
    }
  }
  return true;
}

std::string ReadOnlyText() { return " " + BibFiles.currentName + " is Read Only! "; }

// The position fields of the current entry go with the clipboard's entry,
// which then becomes the current entry.
void TakeClipboardAt(Entry& entry) {
  Clipboard.entryNumber = entry.entryNumber;
  Clipboard.matchNumber = entry.matchNumber;
  Clipboard.headerLine = entry.headerLine;
  Clipboard.headerAt = entry.headerAt;
  entry = Clipboard;
}

// Saves the change; true when it was saved. A change that could not be
// saved stays in the clipboard; when another program had changed the file,
// it was read again and `entry` is the entry at the same place in it
// (`readAgain` tells so); after "Abort" to a failed replace the program
// ends, keeping the aux file.
bool Save(Entry& entry, RewriteMode mode, Pattern& pattern, const std::string& oldName,
          bool* readAgain = nullptr) {
  const Entry attempted = entry;
  switch (RewriteEntry(entry.headerLine, entry, mode, pattern, oldName, TheUserReporter())) {
    case SaveOutcome::kSaved:
      return true;
    case SaveOutcome::kKept:
      break;
    case SaveOutcome::kReadAgain:
      if (readAgain) *readAgain = true;
      break;
    case SaveOutcome::kEndProgram:
      ShutDown(false);
      ExitProgram(1);
  }
  Clipboard = attempted;
  return false;
}

bool EditEntry(Entry& entry, Pattern& pattern, int& scroll) {
  if (!Allowed({{BibFiles.link, " Edit not allowed while in LINK mode! "},
                {entry.matchNumber == 0, " Nothing to edit! "},
                {BibFiles.readOnly, ReadOnlyText()},
                {AuxFileName.empty(), " No valid aux file defined - EDIT disabled! "}}))
    return false;
  return EditAndSave(entry, pattern, scroll, false);
}

void Copy(const Entry& entry) {
  if (Allowed({{entry.matchNumber == 0, " Nothing to copy! "}})) Clipboard = entry;
}

bool Cut(Entry& entry, Pattern& pattern) {
  if (!Allowed({{BibFiles.link, " Cut not allowed while in LINK mode! "},
                {entry.matchNumber == 0, " Nothing to cut! "},
                {BibFiles.readOnly, ReadOnlyText()},
                {AuxFileName.empty(), " No valid aux file defined - CUT disabled! "}}))
    return false;
  if (!AskYesNo(" Delete " + entry.label + "? ")) return false;
  Clipboard = entry;
  Save(entry, RewriteMode::kDelete, pattern, "");
  return true;
}

bool Paste(Entry& entry, Pattern& pattern) {
  if (!Allowed({{BibFiles.link, " Paste not allowed while in LINK mode! "},
                {BibFiles.readOnly, ReadOnlyText()},
                {ClipboardEmpty(), " Clipboard is empty! "},
                {AuxFileName.empty(), " No valid aux file defined - PASTE disabled! "}}))
    return false;
  if (entry.matchNumber == 0) {
    TheStore().ClearRemainder();
    bool ok = true;
    GotoEntry(entry, 1, true, "", pattern, ok);
    // No entry to go in front of: the new one goes behind the last line.
    if (entry.matchNumber == 0) entry.headerLine = kAtEndOfFile;
  }
  TakeClipboardAt(entry);
  Save(entry, RewriteMode::kInsert, pattern, "");
  return true;
}

bool Replace(Entry& entry, Pattern& pattern) {
  if (!Allowed({{BibFiles.link, " Replace not allowed while in LINK mode! "},
                {BibFiles.readOnly, ReadOnlyText()},
                {ClipboardEmpty(), " Clipboard is empty! "},
                {AuxFileName.empty(), " No valid aux file defined - REPLACE disabled! "},
                {entry.matchNumber == 0, " Can't replace an empty entry! "}}))
    return false;
  if (!AskTwo(" Replace \"" + entry.label + "\" by \"" + Clipboard.label + "\"? ", "", "Yes", "No"))
    return false;
  const std::string oldName = entry.label;
  TakeClipboardAt(entry);
  Save(entry, RewriteMode::kReplace, pattern, oldName);
  return true;
}

}  // namespace

bool EditAndSave(Entry& entry, Pattern& pattern, int& scroll, bool pendingClick) {
  Entry edited = entry;
  if (!EntryEditor(edited, false, scroll, pendingClick, {EditorMenu, Clipboard, pattern.on}))
    return false;
  const std::string oldName = entry.label;
  bool readAgain = false;
  if (!Save(edited, RewriteMode::kReplace, pattern, oldName, &readAgain)) {
    if (readAgain) entry = edited;  // the entry as the file now holds it
    return readAgain;
  }
  entry = edited;
  return true;
}

void EditMenu(Entry& entry, Pattern& pattern, int& scroll) {
  EditPullDown.selected = kEditEntry;
  const int left = TopMenu.columns[kTopEdit];
  const int height = EditPullDown.count + 2;
  OpenWindow(2, left, height, kMenuWidth, Colour(kMenu1), Colour(kMenu1), 1, Colour(kShadowAttr),
             Colour(kShadowSide), 0);
  VerticalMenu(EditPullDown, 2, left, height, kMenuWidth);
  CloseWindow();

  bool changed = false;
  switch (EditPullDown.selected) {
    case kEditEntry: changed = EditEntry(entry, pattern, scroll); break;
    case kEditCopy: Copy(entry); break;
    case kEditCut: changed = Cut(entry, pattern); break;
    case kEditPaste: changed = Paste(entry, pattern); break;
    case kEditReplace: changed = Replace(entry, pattern); break;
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

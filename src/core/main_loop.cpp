#include "core/main_loop.h"

#include "bib/find_text.h"
#include "bib/line_text.h"
#include "bib/pattern.h"
#include "config/config.h"
#include "core/edit_menu.h"
#include "core/files_command.h"
#include "core/menus.h"
#include "core/misc_menu.h"
#include "core/paste_text.h"
#include "core/startup.h"
#include "core/ui.h"
#include "core/user_reporter.h"
#include "dump/dump_command.h"
#include "files/filenames.h"
#include "lists/entry_list.h"
#include "lists/overview.h"
#include "pattern/pattern_editor.h"
#include "store/navigation.h"
#include "store/store.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/forbidden_set.h"
#include "tui/input.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "tui/widgets.h"
#include "view/renderer.h"

namespace kiplex {

namespace {

constexpr int kVisibleLines = kScreenRows - 3;  // 22 rows of entry text

enum Command { kNext = 1, kBack, kGoto, kEdit, kAdd, kDump, kPattern, kFiles, kMisc, kQuit };

struct LoopState {
  int command = kNext;
  int scroll = 0;
  int total = 0;
  bool overview = false;  // the next overview starts at the first entry
  std::string findText;   // what Find looked for last
};

// Whether a click at (row, col) of row 25 lies on the file label: a word of
// the printable file-name characters starting before column 10 (a blank
// ends the word, and the frame's lines are no part of it).
bool OnFileLabel(int row, int col) {
  if (row != kScreenRows) return false;
  static const std::string wordChars = [] {
    std::string set;
    for (char c : FileNameChars())
      if (c != ' ' && static_cast<unsigned char>(c) < 0x80) set += c;
    return set;
  }();
  const GrabbedWord w = GrabWord(row, col, wordChars);
  return w.firstCol > 0 && w.firstCol < 10;
}

void Next(Store& store, Entry& entry, Pattern& pattern, LoopState& s) {
  const int32_t before = entry.entryNumber;
  bool ok = true;
  GotoEntry(store, entry, entry.matchNumber + 1, true, "", pattern, ok);
  if (!ok) Rewind(store, entry);
  if (entry.entryNumber == 0) ShowMessage(" No entry found. ");
  else if (entry.entryNumber == before) ShowMessage(" No additional entry found. ");
  else s.scroll = 0;
}

// Back reads the (logical) file again up to the entry before; in LINK mode
// only from the start of the linked file that holds it.
void Back(Store& store, Entry& entry, Pattern& pattern, LoopState& s) {
  if (entry.matchNumber < 2) return;
  bool ok = true;
  GotoEntry(store, entry, entry.matchNumber - 1, true, "", pattern, ok);
  s.scroll = 0;
}

// A one-line question in its own titled box, the answer starting as
// `answer`; returns the answer ("" when the box is closed).
std::string AskLine(int row, int col, int width, const std::string& title,
                    const std::string& prompt, int maxLength, int fieldWidth,
                    const ForbiddenSet& forbidden, std::string answer = {}) {
  OpenWindow({row, col, 3, width}, ShadowedBox(Colour(kDialog1)).Growing());
  WriteOnFrame(2, Colour(kDialog3), title);
  const bool left = LineEditor(prompt, answer, row + 1, col + 1, maxLength, fieldWidth, forbidden);
  CloseWindow();
  return left ? answer : std::string();
}

// Find: asks for the text (the last one offered again) and goes to the
// next entry holding it, or the one before with `backward`.
void Find(Store& store, Entry& entry, Pattern& pattern, LoopState& s, bool backward) {
  const std::string text =
      AskLine(4, 8, 66, backward ? "Find Back" : "Find", " Find: ", 255, 64, ForbidControl(),
              s.findText);
  if (text.empty()) return;
  s.findText = text;
  switch (FindEntry(store, entry, pattern, FindText(text, store.macros), backward)) {
    case FindOutcome::kNotFound: ShowError(" \"" + text + "\" not found. "); return;
    case FindOutcome::kWrapped:
      ShowMessage(backward ? " Search went on from the end. " : " Search went on from the start. ");
      break;
    case FindOutcome::kFound: break;
  }
  s.scroll = 0;
}

// The label is typed as a text the header line must contain, or as "<key>"
// for the entry with exactly that key.
void GotoLabel(Store& store, Entry& entry, Pattern& pattern, LoopState& s) {
  const std::string text =
      AskLine(4, 8, 66, "Goto Label", " Goto where? ", 40, 54, LabelForbidden());
  if (text.empty()) return;
  const int32_t oldEntry = entry.entryNumber, oldMatch = entry.matchNumber;
  bool ok = true;
  GotoEntry(store, entry, 0, true, text, pattern, ok);
  if (!ok && oldMatch >= 2) {
    Rewind(store, entry);
    ok = true;
    GotoEntry(store, entry, 0, true, text, pattern, ok);
  }
  if (!ok) {
    ShowError(" Entry named \"" + text + "\" not found! ");
    if (entry.entryNumber != oldEntry) RestorePosition(store, entry, pattern, oldMatch, oldEntry);
    return;
  }
  s.scroll = 0;
}

void GotoNumber(Store& store, Entry& entry, Pattern& pattern, LoopState& s) {
  const std::string text = AskLine(4, 28, 32, "Goto Number", " Goto entry number ",
                                   kEntryNumberDigits, 30, ForbidAllBut("0123456789"));
  if (text.empty()) return;
  const int32_t number = EntryNumberOf(text);
  // There is no entry 0: going there would leave none current.
  if (number == 0 || number == entry.matchNumber) return;
  const int32_t oldEntry = entry.entryNumber, oldMatch = entry.matchNumber;
  Rewind(store, entry);
  bool ok = true;
  GotoEntry(store, entry, number, true, "", pattern, ok);
  if (entry.matchNumber != number) {
    ShowError(" Tried to go beyond the last entry! ");
    if (entry.entryNumber != oldEntry) RestorePosition(store, entry, pattern, oldMatch, oldEntry);
    return;
  }
  s.scroll = 0;
}

void GotoMenu(Store& store, Entry& entry, Pattern& pattern, Menus& menus, LoopState& s) {
  MenuRecord& menu = menus.gotoPullDown;
  RunMenuBox(menu, 2, menus.topMenu.columns[kGoto], 12);
  const int32_t before = entry.entryNumber;
  switch (menu.selected) {
    case 1: GotoLabel(store, entry, pattern, s); break;
    case 2: GotoNumber(store, entry, pattern, s); break;
    case 3:
    case 4: {
      bool chosen = false, shown = false;
      if (menu.selected == 3) EntryList(store, entry, pattern, chosen, shown);
      else OverviewPages(store, entry, pattern, s.overview, shown);
      if (!shown) ShowMessage(" No entries found. ");
      else if (entry.entryNumber != before) s.scroll = 0;
      break;
    }
    case 5: {
      Rewind(store, entry);
      bool ok = true;
      GotoEntry(store, entry, 1, true, "", pattern, ok);
      s.scroll = 0;
      break;
    }
    default: break;
  }
}

// After the pattern changed: with it on, count matchNumber again up to the
// entry that was current; with it off, every entry matches.
void RecountUnderPattern(Store& store, Entry& entry, Pattern& pattern, LoopState& s,
                         int32_t remembered) {
  if (!pattern.on) {
    entry.matchNumber = entry.entryNumber;
    return;
  }
  if (entry.matchNumber == 0) return;
  s.overview = true;
  if (!MatchPattern(entry, pattern)) {
    Rewind(store, entry);
    ClearEntryWindow();
    return;
  }
  Rewind(store, entry);
  bool ok = true;
  for (int32_t n = 1; ok && entry.entryNumber < remembered; ++n) {
    const int32_t before = entry.entryNumber;
    GotoEntry(store, entry, n, false, "", pattern, ok);
    if (entry.entryNumber <= before) break;
  }
}

bool Shows(int command) {
  switch (command) {
    case kNext:
    case kBack:
    case kGoto:
    case kEdit:
    case kDump:
    case kPattern:
    case kBarNextPage:
    case kBarPrevPage:
    case kBarFirst:
    case kBarLast: return true;
    default: return false;
  }
}

}  // namespace

void WriteFileLabel(const Store& store) {
  FillRect(kScreenRows, 3, 1, 31, Cp437(0xCD), Colour(kEntry1));
  WriteOnFrame(4, Colour(kEntry1), BibFileLabel(store.files));
}

void ClearEntryWindow() {
  FillRect(3, 2, 22, 78, U' ', Colour(kEntry1));
  FillRect(2, 2, 1, 78, Cp437(0xCD), Colour(kEntry1));
  FillRect(kScreenRows, 2, 1, 78, Cp437(0xCD), Colour(kEntry1));
}

namespace {

// The entry window: its frame, the file label and the scroll arrows.
void SetUpWindow(const Store& store) {
  DrawBox(kBelowMenuBar, PlainBox(Colour(kEntry1)));
  WriteFileLabel(store);
  if (MouseInUse) PutScrollArrows(kBelowMenuBar, Colour(kEntry1));
}

}  // namespace

void MainLoop(Store& store, Session& session, Config& config, Ui& ui) {
  Menus& menus = ui.menus;
  Entry& entry = session.entry;
  Pattern& pattern = session.pattern;
  SetUpWindow(store);
  LoopState s;
  bool quit = false;
  do {
    const int previous = s.command;
    bool wait = false;
    // A click in the work area is used up here (edit by mouse or the file
    // label); it is never handed back to the next menu bar.
    bool pending = false;
    {
      const PasteUseScope whole(PasteUse::kWhole);
      MenuBar(menus.topMenu, s.command, pending);
    }
    if (s.command == kBarWorkArea && OnFileLabel(MouseRow(), MouseCol())) {
      WaitMouseRelease(kClickRelease);
      s.command = kFiles;
    }
    switch (s.command) {
      case kBarPrevPage:
        if (s.scroll > 0) --s.scroll;
        s.command = kNext;
        break;
      case kBarNextPage:
        if (s.total - s.scroll > kVisibleLines) ++s.scroll;
        s.command = kNext;
        break;
      case kBarFirst:
        s.scroll = 0;
        wait = MouseInUse;
        break;
      case kBarLast:
        s.scroll = std::max(0, s.total - kVisibleLines);
        wait = MouseInUse;
        break;
      case kNext: Next(store, entry, pattern, s); break;
      case kBarFind:
      case kBarFindBack:
        Find(store, entry, pattern, s, s.command == kBarFindBack);
        s.command = kNext;
        break;
      case kBack: Back(store, entry, pattern, s); break;
      case kGoto:
        GotoMenu(store, entry, pattern, menus, s);
        s.command = kNext;
        break;
      case kBarWorkArea:
        if (entry.matchNumber > 0 && EditEntry(store, entry, pattern, session.clipboard,
                                               config.registers, menus, s.scroll, true))
          CheckPatternAfterChange(entry, pattern);
        break;
      case kAdd:
        if (store.files.readOnly) {
          ShowError(ReadOnlyText(store));
        } else if (AddCommand(store, entry, pattern, session.clipboard, config.registers, menus) ||
                   entry.matchNumber == 0) {
          ClearEntryWindow();
          WriteFileLabel(store);
          s.scroll = 0;
        }
        s.command = kNext;
        break;
      case kBarPaste:
        if (PasteText(store, entry, pattern)) {
          ClearEntryWindow();
          WriteFileLabel(store);
          s.scroll = 0;
        }
        s.command = kNext;
        break;
      case kEdit:
        EditMenu(store, entry, pattern, session.clipboard, config.registers, menus, s.scroll);
        if (entry.matchNumber == 0) {  // the only entry was cut: nothing to show
          ClearEntryWindow();
          WriteFileLabel(store);
        }
        break;
      case kMisc:
        if (MiscMenu(store, session, config, menus)) {  // Reset: everything as after start
          s = LoopState{};
          SetUpWindow(store);
        }
        s.command = kNext;
        break;
      case kDump:
        DumpCommand(store, entry, pattern, session.dumpSettings,
                    {menus.dumpPullDown, menus.dumpFormatMenu, menus.dumpModeMenu,
                     menus.topMenu.columns[kDump], config.dumpFormats},
                    TheUserReporter());
        s.command = kNext;
        break;
      case kPattern: {
        const int32_t remembered = entry.entryNumber;
        const int barLeft = menus.topMenu.columns[kPattern];
        EditPattern(pattern, menus.patternFormatMenu, config.patternFormats, barLeft,
                    barLeft + TextWidth(menus.topMenu.items[kPattern]) - 1);
        RecountUnderPattern(store, entry, pattern, s, remembered);
        s.command = kNext;
        break;
      }
      case kFiles:
        if (FilesCommand(store, entry, pattern, session.dumpSettings)) s.scroll = 0;
        s.command = kNext;
        break;
      case kQuit:
        quit = AskYesNo(" Really leave? ");
        s.command = kNext;
        break;
      default: break;
    }
    if (s.command == kBarWorkArea) s.command = previous;
    if (Shows(s.command) && entry.matchNumber > 0 && !quit)
      s.total = Draw(entry, store.macros, s.scroll, false, pattern.on, BibFileLabel(store.files));
    if (wait) WaitMouseRelease(kClickRelease);
  } while (!quit);
}

}  // namespace kiplex

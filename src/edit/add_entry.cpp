#include "edit/add_entry.h"

#include <memory>
#include <string>

#include "bib/entry.h"
#include "bib/line_text.h"
#include "config/parameters.h"
#include "edit/name_list.h"
#include "files/filenames.h"
#include "lists/entry_list.h"
#include "store/aux_file.h"
#include "store/entry_extent.h"
#include "store/insertion.h"
#include "store/navigation.h"
#include "store/parser.h"
#include "store/scanner.h"
#include "store/store.h"
#include "tui/colours.h"
#include "tui/forbidden_set.h"
#include "tui/input.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "view/renderer.h"

namespace kiplex {

namespace {

enum AddItem { kEndOfFile = 1, kCurrent, kAfterCurrent, kNumber, kBeforeEntry, kFirstEntry, kQuit };

constexpr int kMenuWidth = 17;

constexpr const char* kNamelessNotAddedText =
    " The name was given up, so the entry was not added: it is in the clipboard. ";

// The current entry when Add began.
struct Remembered {
  int32_t matchNumber, entryNumber, headerLine, headerAt;
};

// Where the new entries go: appended, or at an entry of the file, in front
// of it or behind it (see InsertEntries).
struct Place {
  bool append = false, behind = false;
  int32_t line = 0, headerAt = 0;
};

void OpenDialog(int row, int column, int width) {
  OpenWindow({row, column, 3, width}, ShadowedBox(Colour(kDialog1)).Growing());
}

// The number of the entry to insert before; empty when the user gave none.
std::string AskNumber() {
  OpenDialog(4, 29, 36);
  WriteOnFrame(2, Colour(kDialog1), "Number");
  std::string answer;
  LineEditor(" Insert before number ", answer, 5, 30, kEntryNumberDigits, 34,
             ForbidAllBut("0123456789"));
  CloseWindow();
  return answer;
}

// The first name dialog; an empty name ends Add.
std::string AskName() {
  OpenDialog(4, 15, 48);
  std::string name;
  LineEditor(" Enter entry name: ", name, 5, 16, 50, 46, LabelForbidden());
  CloseWindow();
  return name;
}

// The entry with matchNumber `number` reached from the start; false when
// there is none.
bool ReachNumber(Store& store, Entry& work, const Pattern& pattern, int32_t number) {
  Rewind(store, work);
  if (number < 1) return false;
  bool ok = true;
  GotoEntry(store, work, number, false, "", pattern, ok);
  return ok && work.matchNumber == number;
}

// The Add menu until a place is chosen; false for "Quit" (also when the
// entry list was left without a choice).
bool ChoosePlace(Store& store, Entry& entry, Pattern& pattern, const AddSetup& setup,
                 const Remembered& current, Place& place) {
  MenuRecord& menu = setup.menu;
  for (;;) {
    RunMenuBox(menu, 2, setup.menuColumn, kMenuWidth);
    place = Place{};
    switch (menu.selected) {
      case kEndOfFile: place.append = true; return true;
      case kCurrent:
        if (current.matchNumber == 0) break;
        place.line = current.headerLine;
        place.headerAt = current.headerAt;
        return true;
      case kAfterCurrent:
        if (current.matchNumber == 0) break;
        place.line = current.headerLine;
        place.headerAt = current.headerAt;
        place.behind = true;
        return true;
      case kNumber: {
        const std::string answer = AskNumber();
        if (answer.empty()) break;
        Entry work;
        if (!ReachNumber(store, work, pattern, EntryNumberOf(answer))) {
          Rewind(store, work);
          ShowError(" Entry number " + answer + " does not exist! ");
          if (MouseInUse) WaitMouseRelease(kClickRelease);
          break;
        }
        place.line = work.headerLine;
        place.headerAt = work.headerAt;
        Rewind(store, work);
        return true;
      }
      case kBeforeEntry: {
        bool chosen = false, shown = false;
        EntryList(store, entry, pattern, chosen, shown);
        if (!shown) {
          ShowError(" No entries found! ");
          break;
        }
        if (!chosen) {
          menu.selected = kQuit;
          return false;
        }
        place.line = entry.headerLine;
        place.headerAt = entry.headerAt;
        Rewind(store, entry);
        return true;
      }
      case kFirstEntry: {
        Entry work;
        if (!ReachNumber(store, work, pattern, 1)) break;
        place.line = work.headerLine;
        place.headerAt = work.headerAt;
        Rewind(store, work);
        return true;
      }
      default: return false;
    }
  }
}

// The entry that begins on `line` of the new file made current, with its
// numbers counted from the start.
void ReadAddedAt(Store& store, Entry& entry, Pattern& pattern, int32_t line) {
  Rewind(store, entry);
  SeekBeforeLine(store, entry, pattern, line);
  bool ok = true;
  std::string header;
  for (int32_t previous = 0;; previous = entry.entryNumber) {
    AdvanceToMatch(store, ok, header, pattern, entry);
    if (!ok || entry.entryNumber <= previous) {
      Rewind(store, entry);
      return;
    }
    if (entry.headerLine >= line) break;
  }
  if (!pattern.on) ParseEntry(store, entry, header, true);
}

// The name list of the duplicate check, from its making to its disposal.
class NameList {
 public:
  NameList(Store& store, Pattern& pattern, StoreReporter& reporter) {
    Entry work;
    BuildNameList(store, list_, pattern, name_, work, "", reporter);
  }
  ~NameList() { DisposeStreamAndErase(list_, name_); }
  void Check(std::string& label) { CheckEntryName(list_.get(), label); }
  // A label given in this Add is taken as existing from now on.
  void Add(const std::string& label) {
    if (!Params.checkDuplicate || !list_) return;
    list_->Append();
    list_->WriteLine(label);
    list_->Close();
  }

 private:
  std::unique_ptr<TextStream> list_;
  std::string name_;
};

// The entry's bytes with `label` as its key: in place of the key it had,
// or, without one, right behind the opening delimiter.
std::string WithKey(const Entry& entry, const std::string& label) {
  std::string bytes = entry.source;
  if (entry.keyEnd > entry.keyBegin) {
    bytes.replace(entry.keyBegin, entry.keyEnd - entry.keyBegin, label);
    return bytes;
  }
  size_t at = bytes.find_first_of("{(", entry.typeEnd);
  if (at == std::string::npos) return bytes;
  ++at;
  const size_t next = bytes.find_first_not_of(" \t", at);
  const bool comma = next != std::string::npos && bytes[next] == ',';
  bytes.insert(comma ? next : at, comma ? label : label + ",");
  return bytes;
}

}  // namespace

std::vector<std::string> PastedEntries(std::string_view text) {
  std::vector<std::string> found;
  EntryScan scan([&](const EntrySpan& span) {
    if (span.closed)
      found.emplace_back(text.substr(static_cast<size_t>(span.start),
                                     static_cast<size_t>(span.end - span.start)));
  });
  scan.Feed(text);
  scan.End();
  return found;
}

SaveOutcome AddPastedEntries(Store& store, Entry& entry, Pattern& pattern,
                             const std::vector<std::string>& pasted, StoreReporter& reporter) {
  if (!AskYesNo(" Add " + std::to_string(pasted.size()) +
                (pasted.size() == 1 ? " pasted entry" : " pasted entries") +
                " at the end of the file? "))
    return SaveOutcome::kKept;
  const Remembered current{entry.matchNumber, entry.entryNumber, entry.headerLine, entry.headerAt};
  struct Pasted {
    Entry entry;
    std::string bytes;
  };
  std::vector<Pasted> named;
  // The output copies the old bytes first: the disk writes them while the
  // name list is made.
  std::unique_ptr<EntryOutput> output = AppendEntries(store, reporter, true);
  {
    NameList names(store, pattern, reporter);
    for (const std::string& bytes : pasted) {
      Pasted p;
      if (!ParseEntryText(bytes, p.entry)) continue;
      p.bytes = bytes;
      std::string label = p.entry.label == kUnNamedLabel ? "" : p.entry.label;
      names.Check(label);
      if (label.empty()) continue;  // given up: this entry stays out
      if (label != p.entry.label) {
        p.bytes = WithKey(p.entry, label);
        if (!ParseEntryText(p.bytes, p.entry) || p.entry.label != label) continue;
      }
      names.Add(label);
      named.push_back(std::move(p));
    }
  }
  Rewind(store, entry);
  const auto restore = [&] {
    Rewind(store, entry);
    RestorePosition(store, entry, pattern, current.matchNumber, current.entryNumber);
  };
  if (named.empty()) {
    restore();
    return SaveOutcome::kKept;
  }
  bool written = output->Open();
  for (size_t i = 0; written && i < named.size(); ++i)
    written = output->WriteAsGiven(named[i].entry, named[i].bytes);
  const SaveOutcome outcome = written ? output->Finish() : SaveOutcome::kKept;
  if (outcome != SaveOutcome::kSaved) {
    if (outcome != SaveOutcome::kEndProgram) restore();
    return outcome;
  }
  for (const Pasted& p : named)
    if (pattern.on && !MatchPattern(p.entry, pattern)) pattern.on = false;
  ReadAddedAt(store, entry, pattern, output->LastHeaderLine());
  return SaveOutcome::kSaved;
}

SaveOutcome AddEntry(Store& store, Entry& entry, Pattern& pattern, const AddSetup& setup) {
  if (store.files.link) {
    ShowError(" ADD option disabled while in LINK mode! ");
    return SaveOutcome::kKept;
  }
  if (store.readOnlyRun) {
    ShowError(ReadOnlyRunText(store));
    return SaveOutcome::kKept;
  }
  if (store.auxFileName.empty()) {
    ShowError(" No valid aux file defined - ADD disabled! ");
    return SaveOutcome::kKept;
  }
  const int64_t size = FileSize(store.files.currentName);
  if (size + Params.freeDiskMargin > FreeSpace(store.auxFileName)) {
    ChooseAuxFile(store, store.auxFileName, AuxSpaceNeeded(size), false, setup.reporter);
    if (store.auxFileName.empty()) return SaveOutcome::kKept;
  }

  const Remembered current{entry.matchNumber, entry.entryNumber, entry.headerLine, entry.headerAt};
  const auto restore = [&] {
    Rewind(store, entry);
    RestorePosition(store, entry, pattern, current.matchNumber, current.entryNumber);
  };
  Rewind(store, entry);
  Place place;
  if (!ChoosePlace(store, entry, pattern, setup, current, place)) {
    restore();
    return SaveOutcome::kKept;
  }

  // Added at the end, the first entry's output copies the old bytes first:
  // the disk writes them while the name list is made.
  std::unique_ptr<EntryOutput> first =
      place.append ? AppendEntries(store, setup.reporter, true) : nullptr;
  NameList names(store, pattern, setup.reporter);
  Entry added;
  bool anyAdded = false;
  int scroll = 0;
  for (;;) {
    added.matchNumber = added.entryNumber = 0;
    if (anyAdded) Draw(added, store.macros, scroll, true, false);
    const std::string name = AskName();
    if (name.empty()) break;
    ClearEntry(added);
    added.label = name;
    names.Check(added.label);
    if (added.label.empty()) break;  // the name was given up
    const std::string checked = added.label;
    scroll = 0;
    if (!EntryEditor(added, true, scroll, false, setup.editor)) break;
    // A name the editor's Name command changed is checked again (one the
    // user accepted as similar is not asked about twice).
    if (added.label != checked) names.Check(added.label);
    if (added.label.empty()) {
      setup.editor.clipboard = added;
      ShowError(kNamelessNotAddedText);
      break;
    }
    // Each entry saved in the editor goes into the file at once, so that
    // an end of the program before the empty name (a closed terminal, a
    // signal) loses none of them; the next one goes right behind it.
    std::unique_ptr<EntryOutput> output =
        first          ? std::move(first)
        : place.append ? AppendEntries(store, setup.reporter)
                       : InsertEntries(store, place.line, place.headerAt, place.behind, pattern,
                                       setup.reporter);
    const SaveOutcome outcome = output->Open() && output->Write(added) ? output->Finish()
                                                                       : SaveOutcome::kKept;
    if (outcome == SaveOutcome::kEndProgram) return outcome;
    if (outcome != SaveOutcome::kSaved) {
      setup.editor.clipboard = added;
      ShowError(" The entry \"" + added.label + "\" was not added: it is in the clipboard. ");
      break;
    }
    anyAdded = true;
    names.Add(added.label);
    if (pattern.on && !MatchPattern(added, pattern)) pattern.on = false;
    ReadAddedAt(store, entry, pattern, output->LastHeaderLine());
    // Adding is allowed with required fields missing; the user is told which.
    const std::string missing = MissingRequiredFields(added);
    if (!missing.empty()) ShowMessage(" Saved; missing for " + added.type + ": " + missing + ". ");
    if (!place.append) place = Place{false, true, entry.headerLine, entry.headerAt};
    if (!Params.addMultiple) break;
  }
  if (!anyAdded) {
    restore();
    return SaveOutcome::kKept;
  }
  return SaveOutcome::kSaved;
}

}  // namespace kiplex

/*
 * Settles which file a dump goes to and opens it. PrepareDumpFile leads: it asks for a name when
 * Params.dumpFile is empty, appends without a question while settings.fileOpen is set, and
 * otherwise goes through CreateDumpFile, which lets the user choose Append or Overwrite for an
 * existing file. ChooseDumpFile stores a name only after Refusal has accepted it. Params.dumpFile
 * and settings.fileOpen carry the outcome on to the next dump.
 */
#include "dump/dump_file.h"

#include "config/parameters.h"
#include "dialogs/find_file.h"
#include "files/filenames.h"
#include "host/filesystem.h"
#include "store/aux_file.h"
#include "store/store.h"
#include "tui/colours.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

constexpr int kNameRow = 10, kNameCol = 10;

std::string AskName(int row, int col) {
  OpenWindow({row, col, 3, 60}, ShadowedBox(Colour(kDialog1)).Growing());
  std::string answer = Params.dumpFile;
  LineEditor(" Dump File: ", answer, row + 1, col + 1, 128, 58,
             ForbidAllBut(FileNameChars() + "*?"));
  CloseWindow();
  return answer;
}

// The refusal of a resolved name as the dump file; "" when it is accepted.
std::string Refusal(const Store& store, const std::string& name) {
  if (IsBibFile(store, name)) return " BIB file and dump file are the same! ";
  const FileCheck check = CheckFile(name, false);
  if (check == FileCheck::kNotRegular) return FileCheckText(check, name);
  // A missing file is accepted before the two checks below, which concern an existing one; opening
  // it for the dump creates it.
  if (check == FileCheck::kMissing) return "";
  if (IsReadOnly(name)) return " File " + name + " is Read Only! ";
  if (!host::MayWrite(name)) return " Can't open file " + name + "! ";
  return "";
}

// Writes the dump anew into `name`, or appends to it.
bool OpenExisting(const Store& store, DumpSettings& settings, DumpOutput& out,
                  const std::string& name) {
  const bool append = AskTwo(" Dump file " + name + " already exists. ", "", "Append", "Overwrite");
  if (out.Open(name, append, RecoveryPlace(store)) == 0) return true;
  ShowError(" Can't open file " + name + "! ");
  settings.fileOpen = false;
  return false;
}

// False when the name is left empty or an existing file can't be opened. The name is read again
// after ChooseDumpFile, since the user may have given another; if that one doesn't exist yet, it
// is created below. A failed creation asks anew, and the next turn looks again for an existing
// file.
bool CreateDumpFile(const Store& store, DumpSettings& settings, DumpOutput& out) {
  for (;;) {
    std::string name = DumpFileName();
    if (FileExists(name)) {
      ChooseDumpFile(store, settings, false, kNameRow, kNameCol);
      if (Params.dumpFile.empty()) return false;
      name = DumpFileName();
      if (FileExists(name)) return OpenExisting(store, settings, out, name);
    }
    if (out.Open(name, false, RecoveryPlace(store)) == 0) return true;
    ShowError(" Can't create dump file " + Params.dumpFile + "! ");
    ChooseDumpFile(store, settings, true, kNameRow, kNameCol);
    if (Params.dumpFile.empty()) return false;
  }
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
  return ExpandPath(a) == ExpandPath(b) || SameFile(a, b);
}

bool DumpSettings::LabelsOnly() const {
  for (int f = 1; f <= kMaxFields; ++f)
    if (fields.field[f]) return false;
  return true;
}

void SetDumpFileName(DumpSettings& settings, const std::string& name) {
  // The same name leaves fileOpen alone, so later dumps go on appending; a different one clears
  // it, so that an existing file brings up the question again.
  if (name == Params.dumpFile) return;
  Params.dumpFile = name;
  settings.fileOpen = false;
  settings.newName = true;
}

bool IsBibFile(const Store& store, const std::string& name) {
  const BibFileTable& files = store.files;
  if (!files.link) return SameName(name, files.currentName);
  for (int i = 1; i <= files.linkCount; ++i)
    if (SameName(name, files.slot[files.linkOrder[i]].name)) return true;
  return false;
}

std::string DumpFileName() {
  PathParts parts = SplitPath(Params.dumpFile);
  // With ".bib" as the default extension, "out" becomes "out.bib" before it is expanded.
  if (parts.extension.empty()) parts.extension = Params.defaultExtension;
  return ExpandPath(parts.directory + parts.name + parts.extension);
}

void ChooseDumpFile(const Store& store, DumpSettings& settings, bool showDialog, int row, int col) {
  // From the second turn on `ask` is true, so a refused DumpFile leads to the question instead of
  // being checked again without end.
  for (bool ask = showDialog;; ask = true) {
    std::string name = ask ? AskName(row, col) : Params.dumpFile;
    if (name.empty()) {
      Params.dumpFile.clear();
      settings.fileOpen = false;
      settings.newName = true;
      return;
    }
    name = ResolveFileName(name, Params.defaultExtension, FileUse::kWrite);
    if (name.empty()) continue;
    const std::string refusal = Refusal(store, name);
    if (!refusal.empty()) {
      ShowError(refusal);
      continue;
    }
    SetDumpFileName(settings, name);
    return;
  }
}

bool PrepareDumpFile(const Store& store, DumpSettings& settings, DumpOutput& out) {
  if (Params.dumpFile.empty()) {
    settings.newName = true;
    ChooseDumpFile(store, settings, true, kNameRow, kNameCol);
    settings.fileOpen = false;
    if (Params.dumpFile.empty()) return false;
  }
  bool opened = false;
  // A file from an earlier dump that can't be opened again is not the end: CreateDumpFile then
  // takes over.
  if (settings.fileOpen) {
    opened = out.Open(DumpFileName(), true, RecoveryPlace(store)) == 0;
    if (!opened) settings.fileOpen = false;
  }
  if (!opened && !CreateDumpFile(store, settings, out)) return false;
  settings.newName = false;
  settings.fileOpen = true;
  return true;
}

}  // namespace kiplex

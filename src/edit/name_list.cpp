#include "edit/name_list.h"

#include <future>
#include <string>
#include <vector>

#include "config/parameters.h"
#include "files/filenames.h"
#include "store/aux_file.h"
#include "store/bib_reader.h"
#include "store/entry_extent.h"
#include "store/navigation.h"
#include "store/rebuild.h"
#include "store/store.h"
#include "tui/colours.h"
#include "tui/forbidden_set.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

std::string FoldLetters(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The text is `folded` (in lower case), letter case aside.
bool SameFolded(const std::string& text, const std::string& folded) {
  if (text.size() != folded.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != folded[i]) return false;
  }
  return true;
}

// A place for the list that is not the aux file itself: a new file beside
// it, else a memory pool.
std::string ApartFromAux(const Store& store) {
  std::string name = MakeTempFile(DirectoryOf(store.auxFileName));
  if (!name.empty()) return name;
  if (store.xmsAllowed) return "[xms]";
  if (store.emsAllowed) return "[ems]";
  return "";
}

// False when the user gave the name up (the close button).
bool AskNewName(std::string& name) {
  OpenWindow({4, 13, 3, 50}, ShadowedBox(Colour(kDialog1)).Growing());
  const bool left = LineEditor(" Enter new entry name: ", name, 5, 14, 50, 48, LabelForbidden());
  CloseWindow();
  return left;
}

// Reads the list for `name`; false when the user must give another one.
bool Accepted(TextStream& list, const std::string& name) {
  list.Seek(0);
  list.Reset();
  const std::string folded = FoldLetters(name);
  bool accepted = true;
  std::string line;
  while (accepted && !list.Eof()) {
    list.ReadLine(line);
    if (line.empty()) break;
    if (line == name) {
      accepted = false;
      ShowError(" The name \"" + name + "\" already exists! ");
    } else if (SameFolded(line, folded)) {
      accepted =
          AskTwo(" \"" + name + "\" is similar to \"" + line + "\"! ", "", "Accept", "Reject");
    }
  }
  list.Close();
  return accepted;
}

// The keys of the file's items of types the configuration does not declare
// (@string, @preamble and @comment have none), each item found where its
// "@" begins a line or follows a closing delimiter on it.
template <class Take>
void UndeclaredKeys(const std::string& fileName, Take&& take) {
  BibReader reader;
  if (reader.Open(fileName) != 0) return;
  std::string_view line;
  while (reader.NextLineWith('@', line)) {
    for (size_t at = line.find('@'); at != std::string_view::npos; at = line.find('@', at + 1)) {
      const size_t before = line.find_last_not_of(" \t", at == 0 ? std::string_view::npos : at - 1);
      const bool starts = at == 0 || before == std::string_view::npos ||
                          line[before] == '}' || line[before] == ')' ||
                          (reader.LineCount() == 1 && before == 2 && line.substr(0, 3) == "\xEF\xBB\xBF");
      if (!starts) continue;
      const std::string_view header = line.substr(at);
      // Most items are of declared types: the type alone tells.
      const std::string type = HeaderType(header);
      if (type.empty() || EntryTypeNumber(type) != 0 || type == "string" || type == "preamble" ||
          type == "comment" || KeyContinues(header))
        continue;
      const EntryKey key = SplitHeader(header).key;
      if (key.label != kUnNamedLabel) take(key.label);
    }
  }
}

}  // namespace

void BuildNameList(Store& store, std::unique_ptr<TextStream>& list, Pattern& pattern,
                   std::string& listName, Entry& work, const std::string& oldName,
                   StoreReporter& reporter) {
  if (!Params.checkDuplicate) return;
  if (!Params.auxName2.empty()) {
    listName = IsMemoryAux(FoldLetters(Params.auxName2)) ? FoldLetters(Params.auxName2)
                                                         : ExpandPath(Params.auxName2);
  } else {
    ChooseAuxFile(store, listName, Params.freeListRequired, true, reporter);
    if (!listName.empty() && !IsMemoryAux(listName) && listName == store.auxFileName)
      listName = ApartFromAux(store);
  }
  if (listName.empty()) {
    ShowError(" Can't open aux list file - CheckDuplicate deactivated! ");
    Params.checkDuplicate = false;
    return;
  }
  if (store.debugMessages) ShowMessage(" List file = \"" + listName + "\" ");
  list = MakeStream(listName, 2048, "elistaux.mem", true);
  // Made without a name, the list needs none: the name that was taken to
  // find a place for it goes at once, so that nothing is left behind.
  if (list->Base().Unnamed()) EraseFile(listName);

  // The keys of undeclared items are gathered on a thread of their own
  // while the entries are read; they follow the entries' labels in the list.
  std::future<std::vector<std::string>> undeclared =
      std::async(std::launch::async, [fileName = store.files.currentName, oldName] {
        std::vector<std::string> labels;
        UndeclaredKeys(fileName, [&](const std::string& label) {
          if (label != oldName) labels.push_back(label);
        });
        return labels;
      });
  const bool wasOn = pattern.on;
  pattern.on = false;
  Rewind(store, work);
  list->Seek(0);
  list->Rewrite();
  for (int32_t n = 1;; ++n) {
    bool ok = true;
    GotoEntry(store, work, n, false, "", pattern, ok);
    if (!ok || work.entryNumber < n) break;
    if (work.label != oldName) list->WriteLine(work.label);
  }
  // A read error of that thread ends the program here, as it would have there.
  for (const std::string& label : undeclared.get()) list->WriteLine(label);
  pattern.on = wasOn;
  list->Close();
  Rewind(store, work);
  if (!list->StatusOk()) {
    DisposeStreamAndErase(list, listName);
    ShowError(" Can't open aux list file - CheckDuplicate deactivated! ");
    Params.checkDuplicate = false;
  }
}

void CheckEntryName(TextStream* list, std::string& name) {
  for (;;) {
    if (name.empty()) ShowError(" Entry must have a name! ");
    else if (Forbids(LabelForbidden(), name))
      ShowError(" \"" + name + "\" can't be a key: blanks and , = { } ( ) \" # % ' ~ \\ are not allowed. ");
    else if (!Params.checkDuplicate || !list || Accepted(*list, name)) return;
    if (!AskNewName(name)) {
      name.clear();
      return;
    }
  }
}

}  // namespace kiplex

#include "edit/name_list.h"

#include "config/parameters.h"
#include "edit/line_editor.h"
#include "files/filenames.h"
#include "store/aux_file.h"
#include "store/navigation.h"
#include "store/rebuild.h"
#include "store/store.h"
#include "tui/colours.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

bool IsMemoryName(const std::string& name) { return name == "[xms]" || name == "[ems]"; }

std::string FoldLetters(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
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
  OpenWindow(4, 13, 3, 50, Colour(kDialog1), Colour(kDialog1), 2, Colour(kShadowAttr),
             Colour(kShadowSide), 1);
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
    } else if (FoldLetters(line) == folded) {
      accepted =
          AskTwo(" \"" + name + "\" is similar to \"" + line + "\"! ", "", "Accept", "Reject");
    }
  }
  list.Close();
  return accepted;
}

}  // namespace

void BuildNameList(Store& store, std::unique_ptr<TextStream>& list, Pattern& pattern,
                   std::string& listName, Entry& work, const std::string& oldName,
                   StoreReporter& reporter) {
  if (!Params.checkDuplicate) return;
  if (!Params.auxName2.empty()) {
    listName = IsMemoryName(FoldLetters(Params.auxName2)) ? FoldLetters(Params.auxName2)
                                                          : ExpandPath(Params.auxName2);
  } else {
    ChooseAuxFile(store, listName, Params.freeListRequired, true, reporter);
    if (!listName.empty() && !IsMemoryName(listName) && listName == store.auxFileName)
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
    else if (!Params.checkDuplicate || !list || Accepted(*list, name)) return;
    if (!AskNewName(name)) {
      name.clear();
      return;
    }
  }
}

}  // namespace kiplex

#include "store/aux_file.h"

#include <algorithm>

#include "bib/line_text.h"
#include "config/dir_list.h"
#include "config/parameters.h"
#include "files/filenames.h"
#include "host/filesystem.h"
#include "store/store.h"

namespace kiplex {

namespace {

void Debug(const Store& store, StoreReporter& reporter, const std::string& text) {
  if (store.debugMessages) reporter.Message(text);
}

// Creates the file when it does not exist yet, to prove the place writable;
// a file that is already there is only tested, never emptied or erased.
bool ProveWritable(const std::string& name, bool* created) {
  *created = false;
  if (FileExists(name)) return !IsReadOnly(name);
  const std::string made = CreateEmptyFile(name) ? name : "";
  *created = !made.empty();
  return *created;
}

std::vector<std::string> ListElements(const std::string& list) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : list + ";") {
    if (c == ';' || c == ' ' || c == '{' || c == '}') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// The " Enter new AuxDir: " question; the answer replaces AuxDir.
void AskNewAuxDir(StoreReporter& reporter) {
  const std::string answer = reporter.AskAuxDir(Params.auxDir);
  Params.auxDir = answer.empty() ? std::string() : NormaliseDirList(answer, "AuxDir", reporter);
}

void ChooseFixedName(const Store& store, std::string& aux, int64_t needed,
                     StoreReporter& reporter) {
  const std::string fixed = Params.auxName1;
  aux = IsMemoryAux(LowerAscii(fixed)) ? LowerAscii(fixed) : ExpandPath(fixed);
  if (!IsMemoryAux(aux) && !IsLegalFileName(aux)) {
    reporter.Error(" AuxName \"" + aux + "\" is illegal - file editing disabled! ");
    aux.clear();
    return;
  }
  bool created = false;
  const bool writable = aux == "[xms]"   ? store.xmsAllowed
                        : aux == "[ems]" ? store.emsAllowed
                                         : ProveWritable(aux, &created);
  if (!writable) {
    reporter.Error(" Can't write to AuxName \"" + aux + "\" - file editing disabled. ");
    aux.clear();
    return;
  }
  if (created) EraseFile(aux);
  // There are no drive letters: the place named is the aux file's directory.
  const std::string place = IsMemoryAux(aux) ? aux : DirectoryOf(aux);
  if (FreeSpace(aux) < needed &&
      reporter.AskTwo(" Not enough disk space in drive " + place + ": for auxiliary file. ", "",
                      "Disable file edit", "Use anyway"))
    aux.clear();
}

// One pass over the AuxDir list; the first place that offers a writable
// file with enough room wins.
void SearchAuxDir(const Store& store, std::string& aux, int64_t needed, StoreReporter& reporter) {
  const std::string bibDir = DirectoryOf(store.files.currentName);
  aux.clear();
  for (std::string element : ListElements(Params.auxDir)) {
    // The file's own directory is a name, not list text: blanks in it stay.
    for (size_t at; (at = element.find("[bibdir]")) != std::string::npos;)
      element.replace(at, 8, bibDir);
    if (element == "[xms]") {
      if (store.xmsAllowed) aux = element;
    } else if (element == "[ems]") {
      if (store.emsAllowed) aux = element;
    } else {
      std::string dir = element == "." ? "" : element;
      if (!dir.empty() && dir.back() != '/') dir += '/';
      if (!IsLegalDir(dir)) {
        Debug(store, reporter, " Auxdir: \"" + element + "\" is not a valid path string. ");
        continue;
      }
      aux = MakeTempFile(dir);
      if (aux.empty()) Debug(store, reporter, " Auxdir: Couldn't write to \"" + element + "\". ");
    }
    if (!aux.empty() && FreeSpace(aux) < needed) {
      Debug(store, reporter, " Auxdir: Not enough free space in \"" + element + "\". ");
      if (!IsMemoryAux(aux)) EraseFile(aux);
      aux.clear();
    }
    if (!aux.empty()) break;
  }
  if (aux.empty()) {
    reporter.Error(" Can't find a good aux directory! ");
  } else if (!IsMemoryAux(aux)) {
    // The place made a file of that name just now; it must still be ours
    // to write.
    const bool writable = FileExists(aux) && !IsReadOnly(aux);
    EraseFile(aux);
    if (!writable) {
      reporter.Error(" Can't write to aux file! ");
      aux.clear();
    }
  }
}

}  // namespace

void ChooseAuxFile(const Store& store, std::string& aux, int64_t needed, bool keepOld,
                   StoreReporter& reporter) {
  if (Params.auxDir.empty()) {
    aux.clear();
    return;
  }
  if (!aux.empty() && !keepOld) EraseFile(aux);
  if (!Params.auxName1.empty()) {
    if (aux.empty()) ChooseFixedName(store, aux, needed, reporter);
  } else {
    do {
      SearchAuxDir(store, aux, needed, reporter);
      if (aux.empty()) AskNewAuxDir(reporter);
    } while (aux.empty() && !Params.auxDir.empty());
  }
  Debug(store, reporter, " Aux file is \"" + aux + "\" ");
}

std::string RecoveryPlace(const Store& store) {
  if (!store.auxFileName.empty() && !IsMemoryAux(store.auxFileName))
    return DirectoryOf(store.auxFileName);
  // In memory: beside the file, else in the current directory.
  const std::string beside = DirectoryOf(store.files.currentName);
  if (!store.files.currentName.empty() && host::MayWrite(beside)) return beside;
  return host::CurrentDirectory() + "/";
}

std::vector<std::string> RecoveryPlaces(const Store& store, const std::string& file) {
  return {RecoveryPlace(store), DirectoryOf(file), host::CurrentDirectory() + "/"};
}

bool IsMemoryAux(const std::string& auxName) { return auxName == "[xms]" || auxName == "[ems]"; }

int64_t AuxSpaceNeeded(int64_t fileSize) {
  return std::max<int64_t>(Params.freeDiskMinimum, fileSize + Params.freeDiskMargin);
}

}  // namespace kiplex

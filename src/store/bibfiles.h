// The table of bibliography files (eight slots), the current file and LINK
// mode, in which several files are read one after the other as one database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kiplex {

constexpr int kMaxBibFiles = 8;

struct BibFile {
  std::string name;             // full path; empty = slot not used
  int32_t savedHeaderLine = 0;  // position when the file was last left
  int32_t savedMatchNumber = 0;
  int32_t savedEntryNumber = 0;  // 0 = no saved position
  int32_t matchBase = 0;         // LINK: matching entries in the files before this one
  int32_t entryBase = 0;         // LINK: entries in the files before this one
  bool savedBackupDone = false;
};

struct BibFileTable {
  BibFile slot[kMaxBibFiles + 1];  // 1..8
  int current = 1;                 // current file index
  std::string currentName;         // copy of the current slot's name
  bool readOnly = false;           // the current file may not be written
  bool backupDone = false;         // BackupDone of the current file
  bool link = false;               // LINK mode
  int linkCount = 0;
  int linkOrder[kMaxBibFiles + 1] = {};  // 1..linkCount: slot numbers
  int linkPosition = 1;

  // Slot k (1..8) names the file `name` (empty: the slot is not used).
  void Name(int k, const std::string& name) { slot[k].name = name; }
  // No slot is current yet (while the files of the command line are asked).
  void NoneCurrent() { current = 0; }
  // Slot k becomes the current file; its name is the current name.
  void MakeCurrent(int k) {
    current = k;
    currentName = slot[k].name;
  }
  // The current slot is current again after another one was: its name and
  // its BackupDone come back.
  void ReturnToCurrent() {
    currentName = slot[current].name;
    backupDone = slot[current].savedBackupDone;
  }
  void SetReadOnly(bool on) { readOnly = on; }
  void SetBackupDone(bool done) { backupDone = done; }
  // LINK mode asked for (by the command line), or not.
  void AskLink(bool on) { link = on; }
  // LINK mode, when asked for, links the files that can be read, once each
  // (see CollectLinkOrder); it ends when fewer than two are left. Reading
  // starts at the first one of the order.
  void StartLink(std::vector<std::string>* notices);
};

// Fills linkOrder with the slots naming files that can be read, in slot
// order, and returns how many there are; linkCount and LINK mode are the
// caller's. A file named in two slots (the same device and inode, say
// through a link) is linked once, at its first slot; for each later one
// `notices` (when given) gets " NAME is the same file as FIRST - linked once. ".
int CollectLinkOrder(BibFileTable& files, std::vector<std::string>* notices = nullptr);

// Both tables are in LINK mode over the same files in the same order.
bool SameLinkedFiles(const BibFileTable& a, const BibFileTable& b);

}  // namespace kiplex

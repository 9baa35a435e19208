/*
 * Works out which slots LINK mode reads and in what order, and compares two such orders. StartLink
 * stores the count CollectLinkOrder returns, and SameLinkedFiles compares only that many places.
 */
#include "store/bibfiles.h"

#include "files/filenames.h"

namespace kiplex {

void BibFileTable::StartLink(std::vector<std::string>* notices) {
  if (link) {
    linkCount = CollectLinkOrder(*this, notices);
    if (linkCount < 2) link = false;
  }
  linkPosition = 1;
}

int CollectLinkOrder(BibFileTable& files, std::vector<std::string>* notices) {
  int count = 0;
  for (int k = 1; k <= kMaxBibFiles; ++k) {
    const std::string& name = files.slot[k].name;
    if (name.empty() || !IsReadable(name)) continue;
    int first = 0;
    // Compares with the slots already accepted: if slots 1, 3 and 4 are readable and 4 is the same
    // file as 1, the order is 1, 3 and the count 2.
    for (int i = 1; i <= count && first == 0; ++i)
      if (SameFile(files.slot[files.linkOrder[i]].name, name)) first = files.linkOrder[i];
    if (first == 0) {
      files.linkOrder[++count] = k;
    } else if (notices) {
      notices->push_back(" " + name + " is the same file as " + files.slot[first].name +
                         " - linked once. ");
    }
  }
  return count;
}

bool SameLinkedFiles(const BibFileTable& a, const BibFileTable& b) {
  if (!a.link || !b.link || a.linkCount != b.linkCount) return false;
  for (int i = 1; i <= a.linkCount; ++i)
    if (a.linkOrder[i] != b.linkOrder[i] ||
        a.slot[a.linkOrder[i]].name != b.slot[b.linkOrder[i]].name)
      return false;
  return true;
}

}  // namespace kiplex

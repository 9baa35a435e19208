/*
 * Packs the numbers of usable slots together from linkOrder[1] on.
 */
#include "store/bibfiles.h"

#include "files/filenames.h"

namespace kiplex {

int CollectLinkOrder(BibFileTable& files) {
  int count = 0;
  for (int k = 1; k <= kMaxBibFiles; ++k)
    if (!files.slot[k].name.empty() && FileExists(files.slot[k].name)) files.linkOrder[++count] = k;
  // Elements of linkOrder beyond count keep their old values.
  return count;
}

}  // namespace kiplex

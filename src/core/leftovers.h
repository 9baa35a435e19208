// What an earlier run that was killed left beside the files this one
// opens: its temporary files, removed (and said so once), and the recovery
// file of a save made in place, offered back.
#pragma once

namespace kiplex {

class Store;

// Run at start, once the files and the aux place are chosen. A restored
// current file is opened again.
void TakeCareOfLeftovers(Store& store);

}  // namespace kiplex

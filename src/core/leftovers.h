// What an earlier run that was killed left beside the files this one
// opens, at start or when a file is first named later: its temporary
// files, removed (and said so once for each look), and the recovery file of
// a save made in place, offered back once.
#pragma once

namespace kiplex {

class Store;

// Run at start, once the files and the aux place are chosen, and again
// whenever they may have changed (the Files command): only the files and
// directories not looked at before in the run are. A restored current file
// is opened again.
void TakeCareOfLeftovers(Store& store);

}  // namespace kiplex

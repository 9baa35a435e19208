// The Files dialog: the eight bibliography-file slots and the dump file,
// their names changed, the current file chosen and LINK mode switched, all
// on copies that take effect only when the dialog is left with Enter.
#pragma once

#include <string>

#include "store/store_reporter.h"

namespace kiplex {

class Store;

// Returns true when the user accepted (the store's slots and LINK mode are
// then the dialog's, and `dumpName` holds the dump file name chosen), false
// after Esc (nothing changed). A new choice of the aux file reports through
// `reporter`.
bool FilesDialog(Store& store, StoreReporter& reporter, std::string& dumpName);

}  // namespace kiplex

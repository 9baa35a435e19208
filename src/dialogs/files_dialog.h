// The Files dialog: the eight bibliography-file slots and the dump file,
// their names changed, the current file chosen and LINK mode switched, all
// on copies that take effect only when the dialog is left with Enter.
#pragma once

#include "store/store_reporter.h"

namespace kiplex {

class Store;

// Returns true when the user accepted (the store's slots, LINK mode and the dump
// file name are then the dialog's), false after Esc (nothing changed). A
// new choice of the aux file reports through `reporter`.
bool FilesDialog(Store& store, StoreReporter& reporter);

}  // namespace kiplex

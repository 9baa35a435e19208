// The Options dialog: a form of eleven rows in which the run-time options
// set by the configuration (swapping, the yes/no switches, the field
// delimiter, AuxDir and TexInputs, the saved layout and the decoded view)
// are changed on copies, taking effect when accepted.
#pragma once

#include "store/store_reporter.h"

namespace kiplex {

class Store;

// A changed list's errors and a new choice of the aux file go through `reporter`.
void OptionsDialog(Store& store, StoreReporter& reporter);

}  // namespace kiplex

// The register window: the 36 memory registers in two columns, from which
// the user picks one by its key or by a click on its row.
#pragma once

#include "bib/registers.h"

namespace kiplex {

// Returns the chosen key ("0".."9", "A".."Z"), or 0 when the user cancelled
// or, in recall mode, when every register is empty (after saying so). In
// recall mode only registers that hold text can be chosen.
char ChooseRegister(const RegisterTable& registers, bool recall);

}  // namespace kiplex

// The Options dialog: a form of nine rows in which the run-time options set
// by the configuration (swapping, the yes/no switches, the field delimiter,
// AuxDir and TexInputs) are changed on copies, taking effect when accepted.
#pragma once

namespace kiplex {

void OptionsDialog();

}  // namespace kiplex

// The bibliography-file question: asks for a name (or takes the one given),
// resolves it along TexInputs, and offers to create a file that does not
// exist yet.
#pragma once

#include <string>

namespace kiplex {

// Resolves `name` in place; empty when the user gave up. `askFirst` asks
// before the first try; `test` requires an existing file (or one the user
// agrees to create); a file that exists but cannot be read is refused
// always, with its box and the question again. `threeButtons` offers
// "Abort" besides "New name" and "Create". The box stands at (row, col). A name that is no
// regular file (a directory, FIFO or device) is refused: an answer to the
// question with the box NotRegularFileText and the question again; the
// name given without asking by returning false, with `name` resolved, for
// the caller to say so.
bool AskBibFile(std::string& name, bool askFirst, bool test, bool threeButtons, bool& readOnly,
                int row, int col);

// " NAME is not a regular file! "
std::string NotRegularFileText(const std::string& name);

}  // namespace kiplex

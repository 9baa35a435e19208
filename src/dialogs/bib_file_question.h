// The bibliography-file question: asks for a name (or takes the one given),
// resolves it along TexInputs, and offers to create a file that does not
// exist yet.
#pragma once

#include <string>

namespace kiplex {

// Resolves `name` in place; empty when the user gave up. `askFirst` asks
// before the first try; `test` requires an existing readable file (or one
// the user agrees to create); `threeButtons` offers "Abort" besides "New
// name" and "Create". The box stands at (row, col).
void AskBibFile(std::string& name, bool askFirst, bool test, bool threeButtons, bool& readOnly,
                int row, int col);

}  // namespace kiplex

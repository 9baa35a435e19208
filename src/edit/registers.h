// The 36 memory registers, keyed "0".."9" and "A".."Z", each a text of at
// most 255 characters; held in a table indexed by the key's character code.
#pragma once

#include <string>

namespace kiplex {

// The register of a key (upper case letter or digit); other keys have none.
bool IsRegisterKey(char key);
std::string& Register(char key);
void ClearRegisters();

}  // namespace kiplex

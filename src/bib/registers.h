// The 36 memory registers, keyed "0".."9" and "A".."Z", each a text of at
// most 255 characters; held in a table indexed by the key's character code.
#pragma once

#include <string>
#include <string_view>

namespace kiplex {

constexpr int kRegisterLength = 255;

// The register of a key (upper case letter or digit); other keys have none.
bool IsRegisterKey(char key);
std::string& Register(char key);
// Stores the text's first 255 characters (a UTF-8 sequence counts as one).
void StoreRegister(char key, std::string_view text);
// Whether any register holds text.
bool AnyRegisterHeld();
void ClearRegisters();

}  // namespace kiplex

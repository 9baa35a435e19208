// The key sequences a terminfo entry declares (cursor keys, the editing
// block, F1 to F12, Shift-Tab, the keypad's Enter), for the key decoder to
// match first.
#pragma once

#include <string>
#include <vector>

#include "host/key_decoder.h"

namespace kiplex {

struct KeySequence {
  std::string sequence;
  TermKey key;
};

// Of the entry the terminal library has loaded.
std::vector<KeySequence> LoadedTerminfoKeys();
// Of the entry named `term`, read without touching any terminal; false when
// the entry cannot be found.
bool TerminfoKeysOf(const std::string& term, std::vector<KeySequence>& keys);

}  // namespace kiplex

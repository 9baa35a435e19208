// The characters that typing must not put into an edited text, as a set of
// bytes. A character of several bytes (a UTF-8 sequence) is refused when any
// of its bytes is in the set.
#pragma once

#include <bitset>
#include <string_view>

namespace kiplex {

using ForbiddenSet = std::bitset<256>;

// Every byte but the accepted ones.
ForbiddenSet ForbidAllBut(std::string_view accepted);
// The control codes 0x00..0x1F and 0x7F: UTF-8 characters go in.
ForbiddenSet ForbidControl();
// The control codes 0x00..0x1F and the bytes 0x7F..0xFF.
ForbiddenSet ForbidControlAndHigh();
// What a label may not hold, in every dialog that takes a key: those and
// the characters a file cannot read back in a key (the blank and
// , = { } ( ) " # % ' ~ \).
ForbiddenSet LabelForbidden();
bool Forbids(const ForbiddenSet& set, std::string_view character);

}  // namespace kiplex

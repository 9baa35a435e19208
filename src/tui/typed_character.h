// A typed character as the editors take it: the first byte read, the rest
// of its UTF-8 sequence following at once; and the editors' next key, which
// may be one read ahead while a character was gathered.
#pragma once

#include <cstdint>
#include <string>

namespace kiplex {

// The whole character that `lead` starts, its continuation bytes read from
// the keyboard; "" when the bytes are no valid UTF-8. A byte read ahead that
// starts something else is left in `pending` (else -1) for the next key.
std::string ReadTypedCharacter(uint8_t lead, int& pending);

// The key left in `pending` (which is then cleared), else the next key or
// mouse event; text pasted meanwhile is typed.
uint8_t NextEditorKey(int& pending);

}  // namespace kiplex

/*
 * Gathers the bytes of one UTF-8 character from the keyboard and passes a byte read too far to the
 * next key request through the caller's pending value.
 */
#include "tui/typed_character.h"

#include "text/text.h"
#include "tui/input.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

// Number of continuation bytes a UTF-8 lead byte announces; -1 for a byte
// that cannot start a character.
int Continuations(uint8_t lead) {
  if (lead < 0x80) return 0;
  // 0xC0 and 0xC1 could only begin overlong forms, so they are refused.
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

}  // namespace

std::string ReadTypedCharacter(uint8_t lead, int& pending) {
  pending = -1;
  const int more = Continuations(lead);
  if (more < 0) return "";
  std::string ch(1, static_cast<char>(lead));
  // Asking KeyPressed first keeps a sequence cut short from blocking in ReadKey.
  while (static_cast<int>(ch.size()) <= more && KeyPressed()) {
    const uint8_t next = ReadKey();
    if ((next & 0xC0) != 0x80) {
      pending = next;
      break;
    }
    ch += static_cast<char>(next);
  }
  // For lead 0xE2, ch must hold three bytes.
  if (static_cast<int>(ch.size()) != more + 1 || BytesOfChars(ch, 1) != ch.size()) return "";
  return ch;
}

uint8_t NextEditorKey(int& pending) {
  if (pending < 0) {
    const PasteUseScope typed(PasteUse::kTyped);
    return ReadKeyOrMouse();
  }
  const auto key = static_cast<uint8_t>(pending);
  pending = -1;
  return key;
}

}  // namespace kiplex

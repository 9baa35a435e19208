// Turns the bytes a terminal sends into the program's input: one-byte key
// codes (0 + scan code for extended keys, Esc + letter as Alt), and xterm
// mouse reports. Escape sequences come from a built-in table and terminfo.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "host/mouse_decoder.h"
#include "host/terminal.h"

namespace kiplex {

// Scan codes of the extended keys the terminal can report.
namespace scan {
constexpr uint8_t kShiftTab = 0x0F, kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B,
                  kRight = 0x4D, kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52,
                  kDel = 0x53, kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75,
                  kCtrlPgDn = 0x76, kCtrlHome = 0x77, kCtrlPgUp = 0x84;
}  // namespace scan

// The scan code of a letter key (either case), as Alt-letter reports it;
// 0 for anything that is not an ASCII letter.
uint8_t LetterScanCode(char letter);

class KeyDecoder {
 public:
  KeyDecoder();  // knows the sequences of xterm, VT100, rxvt and the Linux console

  // Teaches one more sequence (from terminfo): an escape sequence and the
  // key bytes it stands for. Sequences not starting with Esc are ignored.
  void AddSequence(const std::string& sequence, const std::string& keys);

  // Takes bytes as they arrived; complete keys and reports go to Take().
  void Feed(std::string_view bytes);
  // Whether bytes are held back because they may begin a sequence.
  bool Pending() const { return !buffer_.empty(); }
  // The Esc delay ran out: held bytes are taken as typed (a lone Esc is 27).
  void TimeOut();

  bool Take(InputEvent& ev);
  // Forgets held bytes and buttons, when the terminal is taken afresh.
  void Reset();

 private:
  void Decode(bool timedOut);
  // Length of the sequence at the start of rest, or 0 when none is complete;
  // sets incomplete when more bytes could still make one.
  size_t MatchTable(std::string_view rest, bool& incomplete, std::string& keys) const;
  void PushKey(uint8_t key);

  std::map<std::string, std::string> sequences_;
  std::string buffer_;
  std::deque<InputEvent> events_;
  MouseDecoder mouse_;
};

}  // namespace kiplex

// Turns the bytes a terminal sends into the program's input: one-byte key
// codes (0 + scan code for extended keys, the PC's codes for Alt
// combinations), the wheel as PgUp/PgDn and xterm mouse reports. Escape
// sequences are matched against the terminal's terminfo entries first and
// the common xterm/VT forms second; whatever matches nothing is dropped whole.
// A bracketed paste becomes one paste event whose text is data: the control
// and escape sequences inside it (a start and end marker nested in it too)
// are dropped, never decoded as keys.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "host/mouse_decoder.h"
#include "host/scan_codes.h"
#include "host/terminal.h"

namespace kiplex {

// The keys a terminal names in its escape sequences.
enum class TermKey {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kShiftTab,
  kKeypadEnter,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12
};
// Modifier bits as xterm counts them (its parameter minus 1).
enum Modifier { kModShift = 1, kModAlt = 2, kModCtrl = 4 };

// The key bytes of a key with modifiers: "\0" + scan code, "\r" for the
// keypad's Enter, or empty when the PC keyboard has no code for it.
std::string KeyBytes(TermKey key, int modifiers);

// The scan code of a letter key (either case), as Alt-letter reports it;
// 0 for anything that is not an ASCII letter.
uint8_t LetterScanCode(char letter);
// The PC's extended code for Alt with this byte (a letter, a digit, "-",
// "=", punctuation, Enter, Tab or Backspace), 0 when it has none.
uint8_t AltScanCode(unsigned char c);

class KeyDecoder {
 public:
  // Teaches a sequence from the terminal's terminfo entry. Sequences not
  // starting with Esc are ignored.
  void AddSequence(const std::string& sequence, TermKey key);

  // Takes bytes as they arrived; complete keys and reports go to Take().
  void Feed(std::string_view bytes);
  // Whether bytes are held back because they may begin a sequence, or a
  // paste has begun and not ended.
  bool Pending() const { return !buffer_.empty() || inPaste_; }
  bool InPaste() const { return inPaste_; }
  // The Esc delay ran out: held bytes are taken as they are (a lone Esc is
  // 27). Inside a paste (after a longer gap) the paste ends with the text
  // that arrived, as if its end marker had been lost; a sequence cut short
  // in it is dropped.
  void TimeOut();

  bool Take(InputEvent& ev);
  // Forgets held bytes and buttons, when the terminal is taken afresh.
  void Reset();

 private:
  // What the bytes at the start of rest (an Esc) are: a complete sequence of
  // `length` bytes naming a key (or none the program has a code for), or
  // the start of one.
  struct Match {
    size_t length = 0;
    bool incomplete = false;
    bool hasKey = false;
    TermKey key = TermKey::kUp;
    int modifiers = 0;
    void Set(TermKey k, int mods) {
      hasKey = true;
      key = k;
      modifiers = mods;
    }
    std::string Keys() const { return hasKey ? KeyBytes(key, modifiers) : std::string(); }
  };
  Match MatchTerminfo(std::string_view rest) const;
  Match MatchSequence(std::string_view rest, bool timedOut) const;
  size_t Decode(std::string_view rest, bool timedOut);
  // Inside a paste: takes the text of rest up to a sequence not yet
  // complete; returns the bytes used, 0 to wait for more.
  size_t DecodePaste(std::string_view rest);
  void KeepPasted(char c);
  void EndPaste();
  void PushKeys(const std::string& keys);

  std::map<std::string, TermKey> terminfo_;
  std::string buffer_;
  std::deque<InputEvent> events_;
  MouseDecoder mouse_;
  bool inPaste_ = false;
  bool inString_ = false;  // inside a paste, in a string sequence (OSC, DCS, ...)
  int pasteDepth_ = 0;  // start markers inside the paste not yet ended
  InputEvent paste_;
};

}  // namespace kiplex

#include "host/key_decoder.h"

#include <cstring>

namespace kiplex {

namespace {

constexpr unsigned char kEsc = 0x1B;
// A control sequence longer than this is not one a terminal sends for a key.
constexpr size_t kLongestSequence = 32;
// The markers a terminal puts around pasted text in bracketed paste mode.
constexpr std::string_view kPasteStart = "\x1b[200~", kPasteEnd = "\x1b[201~";

std::string Extended(uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
bool IsParameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }

// The numbers of a parameter string such as "1;5" (missing ones are 0).
void Numbers(std::string_view params, int& first, int& second) {
  first = second = 0;
  int* at = &first;
  for (char c : params) {
    if (c == ';') {
      if (at == &second) return;
      at = &second;
    } else if (c >= '0' && c <= '9') {
      *at = std::min(*at * 10 + (c - '0'), 1000);
    }
  }
}

// xterm's modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...) as modifier bits.
int Modifiers(int parameter) { return parameter >= 2 ? (parameter - 1) & 7 : 0; }

// The key of "Esc [ n ~" and of rxvt's "Esc [ n ^/$/@".
bool TildeKey(int n, TermKey& key) {
  switch (n) {
    case 1:
    case 7: key = TermKey::kHome; return true;
    case 2: key = TermKey::kIns; return true;
    case 3: key = TermKey::kDel; return true;
    case 4:
    case 8: key = TermKey::kEnd; return true;
    case 5: key = TermKey::kPgUp; return true;
    case 6: key = TermKey::kPgDn; return true;
    case 23: key = TermKey::kF11; return true;
    case 24: key = TermKey::kF12; return true;
    default: break;
  }
  if (n >= 11 && n <= 15) key = static_cast<TermKey>(static_cast<int>(TermKey::kF1) + n - 11);
  else if (n >= 17 && n <= 21) key = static_cast<TermKey>(static_cast<int>(TermKey::kF6) + n - 17);
  else return false;
  return true;
}

// The key a final letter names in "Esc [ A", "Esc [ 1 ; 5 A" and "Esc O A".
bool LetterKey(char final, TermKey& key) {
  switch (final) {
    case 'A': key = TermKey::kUp; return true;
    case 'B': key = TermKey::kDown; return true;
    case 'C': key = TermKey::kRight; return true;
    case 'D': key = TermKey::kLeft; return true;
    case 'H': key = TermKey::kHome; return true;
    case 'F': key = TermKey::kEnd; return true;
    case 'P': key = TermKey::kF1; return true;
    case 'Q': key = TermKey::kF2; return true;
    case 'R': key = TermKey::kF3; return true;
    case 'S': key = TermKey::kF4; return true;
    default: return false;
  }
}

// rxvt's arrows with a modifier in lower case: "Esc [ a" (Shift), "Esc O a" (Ctrl).
bool LowerArrow(char final, TermKey& key) {
  if (final < 'a' || final > 'd') return false;
  return LetterKey(static_cast<char>(final - 'a' + 'A'), key);
}

// Length of the UTF-8 character starting with lead byte c (0: not a lead byte).
size_t Utf8Length(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string KeyBytes(TermKey key, int modifiers) {
  const bool alt = modifiers & kModAlt, ctrl = modifiers & kModCtrl, shift = modifiers & kModShift;
  const int k = static_cast<int>(key);
  if (key == TermKey::kKeypadEnter) return alt ? Extended(0xA6) : std::string("\r");
  if (key == TermKey::kShiftTab) return Extended(alt ? 0xA5 : ctrl ? 0x94 : scan::kShiftTab);
  if (key >= TermKey::kF1 && key <= TermKey::kF10) {
    const int i = k - static_cast<int>(TermKey::kF1);
    return Extended(static_cast<uint8_t>((alt     ? 0x68
                                          : ctrl  ? 0x5E
                                          : shift ? 0x54
                                                  : scan::kF1) +
                                         i));
  }
  if (key == TermKey::kF11 || key == TermKey::kF12) {
    const int i = key == TermKey::kF12 ? 1 : 0;
    return Extended(static_cast<uint8_t>((alt     ? 0x8B
                                          : ctrl  ? 0x89
                                          : shift ? 0x87
                                                  : scan::kF11) +
                                         i));
  }
  // Plain (Shift gives the same), with Ctrl, with Alt.
  static const uint8_t kMoves[][3] = {{scan::kUp, 0x8D, 0x98},
                                      {scan::kDown, 0x91, 0xA0},
                                      {scan::kLeft, scan::kCtrlLeft, 0x9B},
                                      {scan::kRight, scan::kCtrlRight, 0x9D},
                                      {scan::kHome, scan::kCtrlHome, 0x97},
                                      {scan::kEnd, scan::kCtrlEnd, 0x9F},
                                      {scan::kPgUp, scan::kCtrlPgUp, 0x99},
                                      {scan::kPgDn, scan::kCtrlPgDn, 0xA1},
                                      {scan::kIns, 0x92, 0xA2},
                                      {scan::kDel, 0x93, 0xA3}};
  return Extended(kMoves[k][alt ? 2 : ctrl ? 1 : 0]);
}

uint8_t LetterScanCode(char letter) {
  static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const uint8_t kFirst[] = {0x10, 0x1E, 0x2C};
  const char lower =
      (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  if (lower < 'a' || lower > 'z') return 0;
  for (int r = 0; r < 3; ++r) {
    const char* at = std::strchr(kRows[r], lower);
    if (at) return static_cast<uint8_t>(kFirst[r] + (at - kRows[r]));
  }
  return 0;
}

uint8_t AltScanCode(unsigned char c) {
  if (const uint8_t letter = LetterScanCode(static_cast<char>(c))) return letter;
  // The keys of the PC keyboard's main block, unshifted and shifted.
  static const struct {
    const char* keys;
    uint8_t code;
  } kKeys[] = {{"1!", 0x78},  {"2@", 0x79}, {"3#", 0x7A},  {"4$", 0x7B},      {"5%", 0x7C},
               {"6^", 0x7D},  {"7&", 0x7E}, {"8*", 0x7F},  {"9(", 0x80},      {"0)", 0x81},
               {"-_", 0x82},  {"=+", 0x83}, {"[{", 0x1A},  {"]}", 0x1B},      {";:", 0x27},
               {"'\"", 0x28}, {"`~", 0x29}, {"\\|", 0x2B}, {",<", 0x33},      {".>", 0x34},
               {"/?", 0x35},  {"\r", 0x1C}, {"\t", 0xA5},  {"\x08\x7f", 0x0E}};
  if (c == 0) return 0;
  for (const auto& k : kKeys)
    if (std::strchr(k.keys, c)) return k.code;
  return 0;
}

void KeyDecoder::AddSequence(const std::string& sequence, TermKey key) {
  if (sequence.size() >= 2 && static_cast<unsigned char>(sequence[0]) == kEsc)
    terminfo_[sequence] = key;
}

void KeyDecoder::Feed(std::string_view bytes) {
  buffer_.append(bytes.data(), bytes.size());
  size_t i = 0;
  while (i < buffer_.size()) {
    const std::string_view rest = std::string_view(buffer_).substr(i);
    const size_t used = inPaste_ ? DecodePaste(rest) : Decode(rest, false);
    if (used == 0) break;  // wait for the rest or the Esc delay
    i += used;
  }
  buffer_.erase(0, i);
}

void KeyDecoder::TimeOut() {
  if (inPaste_) {
    buffer_.clear();
    EndPaste();
    return;
  }
  size_t i = 0;
  while (i < buffer_.size()) i += Decode(std::string_view(buffer_).substr(i), true);
  buffer_.clear();
}

bool KeyDecoder::Take(InputEvent& ev) {
  if (events_.empty()) return false;
  ev = events_.front();
  events_.pop_front();
  return true;
}

void KeyDecoder::Reset() {
  buffer_.clear();
  events_.clear();
  mouse_.Reset();
  inPaste_ = inString_ = false;
  paste_ = InputEvent{};
}

void KeyDecoder::KeepPasted(char c) {
  if (paste_.pasteRefused) return;
  if (paste_.text.size() >= kPasteLimit) {
    paste_.pasteRefused = true;
    std::string().swap(paste_.text);
    return;
  }
  paste_.text += c;
}

void KeyDecoder::EndPaste() {
  inPaste_ = inString_ = false;
  paste_.kind = InputEvent::kPaste;
  events_.push_back(std::move(paste_));
  paste_ = InputEvent{};
}

size_t KeyDecoder::DecodePaste(std::string_view rest) {
  const unsigned char c = rest[0];
  if (inString_) {
    // A string sequence is dropped up to BEL or the string terminator
    // (Esc backslash); any other Esc ends it too.
    if (c == kEsc) {
      if (rest.size() < 2) return 0;
      inString_ = false;
      return rest[1] == '\\' ? 2 : DecodePaste(rest);
    }
    if (c == '\a') inString_ = false;
    return 1;
  }
  if (c != kEsc) {
    // Tabs and line ends are text; other control characters are dropped.
    if (c >= 0x20 ? c != 0x7F : (c == '\t' || c == '\n' || c == '\r'))
      KeepPasted(static_cast<char>(c));
    return 1;
  }
  if (rest.size() < 2) return 0;
  const unsigned char next = rest[1];
  if (next == '[') {
    // A control sequence: parameters, intermediates, one final byte.
    size_t i = 2;
    while (i < rest.size() && static_cast<unsigned char>(rest[i]) >= 0x20 &&
           static_cast<unsigned char>(rest[i]) <= 0x3F)
      ++i;
    if (i >= rest.size()) return i > kLongestSequence ? rest.size() : 0;
    const std::string_view seq = rest.substr(0, i + 1);
    if (seq == kPasteStart) {
      ++pasteDepth_;
    } else if (seq == kPasteEnd && pasteDepth_-- == 0) {
      EndPaste();
    }
    return IsFinal(rest[i]) ? i + 1 : i;
  }
  if (next == ']' || next == 'P' || next == '_' || next == '^') {
    inString_ = true;
    return 2;
  }
  if (next == 'O') return rest.size() < 3 ? 0 : 3;
  return 2;  // Esc and one byte
}

void KeyDecoder::PushKeys(const std::string& keys) {
  for (char k : keys) {
    InputEvent ev;
    ev.kind = InputEvent::kKey;
    ev.key = static_cast<uint8_t>(k);
    events_.push_back(ev);
  }
}

KeyDecoder::Match KeyDecoder::MatchTerminfo(std::string_view rest) const {
  Match m;
  // Every sequence that starts like rest sorts right after its first two bytes.
  const std::string head(rest.substr(0, 2));
  for (auto it = terminfo_.lower_bound(head);
       it != terminfo_.end() && it->first.compare(0, head.size(), head) == 0; ++it) {
    const std::string& seq = it->first;
    if (seq.size() <= rest.size()) {
      if (rest.compare(0, seq.size(), seq) == 0 && seq.size() > m.length) {
        m.length = seq.size();
        m.Set(it->second, 0);
      }
    } else if (seq.compare(0, rest.size(), rest) == 0) {
      m.incomplete = true;
    }
  }
  return m;
}

// The common forms: CSI "Esc [ params final", SS3 "Esc O params final" and
// the Linux console's "Esc [ [ letter". A form whose key the program has no
// code for gives no keys; one cut short is dropped when the delay runs out.
KeyDecoder::Match KeyDecoder::MatchSequence(std::string_view rest, bool timedOut) const {
  Match m;
  const bool csi = rest[1] == '[';
  size_t i = 2;
  if (csi && rest.size() > 2 && rest[2] == '[') {
    if (rest.size() < 4) {
      m.incomplete = !timedOut;
      m.length = timedOut ? rest.size() : 0;
      return m;
    }
    m.length = 4;
    if (rest[3] >= 'A' && rest[3] <= 'E')
      m.Set(static_cast<TermKey>(static_cast<int>(TermKey::kF1) + rest[3] - 'A'), 0);
    return m;
  }
  while (i < rest.size() && IsParameter(rest[i])) ++i;
  const size_t paramsEnd = i;
  if (csi)
    while (i < rest.size() && rest[i] >= 0x20 && rest[i] <= 0x2F && rest[i] != '$') ++i;
  if (i >= rest.size()) {
    if (i > kLongestSequence || timedOut) m.length = rest.size();
    else m.incomplete = true;
    return m;
  }
  const unsigned char final = rest[i];
  if (!IsFinal(final) && !(csi && final == '$')) {
    m.length = i;  // broken off: dropped up to the byte that broke it
    return m;
  }
  m.length = i + 1;
  const std::string_view params = rest.substr(2, paramsEnd - 2);
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return m;  // private forms
  int first, second;
  Numbers(params, first, second);
  TermKey key;
  if (csi) {
    const int mods = Modifiers(second);
    if (final == '~' && TildeKey(first, key)) m.Set(key, mods);
    else if (final == '^' && TildeKey(first, key)) m.Set(key, kModCtrl);
    else if (final == '$' && TildeKey(first, key)) m.Set(key, kModShift);
    else if (final == '@' && TildeKey(first, key)) m.Set(key, kModCtrl | kModShift);
    else if (final == 'Z') m.Set(TermKey::kShiftTab, mods);
    else if (LetterKey(static_cast<char>(final), key)) m.Set(key, mods);
    else if (LowerArrow(static_cast<char>(final), key)) m.Set(key, kModShift);
  } else {
    const int mods = Modifiers(second ? second : first);
    if (final == 'M') m.Set(TermKey::kKeypadEnter, mods);
    else if (LetterKey(static_cast<char>(final), key)) m.Set(key, mods);
    else if (LowerArrow(static_cast<char>(final), key)) m.Set(key, kModCtrl);
  }
  return m;
}

// Decodes what starts rest; returns the bytes used, 0 to wait for more.
size_t KeyDecoder::Decode(std::string_view rest, bool timedOut) {
  const unsigned char c = rest[0];
  if (c == kEsc && rest.substr(0, kPasteStart.size()) == kPasteStart) {
    inPaste_ = true;
    inString_ = false;
    pasteDepth_ = 0;
    paste_ = InputEvent{};
    return kPasteStart.size();
  }
  if (c != kEsc) {
    // DEL is Backspace; NUL and 255 would read as an extended key or a click.
    if (c == 0x7F) PushKeys("\x08");
    else if (c != 0 && c != 0xFF) PushKeys(std::string(1, static_cast<char>(c)));
    return 1;
  }
  if (rest.size() == 1) {
    if (!timedOut) return 0;
    PushKeys("\x1b");
    return 1;
  }

  const MouseDecoder::Result mouse = mouse_.Decode(rest);
  if (mouse.incomplete && !timedOut) return 0;
  if (mouse.length) {
    if (mouse.hasReport) {
      InputEvent ev;
      ev.kind = InputEvent::kMouse;
      ev.mouse = mouse.report;
      events_.push_back(ev);
    }
    return mouse.length;
  }

  const Match known = MatchTerminfo(rest);
  if (known.incomplete && !timedOut) return 0;
  if (known.length) {
    PushKeys(known.Keys());
    return known.length;
  }

  const unsigned char next = rest[1];
  const bool sequence = next == '[' || next == 'O';
  if (sequence && (rest.size() > 2 || !timedOut)) {
    const Match m = MatchSequence(rest, timedOut);
    if (m.incomplete) return timedOut ? rest.size() : 0;
    PushKeys(m.Keys());
    return m.length;
  }

  if (next == kEsc) {
    // Alt with a key that sends a sequence of its own (rxvt, and xterm with
    // its meta key sending Esc): that key with Alt, or nothing.
    const std::string_view inner = rest.substr(1);
    if (inner.size() == 1) {
      if (!timedOut) return 0;
      PushKeys("\x1b");  // Esc typed twice
      return 1;
    }
    const Match ti = MatchTerminfo(inner);
    if (ti.incomplete && !timedOut) return 0;
    Match m = ti;
    if (!m.length && (inner[1] == '[' || inner[1] == 'O')) {
      m = MatchSequence(inner, timedOut);
      if (m.incomplete) return timedOut ? rest.size() : 0;
    }
    if (m.length) {
      if (m.hasKey) PushKeys(KeyBytes(m.key, m.modifiers | kModAlt));
      return 1 + m.length;
    }
    PushKeys("\x1b");
    return 1;
  }

  // Alt with one key: its extended code, or nothing at all.
  if (next >= 0x80) {
    const size_t len = Utf8Length(next);
    if (len && rest.size() < 1 + len && !timedOut) return 0;
    return std::min(rest.size(), 1 + std::max<size_t>(len, 1));
  }
  if (const uint8_t code = AltScanCode(next)) PushKeys(Extended(code));
  return 2;
}

}  // namespace kiplex

#include "host/key_decoder.h"

#include <cstring>

namespace kiplex {

namespace {

constexpr unsigned char kEsc = 0x1B;

std::string Extended(uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

struct BuiltIn {
  const char* sequence;
  uint8_t scanCode;  // 0: the keypad's Enter
};

// What xterm and its relatives send in normal and application cursor mode,
// the rxvt and Linux console variants, and xterm's Ctrl modifier form.
const BuiltIn kBuiltIns[] = {
    {"\x1b[A", scan::kUp},          {"\x1bOA", scan::kUp},
    {"\x1b[B", scan::kDown},        {"\x1bOB", scan::kDown},
    {"\x1b[C", scan::kRight},       {"\x1bOC", scan::kRight},
    {"\x1b[D", scan::kLeft},        {"\x1bOD", scan::kLeft},
    {"\x1b[H", scan::kHome},        {"\x1bOH", scan::kHome},
    {"\x1b[1~", scan::kHome},       {"\x1b[7~", scan::kHome},
    {"\x1b[F", scan::kEnd},         {"\x1bOF", scan::kEnd},
    {"\x1b[4~", scan::kEnd},        {"\x1b[8~", scan::kEnd},
    {"\x1b[2~", scan::kIns},        {"\x1b[3~", scan::kDel},
    {"\x1b[5~", scan::kPgUp},       {"\x1b[6~", scan::kPgDn},
    {"\x1b[Z", scan::kShiftTab},
    {"\x1b[1;5D", scan::kCtrlLeft}, {"\x1bOd", scan::kCtrlLeft},
    {"\x1b[1;5C", scan::kCtrlRight}, {"\x1bOc", scan::kCtrlRight},
    {"\x1b[1;5H", scan::kCtrlHome}, {"\x1b[7^", scan::kCtrlHome},
    {"\x1b[1;5F", scan::kCtrlEnd},  {"\x1b[8^", scan::kCtrlEnd},
    {"\x1b[5;5~", scan::kCtrlPgUp}, {"\x1b[5^", scan::kCtrlPgUp},
    {"\x1b[6;5~", scan::kCtrlPgDn}, {"\x1b[6^", scan::kCtrlPgDn},
    {"\x1bOM", 0},
};

// Length of the CSI (Esc [ ... final) or SS3 (Esc O x) sequence at the start
// of rest, so that sequences the program does not know are dropped whole.
size_t ControlSequenceLength(std::string_view rest, bool& incomplete) {
  incomplete = false;
  if (rest.size() < 2) {
    incomplete = true;
    return 0;
  }
  if (rest[1] == 'O') {
    if (rest.size() < 3) {
      incomplete = true;
      return 0;
    }
    return rest[2] >= 0x40 && rest[2] <= 0x7E ? 3 : 0;
  }
  if (rest[1] != '[') return 0;
  for (size_t i = 2; i < rest.size(); ++i) {
    const unsigned char c = rest[i];
    if (c >= 0x40 && c <= 0x7E) return i + 1;
    if (c < 0x20 || c > 0x3F) return 0;
  }
  incomplete = true;
  return 0;
}

}  // namespace

uint8_t LetterScanCode(char letter) {
  static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const uint8_t kFirst[] = {0x10, 0x1E, 0x2C};
  const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  if (lower < 'a' || lower > 'z') return 0;
  for (int r = 0; r < 3; ++r) {
    const char* at = std::strchr(kRows[r], lower);
    if (at) return static_cast<uint8_t>(kFirst[r] + (at - kRows[r]));
  }
  return 0;
}

KeyDecoder::KeyDecoder() {
  for (const BuiltIn& b : kBuiltIns)
    sequences_[b.sequence] = b.scanCode ? Extended(b.scanCode) : std::string("\r");
}

void KeyDecoder::AddSequence(const std::string& sequence, const std::string& keys) {
  if (sequence.size() >= 2 && static_cast<unsigned char>(sequence[0]) == kEsc)
    sequences_[sequence] = keys;
}

void KeyDecoder::Feed(std::string_view bytes) {
  buffer_.append(bytes.data(), bytes.size());
  Decode(false);
}

void KeyDecoder::TimeOut() { Decode(true); }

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
}

void KeyDecoder::PushKey(uint8_t key) {
  InputEvent ev;
  ev.kind = InputEvent::kKey;
  ev.key = key;
  events_.push_back(ev);
}

size_t KeyDecoder::MatchTable(std::string_view rest, bool& incomplete, std::string& keys) const {
  incomplete = false;
  size_t best = 0;
  // Every sequence that starts like rest sorts right after its first two bytes.
  for (auto it = sequences_.lower_bound(std::string(rest.substr(0, 2)));
       it != sequences_.end() && it->first.compare(0, 2, rest.substr(0, 2)) == 0; ++it) {
    const std::string& seq = it->first;
    if (seq.size() <= rest.size()) {
      if (rest.compare(0, seq.size(), seq) == 0 && seq.size() > best) {
        best = seq.size();
        keys = it->second;
      }
    } else if (seq.compare(0, rest.size(), rest) == 0) {
      incomplete = true;
    }
  }
  return best;
}

void KeyDecoder::Decode(bool timedOut) {
  size_t i = 0;
  while (i < buffer_.size()) {
    const unsigned char c = buffer_[i];
    if (c != kEsc) {
      // DEL is Backspace; NUL and 255 would read as an extended key or a click.
      if (c == 0x7F) PushKey(8);
      else if (c != 0 && c != 0xFF) PushKey(c);
      ++i;
      continue;
    }
    const std::string_view rest(buffer_.data() + i, buffer_.size() - i);
    bool tableIncomplete = false, csiIncomplete = false;
    std::string keys;
    const size_t tableLength = MatchTable(rest, tableIncomplete, keys);
    const MouseDecoder::Result mouse = mouse_.Decode(rest);
    const size_t csiLength = ControlSequenceLength(rest, csiIncomplete);
    const bool incomplete = tableIncomplete || mouse.incomplete || (csiIncomplete && !tableLength);
    if (incomplete && !timedOut) break;  // wait for the rest or the Esc delay

    if (mouse.length) {
      if (mouse.hasReport) {
        InputEvent ev;
        ev.kind = InputEvent::kMouse;
        ev.mouse = mouse.report;
        events_.push_back(ev);
      }
      i += mouse.length;
    } else if (tableLength) {
      for (char k : keys) PushKey(static_cast<uint8_t>(k));
      i += tableLength;
    } else if (csiLength) {
      i += csiLength;
    } else if (rest.size() >= 2 && LetterScanCode(rest[1])) {
      PushKey(0);
      PushKey(LetterScanCode(rest[1]));
      i += 2;
    } else {
      PushKey(kEsc);
      ++i;
    }
  }
  buffer_.erase(0, i);
}

}  // namespace kiplex

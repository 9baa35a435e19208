/*
 * Recognises either form of mouse report at the start of the given bytes and turns it into a step
 * on the screen. Decode only parses; FromButtonCode then judges the numbers against the buttons
 * held so far and the last cell inside, so reports must be passed in the order they arrived.
 */
#include "host/mouse_decoder.h"

#include <algorithm>

namespace kiplex {

namespace {

constexpr int kWheel = 64, kMotion = 32;

// xterm numbers the buttons 0 left, 1 middle, 2 right (3: none).
int ButtonBit(int code) {
  switch (code & 3) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 2;
    default: return 0;
  }
}

}  // namespace

MouseDecoder::Result MouseDecoder::Decode(std::string_view rest) {
  Result r;
  if (rest.size() < 3) {
    // A lone Esc, or Esc [, may still grow into a report; Esc O cannot.
    r.incomplete = rest == std::string_view("\x1b[").substr(0, rest.size());
    return r;
  }
  if (rest.substr(0, 3) == "\x1b[M") {  // Esc [ M and three bytes of 32 + value
    if (rest.size() < 6) {
      r.incomplete = true;
      return r;
    }
    const int code = static_cast<unsigned char>(rest[3]) - 32;
    const int x = static_cast<unsigned char>(rest[4]) - 32;
    const int y = static_cast<unsigned char>(rest[5]) - 32;
    // This form does not say which button went up: code 3 is a release, while 35 (3 + 32) is
    // motion with no button held.
    return FromButtonCode(6, code, x, y, (code & 3) == 3 && !(code & kMotion));
  }
  if (rest.substr(0, 3) != "\x1b[<") return r;
  int numbers[3] = {0, 0, 0};
  int n = 0;
  bool digits = false;
  for (size_t i = 3; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c >= '0' && c <= '9') {
      // The cap keeps a long run of digits from overflowing the int.
      numbers[n] = std::min(numbers[n] * 10 + (c - '0'), 100000);
      digits = true;
    } else if (c == ';' && digits && n < 2) {
      ++n;
      digits = false;
    } else if ((c == 'M' || c == 'm') && digits && n == 2) {
      // Esc [ < 0 ; 10 ; 5 M gives code 0, x 10, y 5 and length 10, the final letter included.
      return FromButtonCode(i + 1, numbers[0], numbers[1], numbers[2], c == 'm');
    } else {
      return r;  // some other sequence
    }
  }
  r.incomplete = true;
  return r;
}

MouseDecoder::Result MouseDecoder::FromButtonCode(size_t length, int code, int x, int y,
                                                  bool release) {
  Result r;
  r.length = length;
  const bool inside = x >= 1 && x <= kScreenCols && y >= 1 && y <= kScreenRows;
  const int bit = ButtonBit(code);
  MouseReport& m = r.report;
  if (code & kWheel) {
    if (!inside || release) return r;
    m.kind = (code & 1) ? MouseReport::kWheelDown : MouseReport::kWheelUp;
  } else if (code & kMotion) {
    if (!inside || (bit && !(buttons_ & bit))) return r;  // dragged in from outside
    m.kind = MouseReport::kMove;
  } else if (release) {
    // A release that names no button ends all that are held, inside and outside.
    const int released = bit ? bit : (buttons_ | outside_);
    outside_ &= ~released;
    // The button went down outside, so its release is dropped; length is still set, telling the
    // caller how many bytes the report took.
    if (!(buttons_ & released)) return r;
    buttons_ &= ~released;
    m.kind = MouseReport::kRelease;
  } else if (!inside) {
    outside_ |= bit;
    return r;
  } else {
    m.kind = MouseReport::kPress;
    buttons_ |= bit;
  }
  // A release outside is reported at the last cell inside.
  if (inside) {
    row_ = y;
    col_ = x;
  }
  m.row = row_;
  m.col = col_;
  m.buttons = buttons_;
  r.hasReport = true;
  return r;
}

}  // namespace kiplex

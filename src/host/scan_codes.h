// The scan codes of the extended keys the terminal can report, as the key
// decoder sends them after a 0 byte and the screens read them.
#pragma once

#include <cstdint>

namespace kiplex {

namespace scan {
constexpr uint8_t kShiftTab = 0x0F, kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B,
                  kRight = 0x4D, kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53,
                  kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75, kCtrlPgDn = 0x76,
                  kCtrlHome = 0x77, kCtrlPgUp = 0x84;
// F1..F10 are kF1 + 0..9; with Shift, Ctrl and Alt they start at 0x54, 0x5E
// and 0x68. F11 and F12 are apart.
constexpr uint8_t kF1 = 0x3B, kF11 = 0x85, kF12 = 0x86;
}  // namespace scan

}  // namespace kiplex

// xterm mouse reports (SGR "Esc [ < b ; x ; y M/m" and the older
// "Esc [ M b x y") turned into press, motion and release at screen cells,
// keeping which buttons are held between reports.
#pragma once

#include <string_view>

#include "host/terminal.h"

namespace kiplex {

class MouseDecoder {
 public:
  struct Result {
    size_t length = 0;       // bytes of the report; 0 when rest is not one
    bool incomplete = false;  // rest may still become a report
    bool hasReport = false;   // false for reports the program does not use (the wheel)
    MouseReport report;
  };
  // rest starts with Esc.
  Result Decode(std::string_view rest);
  void Reset() { buttons_ = 0; }

 private:
  Result FromButtonCode(size_t length, int code, int x, int y, bool release);
  int buttons_ = 0;  // 1 left, 2 right, 4 middle
};

}  // namespace kiplex

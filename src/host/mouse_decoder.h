// xterm mouse reports (SGR "Esc [ < b ; x ; y M/m" and the older
// "Esc [ M b x y") turned into press, motion, release and wheel steps at
// screen cells, keeping which buttons are held between reports. Only the
// program's 80 x 25 cells count: what happens outside them is dropped, but
// a release outside still ends the held button.
#pragma once

#include <string_view>

#include "host/terminal.h"

namespace kiplex {

class MouseDecoder {
 public:
  struct Result {
    size_t length = 0;        // bytes of the report; 0 when rest is not one
    bool incomplete = false;  // rest may still become a report
    bool hasReport = false;   // false for reports that are dropped
    MouseReport report;
  };
  // rest starts with Esc.
  Result Decode(std::string_view rest);
  void Reset() {
    buttons_ = outside_ = 0;
    row_ = col_ = 1;
  }

 private:
  Result FromButtonCode(size_t length, int code, int x, int y, bool release);
  int buttons_ = 0;        // 1 left, 2 right, 4 middle: held since a press inside
  int outside_ = 0;        // held since a press outside (their motion is dropped)
  int row_ = 1, col_ = 1;  // the last cell inside
};

}  // namespace kiplex

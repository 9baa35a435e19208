// The ShowFormat: the configuration's display description, compiled when
// the configuration is read into a sequence of text bytes and drawing codes
// that the renderer (config/renderer.h) walks for every entry it draws.
#pragma once

#include <cstdint>
#include <vector>

#include "config/line_source.h"

namespace kiplex {

// Units of the compiled ShowFormat. Values below 256 are bytes of text to
// show, or the operand of the code before them; codes lie above, so no byte
// of the text (UTF-8 included) can be taken for one.
enum ShowCode : uint16_t {
  kShowBold = 0x101,        // start of a highlighted group
  kShowBoldEnd = 0x102,     // its end
  kShowLineBreak = 0x103,   // operand: n of \cr{n}
  kShowIf = 0x104,          // condition codes follow, then kShowBranch
  kShowElseIf = 0x105,      // likewise (\else has an empty condition)
  kShowBranch = 0x106,      // opens the branch
  kShowValue = 0x107,       // operand: field number of <name>
  kShowNamedValue = 0x10B,  // operand: field number of <<name>>
  kShowLineEnd = 0x10D,     // end of a source line
  kShowBranchEnd = 0x1C8,   // + k: end of a branch opened at depth k (k >= 2)
};

// The compiled text may not exceed this many units.
constexpr size_t kShowFormatLimit = 16384;

// A compiled ShowFormat, held in the run's Config.
struct ShowFormat {
  std::vector<uint16_t> code;  // empty until compiled
  bool compiled = false;       // whether the section has been read
};

// Reads the showformat section (the header line already read) and compiles
// it into `format`; stops the program on errors.
void ReadShowFormatSection(LineSource& lines, ShowFormat& format);

}  // namespace kiplex

#include "config/showformat.h"

#include <string>

namespace kiplex {

namespace {
bool gCompiled = false;
}

// Until the compiler lands, the section is only passed over.
void ReadShowFormatSection(LineSource& lines) {
  int depth = 1;
  std::string line;
  while (depth > 0 && lines.Next(line)) {
    for (char c : line) depth += (c == '{') - (c == '}');
  }
  gCompiled = true;
}

bool ShowFormatCompiled() { return gCompiled; }
void ClearShowFormat() { gCompiled = false; }

}  // namespace kiplex

// The ShowFormat: the configuration's display description, compiled when
// the configuration is read, and the renderer that draws an entry with it
// into the main screen frame.
#pragma once

#include "config/line_source.h"

namespace kiplex {

// Reads the showformat section (the header line already read) and compiles
// it; stops the program on errors.
void ReadShowFormatSection(LineSource& lines);
// Whether a ShowFormat has been compiled.
bool ShowFormatCompiled();
// Forgets the compiled ShowFormat (start-up and Reset).
void ClearShowFormat();

}  // namespace kiplex

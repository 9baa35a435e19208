// The readers of the configuration's sections, called by the loader with
// the header line already read; each reads through the section's closing
// line and stops the program on the errors the section can have.
#pragma once

#include "bib/registers.h"
#include "config/config_reporter.h"
#include "config/line_source.h"

namespace kiplex {

// What the parameters section needs from the command line, and what it
// reports back to the loader.
struct ParameterContext {
  ConfigReporter& reporter;           // shows the errors of settings that are dropped
  bool cmdGaveAuxOrReadOnly = false;  // auxdir and auxnames are ignored
  bool cmdGaveDumpFile = false;       // dumpfile is ignored
  bool versionSeen = false;
};

void ReadParametersSection(LineSource& lines, ParameterContext& context);
void ReadFieldsSection(LineSource& lines);
void ReadEntryTypesSection(LineSource& lines);
void ReadRegistersSection(LineSource& lines, RegisterTable& registers);
void ReadColoursSection(LineSource& lines);

}  // namespace kiplex

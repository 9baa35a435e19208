// Start-up: the command line, the configuration file, the screen palette,
// the command interpreter, the bibliography files and LINK mode, the aux
// file, the dump file, the pattern and the menu tables, in that order.
// Every failure it cannot live with ends the program (FatalConfigError).
#pragma once

#include <string>

#include "bib/entry.h"
#include "bib/pattern.h"
#include "core/clipboard.h"
#include "dump/dump_settings.h"

namespace kiplex {

// The records that live for the whole run.
extern Entry CurrentEntry;
extern Pattern ThePattern;
extern DumpSettings TheDumpSettings;

// What start-up found, kept for the debug report and the Misc commands.
struct StartupInfo {
  std::string configFile;      // the configuration file read
  std::string patternFile;     // /p
  std::string comspec;         // the command interpreter; "" when none was found
  std::string startDirectory;  // the working directory when the run started
  bool debug = false;
};
extern StartupInfo Startup;

class Store;

// Starts the run on `store`: its files, the aux file and the switches.
void StartUp(Store& store, Entry& entry);

// Whether the file now current may be changed: not when it is read-only,
// nor when it is wide text (told with a notice).
void TakeReadOnly(Store& store);

// Finds the configuration file: `given` (the /c name, or "" for the
// executable's own name) with the extension ".cfg"; a name with a directory
// is taken as it stands, a bare one is searched in the current directory,
// along PATH, in the executable's directory and last in the directory an
// installation puts it in, PREFIX/share/kiplex for a program file in
// PREFIX/bin. "" when not found.
std::string FindConfigFile(const std::string& given, const std::string& exePath);

}  // namespace kiplex

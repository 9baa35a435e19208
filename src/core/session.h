// The state of one run that belongs to no file and no screen: the command
// line, how far start-up has come and what it found, the current entry, the
// pattern, the dump settings and the clipboard. RunKiplex creates it beside
// the store and passes it, or the parts of it they need, to the commands.
#pragma once

#include <string>
#include <vector>

#include "bib/entry.h"
#include "bib/pattern.h"
#include "config/config_error.h"
#include "dump/dump_settings.h"

namespace kiplex {

// What start-up found, kept for the debug report and the Misc commands.
struct StartupInfo {
  std::string configFile;      // the configuration file read
  std::string patternFile;     // /p
  std::string comspec;         // the command interpreter; "" when none was found
  std::string startDirectory;  // the working directory when the run started
  bool debug = false;
};

struct Session {
  std::vector<std::string> commandArgs;  // word 0 is the program's own path
  StartStage stage = StartStage::kBeforeConfiguration;
  StartupInfo startup;
  Entry entry;  // the current entry
  Pattern pattern;
  DumpSettings dumpSettings;
  // One whole entry carried between the entry commands (cOpy, Cut, Paste,
  // Replace) and the entry editor, a field-less one too; it belongs to no
  // file and lives for the whole run.
  Entry clipboard;
};

}  // namespace kiplex

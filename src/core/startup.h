// Start-up: the command line, the configuration file, the screen palette,
// the command interpreter, the bibliography files and LINK mode, the aux
// file, the dump file, the pattern and the menu tables, in that order.
// Every failure it cannot live with ends the program (FatalConfigError).
#pragma once

#include <string>

#include "core/session.h"

namespace kiplex {

class Store;
struct Config;
struct Menus;

// Starts the run of `session` (its command line given) on `store`: its
// files, the aux file and the switches; `config` as the configuration file
// says; the session's current entry,
// clipboard, pattern and dump settings as at the start of a run; the menu
// tables filled.
void StartUp(Store& store, Session& session, Config& config, Menus& menus);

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

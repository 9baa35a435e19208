// The names of the temporary files the program has made beside the files
// it works on, so that the ends of the program it controls remove them:
// the signals that end it (TERM, HUP, INT, ...) and every way out of a run.
#pragma once

#include <string>

namespace kiplex {
namespace host {

// From now on the file `path` is removed if the program ends; a few at a
// time (later ones beyond the table are not kept).
void RegisterTemporary(const std::string& path);
// The file is no longer the program's to remove.
void ForgetTemporary(const std::string& path);
// Removes every registered file; safe inside a signal handler.
void RemoveTemporaries();

}  // namespace host
}  // namespace kiplex

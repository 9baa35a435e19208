// Naming and opening the dump file: the " Dump File: " question with its
// checks against the bibliography files, and opening the file for a dump,
// appending or asking Append / Overwrite when it exists already.
#pragma once

#include <string>

#include "dump/dump_output.h"
#include "dump/dump_settings.h"

namespace kiplex {

class Store;

// Asks for the dump file's name (a box at row, col), or with `showDialog`
// false first checks the name DumpFile holds; asks again after every
// refusal. An empty answer leaves DumpFile empty.
void ChooseDumpFile(const Store& store, DumpSettings& settings, bool showDialog, int row, int col);

// Whether two names stand for one file: the same full name, or the same
// existing file.
bool SameName(const std::string& a, const std::string& b);

// Whether `name` is one of the store's bibliography files being read (the
// current file, or in LINK mode any linked file).
bool IsBibFile(const Store& store, const std::string& name);

// Opens the dump file for one dump, asking for a name when there is none;
// false when the dump is abandoned (no name given).
bool PrepareDumpFile(const Store& store, DumpSettings& settings, DumpOutput& out);

// The full name of the dump file, with the default extension when it has none.
std::string DumpFileName();

}  // namespace kiplex

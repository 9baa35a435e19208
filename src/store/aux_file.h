// Where the aux file of a rebuild lives: chosen (and proved writable) at
// start-up and whenever files or settings change, from AuxName1, the AuxDir
// list or the memory pools. An empty AuxFileName disables file editing.
#pragma once

#include <cstdint>
#include <string>

#include "store/store_reporter.h"

namespace kiplex {

// The current aux file: a full path, "[xms]" or "[ems]"; empty = editing disabled.
extern std::string& AuxFileName;
// Memory pools may hold the aux file (cleared by /noxms, /noems).
extern bool& XmsAllowed;
extern bool& EmsAllowed;
// The debug flag of the command line: diagnostic boxes while choosing.
extern bool& DebugMessages;

// Chooses the aux file for `needed` free bytes. With keepOld false an old
// aux file is erased first. Errors, the debug messages and the questions
// (too little room, a new AuxDir list) go through `reporter`.
void ChooseAuxFile(std::string& aux, int64_t needed, bool xmsOk, bool emsOk, bool keepOld,
                   StoreReporter& reporter);

// The free space the aux place of a file of `fileSize` bytes must offer.
int64_t AuxSpaceNeeded(int64_t fileSize);

}  // namespace kiplex

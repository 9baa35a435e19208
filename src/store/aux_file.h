// Where the aux file of a rebuild lives: chosen (and proved writable) at
// start-up and whenever files or settings change, from AuxName1, the AuxDir
// list or the memory pools the store allows. An empty aux file name disables
// file editing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/store_reporter.h"

namespace kiplex {

class Store;

// Chooses the aux file (or another file placed the same way) for `needed`
// free bytes, in the [bibdir] of the store's current file and the memory
// pools it allows. With keepOld false an old file `aux` is erased first.
// Errors, the debug messages (with the store's debug switch) and the
// questions (too little room, a new AuxDir list) go through `reporter`.
void ChooseAuxFile(const Store& store, std::string& aux, int64_t needed, bool keepOld,
                   StoreReporter& reporter);

// The directory of the recovery files of saves made in place: the aux
// file's own, or, when the aux file is in memory, the current file's
// directory where it may be written, else the current directory.
std::string RecoveryPlace(const Store& store);
// Where a recovery file of the store's files may be: the recovery place,
// the file's own directory and the current directory.
std::vector<std::string> RecoveryPlaces(const Store& store, const std::string& file);

// The aux file name stands for a memory pool ("[xms]" or "[ems]", as the
// store spells them), not a file on disk.
bool IsMemoryAux(const std::string& auxName);

// The free space the aux place of a file of `fileSize` bytes must offer.
int64_t AuxSpaceNeeded(int64_t fileSize);

}  // namespace kiplex

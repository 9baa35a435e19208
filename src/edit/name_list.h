// The entry-name list of the duplicate check: the labels of a file's
// entries, one a line, in a file or a memory pool; written by BuildNameList
// and searched by CheckEntryName, which asks for another name when the
// user's one exists already or is the same up to letter case.
#pragma once

#include <memory>
#include <string>

#include "bib/entry.h"
#include "bib/pattern.h"
#include "files/stream.h"
#include "store/store_reporter.h"

namespace kiplex {

class Store;

// With CheckDuplicate on: places the list (AuxName2, else a place chosen as
// for the aux file, never the aux file itself) and fills it with the labels
// of all entries of the store's file except those equal to `oldName`,
// scanning with `work` (whose contents are lost). The list is left open, its text closed; the
// caller disposes of it (DisposeStreamAndErase with `listName`). Without a
// place for it, CheckDuplicate is switched off for the rest of the run.
// Choosing the place reports through `reporter`.
void BuildNameList(Store& store, std::unique_ptr<TextStream>& list, Pattern& pattern,
                   std::string& listName, Entry& work, const std::string& oldName,
                   StoreReporter& reporter);

// Returns once `name` is not empty and, with CheckDuplicate on, is not in
// the list or has been accepted by the user; asks for a new name (changed
// in place) as often as needed; an empty name is refused (" Entry must
// have a name! ") and asked again, and so is one that breaks the label
// rule (a name that came from pasted text). The user gives the name up with the
// close button: `name` comes back empty.
void CheckEntryName(TextStream* list, std::string& name);

}  // namespace kiplex

// Saving an edited entry into its own bytes: the header, the fields the
// user did not change and all text between them stay as they stand; a
// changed type, key or value replaces only its own characters, a new field
// follows the last one in the entry's own indentation and line ends, and a
// removed field goes with its line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bib/entry.h"
#include "store/store_reporter.h"

namespace kiplex {

// One replacement made in the entry's bytes: old bytes [from, to) of
// Entry::source became new bytes [newFrom, newTo) of the text written.
struct ByteEdit {
  int32_t from = 0, to = 0;
  int32_t newFrom = 0, newTo = 0;
};

// The entry's text with its changes spliced into Entry::source, in `text`,
// and the replacements made, in order. False when the entry has no bytes
// of its own to splice into, or the result would not read back as the
// entry: the caller then writes it whole. Changed and new values go through
// the balance check (unbalanced ones are shown through `reporter`); new
// lines of an entry that stood on one line end in `fileLineEnd`.
bool SpliceEntry(const Entry& entry, const std::string& fileLineEnd, StoreReporter& reporter,
                 std::string& text, std::vector<ByteEdit>& edits);

// `entry` with `bytes` as its own bytes in place of those it was read with:
// the same entry as it stands in the file now read (its line ends may
// differ), in `rebased`. False when `bytes` do not hold the same fields in
// the same order.
bool RebaseEntry(const Entry& entry, const std::string& bytes, Entry& rebased);

// The bytes of `after` equal those of `before` outside the replacements.
bool SameOutsideEdits(const std::string& before, const std::string& after,
                      const std::vector<ByteEdit>& edits);

}  // namespace kiplex

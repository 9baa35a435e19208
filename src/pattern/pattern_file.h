// Pattern files: one Pattern record of 7355 bytes, laid out field by field
// (tokens, field counts, term texts, field lists, then the five counters and
// switches), and loading one into the active pattern.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "bib/pattern.h"

namespace kiplex {

constexpr size_t kPatternRecordSize = 7355;
using PatternRecord = std::array<uint8_t, kPatternRecordSize>;

PatternRecord EncodePatternRecord(const Pattern& pattern);
// Fills `pattern` from a record; false, with `pattern` untouched, when the
// record holds what the editor can never make (counts above the limits,
// unknown tokens, term numbers past the term count, an operator without its
// values, a stack depth that the tokens do not leave).
bool DecodePatternRecord(const uint8_t* bytes, size_t size, Pattern& pattern);

// Asks for a pattern file name (the box at `row`), preset with `preset`;
// "" when the user gives none.
using PatternNameAsker = std::function<std::string(const std::string& preset, int row)>;
// The " Load from file: " question in its box at `row`.
std::string AskPatternFileName(const std::string& preset, int row);
// The " Save to file: " question in its box at `row`.
std::string AskPatternSaveName(const std::string& preset, int row);

// Loads a pattern file into `pattern`. A given name is tried at once; with
// none, and after every failure (shown with ShowError), `ask` is asked, if
// there is one. The name takes ".ptn" when it has no extension and is looked
// for along TexInputs. Returns whether a pattern was loaded; a failure
// leaves `pattern` as it was.
bool LoadPattern(Pattern& pattern, const std::string& name, const PatternNameAsker& ask);

// Writes the pattern's record as the file `path` through the safe replace
// (never in place): written; no new file could be begun beside it; or it
// could not be written, the file left as it was.
enum class PatternWriteResult { kWritten, kCantCreate, kCantWrite };
PatternWriteResult WritePatternFile(const std::string& path, const Pattern& pattern);

// Saves the pattern into a file named by `ask` (".ptn" added, looked for
// along TexInputs), asking before an existing file is replaced. The file
// takes its place whole or not at all. Refusals are shown and lead back to
// the question; an empty answer ends. Returns whether the pattern was saved.
bool SavePattern(const Pattern& pattern, const PatternNameAsker& ask);

}  // namespace kiplex

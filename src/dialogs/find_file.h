// Resolving a typed file name: a default extension, a search path tried in
// order, and wildcards offered as a list of the matching files.
#pragma once

#include <string>

namespace kiplex {

// Whether the name holds "*" or "?".
bool HasWildcards(const std::string& name);
// DOS-style match of one name against a pattern with "*" and "?".
bool WildcardMatch(const std::string& pattern, const std::string& name);

// What the file asked for is wanted for: the list of wildcard matches
// offers only the files that can be used so (read; for kWrite also written).
enum class FileUse { kRead, kWrite };

// Resolves `name` in place. The directories searched are the name's own
// directory, or else `searchPath` (";"-separated) with the current
// directory in front. Refusals are shown as error boxes and leave the name
// as typed (completed with the default extension when it had none). The
// matches of a name with wildcards are offered a page at a time (PgDn and
// PgUp).
void FindFile(std::string& name, const std::string& defaultExtension, const std::string& searchPath,
              FileUse use = FileUse::kRead);

// The full name of the file a typed name stands for: FindFile along
// TexInputs with `defaultExtension`; "" when the result cannot be a file name
// (empty, still wildcards, or illegal).
std::string ResolveFileName(const std::string& name, const std::string& defaultExtension,
                            FileUse use = FileUse::kRead);

}  // namespace kiplex

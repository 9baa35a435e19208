// Listing a directory: the names of the plain files in it.
#pragma once

#include <string>
#include <vector>

namespace kiplex {

// Names (without the directory) of the regular files in `dir` ("" = the
// current directory), sorted; empty when it cannot be read.
std::vector<std::string> ListFiles(const std::string& dir);

}  // namespace kiplex

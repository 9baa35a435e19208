// Files whose text the program cannot change safely, told by their first
// bytes: a wide encoding (its byte-order mark), as the program reads and
// writes 8-bit text and added text would leave the file in two encodings.
#pragma once

#include <string>

namespace kiplex {

// "UTF-16" or "UTF-32" when the file begins with that encoding's byte-order
// mark (either byte order); "" otherwise, also when it cannot be read.
std::string WideTextEncoding(const std::string& path);

// The notice for such a file.
std::string WideTextNotice(const std::string& path, const std::string& encoding);

}  // namespace kiplex

/*
 * Reads at most four leading bytes to name a file's wide encoding, and words the notice for it.
 */
#include "store/wide_text.h"

#include <string_view>

#include "host/raw_file.h"

namespace kiplex {

std::string WideTextEncoding(const std::string& path) {
  RawInputFile file;
  if (file.Open(path) != 0) return "";
  char head[4] = {};
  size_t got = 0;
  while (got < sizeof head) {
    const long n = file.Read(head + got, sizeof head - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  const std::string_view bytes(head, got);
  // UTF-32 is tried first because its mark FF FE 00 00 also begins with UTF-16's FF FE; the
  // explicit length 4 keeps the zero bytes.
  if (bytes == std::string_view("\xFF\xFE\0\0", 4) || bytes == std::string_view("\0\0\xFE\xFF", 4))
    return "UTF-32";
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") return "UTF-16";
  return "";
}

std::string WideTextNotice(const std::string& path, const std::string& encoding) {
  return " " + path + " is " + encoding + " text: opened read only. ";
}

}  // namespace kiplex

/*
 * Reads a file from an offset kept in the object: a read passes it to ReadAt and advances it, a
 * seek only replaces it.
 */
#include "host/raw_file.h"

#include <cerrno>
#include <cstring>

namespace kiplex {

int RawInputFile::Open(const std::string& path) {
  position_ = 0;
  return file_.OpenForReading(path);
}

void RawInputFile::Close() { file_.Close(); }

long RawInputFile::Read(char* buf, size_t size) {
  size_t got = 0;
  // Returns before position_ moves, so a repeated call asks for the same bytes.
  if (int error = file_.ReadAt(position_, buf, size, &got)) return -error;
  position_ += static_cast<int64_t>(got);
  return static_cast<long>(got);
}

int RawInputFile::Seek(int64_t offset) {
  // Only negative offsets are refused; one past the end is stored unchecked.
  if (offset < 0) return EINVAL;
  position_ = offset;
  return 0;
}

std::string ErrorText(int err) { return std::strerror(err); }

}  // namespace kiplex

// Plain host file access for the readers that need speed: a file opened for
// reading and read in large blocks, through the file system seam. Errors
// come back as errno values with their text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/filesystem.h"

namespace kiplex {

class RawInputFile {
 public:
  RawInputFile() = default;
  RawInputFile(const RawInputFile&) = delete;
  RawInputFile& operator=(const RawInputFile&) = delete;
  ~RawInputFile() { Close(); }

  // 0 on success, else the errno of the failure; only a regular file opens,
  // and the opening never waits (host::OpenRegularForReading).
  int Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }
  // Bytes read into `buf` (0 at the end of the file); -errno on failure.
  long Read(char* buf, size_t size);
  // To the byte at `offset` from the start; 0 or errno.
  int Seek(int64_t offset);
  // Size, times and identity of the open file; 0 or errno.
  int GetStatus(host::FileStatus* status) const {
    return host::StatDescriptor(file_.Descriptor(), status);
  }

 private:
  host::File file_;
  int64_t position_ = 0;
};

// The text of an errno value ("No such file or directory").
std::string ErrorText(int err);

}  // namespace kiplex

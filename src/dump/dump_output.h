// The dump file while one dump writes to it. A file written anew goes to a
// temporary file beside it that takes its place only when the dump is
// complete; an append writes past the old end and, on a failure, cuts the
// file back to it. Either way a failed dump leaves the old file as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/filesystem.h"
#include "store/writer.h"

namespace kiplex {

class DumpOutput : public LineSink {
 public:
  DumpOutput() = default;
  DumpOutput(const DumpOutput&) = delete;
  DumpOutput& operator=(const DumpOutput&) = delete;
  ~DumpOutput() override;  // a dump not finished is abandoned

  // Opens `name` to append to it (it must exist; a last line without its
  // line end is ended first) or to write it anew; 0 or the errno of the failure.
  int Open(const std::string& name, bool append);
  bool IsOpen() const { return file_.IsOpen(); }
  // Each line is followed by a line feed. After a failure nothing more is written.
  void WriteLine(std::string_view line) override;
  // The errno of the first failed write; 0 while all is well.
  int Error() const { return error_; }
  // The size the dump file has with what was written so far.
  int64_t Size() const { return start_ + written_; }
  // Bytes given but not yet on disk: they still take free space when flushed.
  int64_t Pending() const { return written_ - flushed_; }

  // Puts what was written in place (a new file replaces the old one); on a
  // failure, earlier or now, the old file is left whole. 0 or the errno.
  int Finish();
  // Drops what was written; the old file stays as it was.
  void Abandon();

 private:
  int Flush();

  host::File file_;
  bool append_ = false;
  std::string target_;    // the file the dump is for (links followed)
  std::string tempName_;  // writing anew: the temporary file
  int64_t start_ = 0;     // appending: the old size
  int64_t written_ = 0;   // bytes given so far
  int64_t flushed_ = 0;   // of those, bytes on disk
  std::string buffer_;
  int error_ = 0;
};

}  // namespace kiplex

// The dump file while one dump writes to it, through the safe replace: the
// new content (for an append, the old dump's bytes and the new lines behind
// them) goes to a temporary file that takes the file's place only when the
// dump is complete. A failed or killed dump leaves the old file as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/filesystem.h"
#include "store/safe_replace.h"
#include "store/writer.h"

namespace kiplex {

class DumpOutput : public LineSink {
 public:
  DumpOutput() = default;
  DumpOutput(const DumpOutput&) = delete;
  DumpOutput& operator=(const DumpOutput&) = delete;
  ~DumpOutput() override;  // a dump not finished is abandoned

  // Opens `name` to append to it (it must exist; a last line without its
  // line end is ended first) or to write it anew; `recoveryPlace` keeps
  // the recovery file of a dump file that must be rewritten in place. 0 or
  // the errno of the failure.
  int Open(const std::string& name, bool append, const std::string& recoveryPlace = "");
  bool IsOpen() const { return next_.IsOpen(); }
  // Each line is followed by a line feed. After a failure nothing more is written.
  void WriteLine(std::string_view line) override;
  // Text whose lines end in LF alone goes in as it stands, in one piece.
  void WriteEachLine(std::string_view text) override;
  // The errno of the first failed write; 0 while all is well.
  int Error() const { return error_; }
  // The size the dump file has with what was written so far.
  int64_t Size() const { return start_ + written_; }
  // Bytes given but not yet on disk: they still take free space when flushed.
  int64_t Pending() const { return written_ - flushed_; }

  // Puts what was written in place (a new file replaces the old one); on a
  // failure, earlier or now, the old file is left whole. 0 or the errno.
  int Finish();
  // After a failed Finish of a dump file rewritten in place: the file that
  // holds the complete new content (the dump file may be part written); "" otherwise.
  const std::string& RecoveryFile() const { return recoveryFile_; }
  // Drops what was written; the old file stays as it was.
  void Abandon();

 private:
  int Flush();

  Replacement next_;     // the new content
  int64_t start_ = 0;    // appending: the old size
  int64_t written_ = 0;  // bytes given so far
  int64_t flushed_ = 0;  // of those, bytes on disk
  std::string buffer_;
  int error_ = 0;
  std::string recoveryFile_;
};

}  // namespace kiplex

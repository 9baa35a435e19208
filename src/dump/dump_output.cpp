#include "dump/dump_output.h"

#include <cerrno>

#include "files/filenames.h"
#include "store/safe_replace.h"

namespace kiplex {

namespace {

// What is written gathers in one buffer of this size before it goes to disk.
constexpr size_t kFlushAt = 1 << 20;

// Whether a file of `size` bytes ends with a line end (or is empty).
bool EndsLine(const std::string& path, int64_t size) {
  if (size == 0) return true;
  host::File file;
  char last = '\n';
  size_t got = 0;
  if (file.OpenForReading(path) == 0) file.ReadAt(size - 1, &last, 1, &got);
  return got == 0 || last == '\n' || last == '\r';
}

}  // namespace

DumpOutput::~DumpOutput() { Abandon(); }

int DumpOutput::Open(const std::string& name, bool append) {
  Abandon();
  append_ = append;
  start_ = written_ = flushed_ = 0;
  buffer_.clear();
  buffer_.reserve(kFlushAt + (1 << 12));
  error_ = 0;
  if (int err = ResolveLinks(name, &target_)) return err;
  if (append) {
    host::FileStatus status;
    if (int err = host::Stat(target_, &status)) return err;
    if (!status.isRegular) return EISDIR;
    if (int err = file_.OpenForWriting(target_)) return err;
    start_ = status.size;
    // The dump starts on a line of its own.
    if (!EndsLine(target_, start_)) WriteLine("");
    return 0;
  }
  host::FileStatus status;
  if (host::Stat(target_, &status) == 0 && !status.isRegular) return EISDIR;
  const PathParts parts = SplitPath(target_);
  return file_.CreateUnique(parts.directory + "." + parts.name + parts.extension + ".", &tempName_);
}

void DumpOutput::WriteLine(std::string_view line) {
  if (!file_.IsOpen() || error_) return;
  buffer_.append(line);
  buffer_ += '\n';
  written_ += static_cast<int64_t>(line.size()) + 1;
  if (buffer_.size() >= kFlushAt) Flush();
}

int DumpOutput::Flush() {
  if (error_ || buffer_.empty()) return error_;
  error_ = file_.WriteAt(start_ + flushed_, buffer_.data(), buffer_.size());
  if (!error_) flushed_ += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
  return error_;
}

int DumpOutput::Finish() {
  if (!file_.IsOpen()) return error_ ? error_ : EBADF;
  int err = Flush();
  if (!err) err = file_.Sync();
  if (err) {
    error_ = err;
    Abandon();
    return err;
  }
  if (append_) {
    err = file_.Close();
    return err;
  }
  err = file_.Close();
  if (!err) err = ReplaceByRename(tempName_, target_).error;
  if (err) host::Remove(tempName_);
  tempName_.clear();
  return err;
}

void DumpOutput::Abandon() {
  if (!file_.IsOpen()) return;
  if (append_) {
    file_.Truncate(start_);
    file_.Sync();
    file_.Close();
  } else {
    file_.Close();
    host::Remove(tempName_);
    tempName_.clear();
  }
}

}  // namespace kiplex

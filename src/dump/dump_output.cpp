#include "dump/dump_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/filenames.h"

namespace kiplex {

namespace {

// What is written gathers in one buffer of this size before it goes to disk.
constexpr size_t kFlushAt = 1 << 20;
constexpr size_t kCopyBlock = 1 << 20;

// The old dump's bytes at the start of the new content; 0 or an errno.
int CopyOld(const std::string& path, int64_t size, Replacement& next) {
  host::File old;
  if (int err = old.OpenForReading(path)) return err;
  std::vector<char> block(
      static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(size, 1), kCopyBlock)));
  for (int64_t done = 0; done < size;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(size - done, block.size()));
    size_t got = 0;
    if (int err = old.ReadAt(done, block.data(), want, &got)) return err;
    if (got < want) return EIO;
    if (int err = next.Write(done, block.data(), got)) return err;
    done += static_cast<int64_t>(got);
  }
  return 0;
}

// Whether a file of `size` bytes ends with a line end (or is empty); 0 or
// the errno of the read.
int EndsLine(const std::string& path, int64_t size, bool* ends) {
  *ends = true;
  if (size == 0) return 0;
  host::File file;
  char last = '\n';
  size_t got = 0;
  if (int err = file.OpenForReading(path)) return err;
  if (int err = file.ReadAt(size - 1, &last, 1, &got)) return err;
  *ends = got == 0 || last == '\n' || last == '\r';
  return 0;
}

}  // namespace

DumpOutput::~DumpOutput() { Abandon(); }

int DumpOutput::Open(const std::string& name, bool append, const std::string& recoveryPlace) {
  Abandon();
  start_ = written_ = flushed_ = 0;
  buffer_.clear();
  buffer_.reserve(kFlushAt + (1 << 12));
  error_ = 0;
  recoveryFile_.clear();
  std::string target;
  if (int err = ResolveLinks(name, &target)) return err;
  host::FileStatus status;
  const int statError = host::Stat(target, &status);
  if (statError != 0 && statError != ENOENT) return statError;
  const bool exists = statError == 0;
  if (append && !exists) return ENOENT;
  if (exists && !status.isRegular) return EISDIR;
  if (int err = next_.Begin(target, recoveryPlace).error) return err;
  if (!append) return 0;
  start_ = status.size;
  // A failure here is the dump's own: it is told when the dump is finished.
  if (int err = CopyOld(target, start_, next_)) error_ = err;
  // The dump starts on a line of its own.
  bool ends = true;
  if (int err = EndsLine(target, start_, &ends)) error_ = err;
  if (!ends) WriteLine("");
  return 0;
}

void DumpOutput::WriteLine(std::string_view line) {
  if (!next_.IsOpen() || error_) return;
  buffer_.append(line);
  buffer_ += '\n';
  written_ += static_cast<int64_t>(line.size()) + 1;
  if (buffer_.size() >= kFlushAt) Flush();
}

void DumpOutput::WriteEachLine(std::string_view text) {
  if (std::memchr(text.data(), '\r', text.size()) != nullptr) {
    LineSink::WriteEachLine(text);
    return;
  }
  if (!next_.IsOpen() || error_) return;
  buffer_.append(text);
  buffer_ += '\n';
  written_ += static_cast<int64_t>(text.size()) + 1;
  if (buffer_.size() >= kFlushAt) Flush();
}

int DumpOutput::Flush() {
  if (error_ || buffer_.empty()) return error_;
  error_ = next_.Write(start_ + flushed_, buffer_.data(), buffer_.size());
  if (!error_) flushed_ += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
  return error_;
}

int DumpOutput::Finish() {
  if (!next_.IsOpen()) return error_ ? error_ : EBADF;
  int err = Flush();
  if (!err) {
    const ReplaceResult result = next_.Commit();
    err = result.error;
    recoveryFile_ = result.recoveryFile;
  }
  if (err) error_ = err;
  Abandon();
  return err;
}

void DumpOutput::Abandon() { next_.Abandon(); }

}  // namespace kiplex

#include "store/bib_reader.h"

#include <cstring>

#include "store/io_error.h"

namespace kiplex {

namespace {
constexpr size_t kBlockSize = 256 * 1024;
}

BibReader::BibReader() : buf_(kBlockSize) {}

void BibReader::Reset() {
  begin_ = end_ = lineStart_ = lineEnd_ = 0;
  lineCount_ = 0;
  crlf_ = false;
  fileDone_ = !file_.IsOpen();
}

int BibReader::Open(const std::string& path) {
  const int err = file_.Open(path);
  Reset();
  if (err == 0) Refill(0);
  return err;
}

void BibReader::Close() {
  file_.Close();
  Reset();
}

int BibReader::Rewind() {
  const int err = file_.IsOpen() ? file_.SeekStart() : 0;
  Reset();
  if (err == 0 && file_.IsOpen()) Refill(0);
  return err;
}

// Moves the bytes from `keep` on to the front of the buffer (growing it when
// they fill it) and reads the next block behind them.
void BibReader::Refill(size_t keep) {
  if (keep > 0) {
    std::memmove(buf_.data(), buf_.data() + keep, end_ - keep);
    begin_ -= keep;
    end_ -= keep;
    lineStart_ = lineStart_ >= keep ? lineStart_ - keep : 0;
    lineEnd_ = lineEnd_ >= keep ? lineEnd_ - keep : 0;
  }
  if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
  const long n = file_.Read(buf_.data() + end_, buf_.size() - end_);
  if (n < 0) RuntimeError(static_cast<int>(-n));
  if (n == 0) fileDone_ = true;
  end_ += static_cast<size_t>(n);
}

bool BibReader::NextLine(std::string_view& line) {
  size_t scanFrom = begin_;
  for (;;) {
    const char* base = buf_.data();
    const void* nl = std::memchr(base + scanFrom, '\n', end_ - scanFrom);
    if (nl) {
      lineStart_ = begin_;
      lineEnd_ = static_cast<size_t>(static_cast<const char*>(nl) - base);
      begin_ = lineEnd_ + 1;
      break;
    }
    if (fileDone_) {
      if (begin_ == end_) return false;
      lineStart_ = begin_;
      lineEnd_ = begin_ = end_;
      break;
    }
    const size_t scanned = end_ - begin_;
    Refill(begin_);
    scanFrom = begin_ + scanned;
  }
  // Look ahead so that AtEnd is known, keeping the line in the buffer.
  if (begin_ == end_ && !fileDone_) Refill(lineStart_);
  size_t stop = lineEnd_;
  if (stop > lineStart_ && buf_[stop - 1] == '\r') {
    --stop;
    if (lineCount_ == 0) crlf_ = true;
  }
  ++lineCount_;
  line = std::string_view(buf_.data() + lineStart_, stop - lineStart_);
  return true;
}

}  // namespace kiplex

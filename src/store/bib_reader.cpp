#include "store/bib_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "files/io_error.h"
#include "store/line_ends.h"

namespace kiplex {

namespace {

constexpr size_t kBlockSize = 256 * 1024;
constexpr size_t kSmallestBuffer = 4096;

}  // namespace

BibReader::BibReader() = default;

void BibReader::Reset() {
  begin_ = end_ = lineStart_ = lineEnd_ = 0;
  bufferOffset_ = 0;
  lineCount_ = 0;
  marksInside_ = 0;
  ++generation_;
  firstEnd_ = "\n";
  fileDone_ = !file_.IsOpen();
}

int BibReader::Open(const std::string& path) {
  const int err = file_.Open(path);
  Reset();
  bytesRead_ = 0;
  opened_ = host::FileStatus{};
  if (err == 0) {
    file_.GetStatus(&opened_);
    // A small file takes a buffer of its own size, not a whole block.
    const size_t wanted = static_cast<size_t>(
        std::clamp<int64_t>(opened_.size + 1, kSmallestBuffer, static_cast<int64_t>(kBlockSize)));
    if (buf_.size() < wanted) buf_.resize(wanted);
    Refill(0);
  }
  return err;
}

void BibReader::Close() {
  file_.Close();
  Reset();
}

void BibReader::OpenText(std::string_view text) {
  file_.Close();
  Reset();
  bytesRead_ = 0;
  opened_ = host::FileStatus{};
  buf_.assign(text.begin(), text.end());
  if (buf_.empty()) buf_.resize(1);
  end_ = text.size();
}

int BibReader::Rewind() {
  const int err = file_.IsOpen() ? file_.Seek(0) : 0;
  Reset();
  if (err == 0 && file_.IsOpen()) Refill(0);
  return err;
}

// Moves the bytes from `keep` on to the front of the buffer (growing it when
// they fill it) and reads the next block behind them.
void BibReader::Refill(size_t keep) {
  if (keep > 0) {
    std::memmove(buf_.data(), buf_.data() + keep, end_ - keep);
    bufferOffset_ += static_cast<int64_t>(keep);
    begin_ -= keep;
    end_ -= keep;
    lineStart_ = lineStart_ >= keep ? lineStart_ - keep : 0;
    lineEnd_ = lineEnd_ >= keep ? lineEnd_ - keep : 0;
  }
  if (end_ == buf_.size()) buf_.resize(std::max(buf_.size() * 2, kSmallestBuffer));
  const long n = file_.Read(buf_.data() + end_, buf_.size() - end_);
  if (n < 0) RuntimeError(static_cast<int>(-n));
  if (n == 0) fileDone_ = true;
  end_ += static_cast<size_t>(n);
  bytesRead_ += n;
  allBytesRead_ += n;
}

void BibReader::ReturnTo(const Place& place) {
  ++generation_;
  lineCount_ = place.lineCount;
  if (place.offset >= bufferOffset_ && place.offset <= bufferOffset_ + static_cast<int64_t>(end_)) {
    begin_ = static_cast<size_t>(place.offset - bufferOffset_);
  } else {
    // Reading may go on from places before this one next (a walk back
    // through the file): the block read holds some of the bytes before it.
    const size_t back =
        static_cast<size_t>(std::min<int64_t>(place.offset, static_cast<int64_t>(buf_.size() / 2)));
    if (const int err = file_.Seek(place.offset - static_cast<int64_t>(back))) RuntimeError(err);
    begin_ = end_ = 0;
    bufferOffset_ = place.offset - static_cast<int64_t>(back);
    fileDone_ = false;
    while (end_ < back && !fileDone_) Refill(0);
    begin_ = lineStart_ = lineEnd_ = std::min(back, end_);
  }
  if (begin_ == end_ && !fileDone_) Refill(begin_);
}

void BibReader::TakeLines(size_t size, int32_t lines) {
  const std::string_view taken(buf_.data() + begin_, size);
  const size_t lastStart = size < 2 ? 0 : taken.rfind('\n', size - 2) + 1;  // npos + 1 = 0
  lineStart_ = begin_ + lastStart;
  lineEnd_ = begin_ + size - 1;
  begin_ += size;
  lineCount_ += lines;
  if (watch_) watch_->Passed(taken);
  // Look ahead so that AtEnd is known, keeping the last line in the buffer.
  if (begin_ == end_ && !fileDone_) Refill(lineStart_);
}

bool BibReader::NextLine(std::string_view& line) {
  size_t scanFrom = begin_;
  size_t stop = 0;  // where the line's text ends
  for (;;) {
    const char* base = buf_.data();
    const char* hit = FindLfOrCr(base + scanFrom, end_ - scanFrom);
    if (hit) {
      const size_t at = static_cast<size_t>(hit - base);
      if (*hit == '\r' && at + 1 == end_ && !fileDone_) {
        // Whether an LF follows this CR is in the next block.
        const size_t scanned = at - begin_;
        Refill(begin_);
        scanFrom = begin_ + scanned;
        continue;
      }
      lineStart_ = begin_;
      stop = at;
      lineEnd_ = *hit == '\r' && at + 1 < end_ && base[at + 1] == '\n' ? at + 1 : at;
      begin_ = lineEnd_ + 1;
      break;
    }
    if (fileDone_) {
      if (begin_ == end_) return false;
      lineStart_ = begin_;
      stop = lineEnd_ = begin_ = end_;
      break;
    }
    const size_t scanned = end_ - begin_;
    Refill(begin_);
    scanFrom = begin_ + scanned;
  }
  const size_t start = lineStart_;
  // Look ahead so that AtEnd is known, keeping the line in the buffer.
  if (begin_ == end_ && !fileDone_) Refill(lineStart_);
  stop -= start - lineStart_;
  if (lineCount_ == 0 && begin_ > stop)
    firstEnd_ = begin_ - stop == 2 ? "\r\n" : buf_[stop] == '\r' ? "\r" : "\n";
  ++lineCount_;
  line = std::string_view(buf_.data() + lineStart_, stop - lineStart_);
  if (watch_) watch_->Passed(LastLineWithEnd());
  return true;
}

bool BibReader::LineEndsAt(size_t at) const {
  const char c = buf_[at];
  if (c == '\n') return true;
  if (c != '\r') return false;
  return at + 1 < end_ ? buf_[at + 1] != '\n' : fileDone_;
}

int32_t BibReader::PassLines(int32_t count, const std::function<void(std::string_view)>& copy) {
  int32_t passed = 0;
  std::string_view line;
  if (count > 0 && lineCount_ == 0) {  // the first line tells the line-end convention
    if (!NextLine(line)) return 0;
    if (copy) copy(LastLineWithEnd());
    ++passed;
  }
  bool openLine = false;  // bytes of a line whose end is still to come were passed
  while (passed < count) {
    // A CR last in the buffer waits for the next block to tell whether an
    // LF follows it.
    const size_t limit = !fileDone_ && end_ > begin_ && buf_[end_ - 1] == '\r' ? end_ - 1 : end_;
    if (begin_ == limit) {
      if (fileDone_) break;
      Refill(begin_);
      continue;
    }
    const char* base = buf_.data();
    size_t stop = limit;
    const char next = limit < end_ ? base[limit] : ' ';
    size_t found = CountLineEnds(base + begin_, limit - begin_, next);
    const size_t wanted = static_cast<size_t>(count - passed);
    if (found >= wanted) {
      // The wanted line ends all stand before `limit`: from one LF or CR to
      // the next, a CR that an LF follows counting as no end of its own.
      size_t at = begin_;
      for (size_t k = 0; k < wanted; ++at) {
        at = static_cast<size_t>(FindLfOrCr(base + at, limit - at) - base);
        if (LineEndsAt(at)) ++k;
      }
      stop = at;
      found = wanted;
    }
    if (copy) copy(std::string_view(base + begin_, stop - begin_));
    openLine = !LineEndsAt(stop - 1);
    passed += static_cast<int32_t>(found);
    lineCount_ += static_cast<int32_t>(found);
    begin_ = stop;
  }
  if (openLine && AtEnd()) {
    ++passed;
    ++lineCount_;
  }
  if (begin_ == end_ && !fileDone_) Refill(begin_);
  lineStart_ = lineEnd_ = begin_;
  return passed;
}

char BibReader::NextNonBlank(std::string_view* line) {
  const size_t length = line ? line->size() : 0;
  size_t at = begin_;
  for (;;) {
    while (at < end_ &&
           (buf_[at] == ' ' || buf_[at] == '\t' || buf_[at] == '\n' || buf_[at] == '\r'))
      ++at;
    if (at < end_ || fileDone_) break;
    const size_t keep = std::min(lineStart_, begin_);
    const size_t ahead = at - keep;
    Refill(keep);
    at = ahead;
  }
  if (line) *line = std::string_view(buf_.data() + lineStart_, length);
  return at < end_ ? buf_[at] : '\0';
}

bool BibReader::NextLineStartingWith(char mark, std::string_view& line) {
  return NextLineHolding(mark, true, line);
}

bool BibReader::NextLineWith(char mark, std::string_view& line) {
  return NextLineHolding(mark, false, line);
}

bool BibReader::NextLineHolding(char mark, bool first, std::string_view& line) {
  size_t from = begin_;  // where the search for the mark goes on
  for (;;) {
    const char* base = buf_.data();
    const void* hit = std::memchr(base + from, mark, end_ - from);
    if (!hit) {
      // A CR last in the buffer may be the first half of a CR LF.
      const size_t known = !fileDone_ && end_ > begin_ && base[end_ - 1] == '\r' ? end_ - 1 : end_;
      const char* nl = LastLineEnd(base + begin_, known - begin_);
      const size_t partial = nl ? static_cast<size_t>(nl - base) + 1 : begin_;
      lineCount_ += static_cast<int32_t>(CountLineEnds(base + begin_, partial - begin_, ' '));
      if (watch_ && partial > begin_)
        watch_->Passed(std::string_view(base + begin_, partial - begin_));
      begin_ = partial;
      if (fileDone_) {
        if (begin_ < end_) ++lineCount_;  // the last line, without a line end
        if (watch_ && end_ > begin_) watch_->Passed(std::string_view(base + begin_, end_ - begin_));
        begin_ = end_;
        return false;
      }
      const size_t searched = end_ - begin_;
      Refill(begin_);
      from = begin_ + searched;
      continue;
    }
    const size_t pos = static_cast<size_t>(static_cast<const char*>(hit) - base);
    const char* nl = LastLineEnd(base + begin_, pos - begin_);
    const size_t start = nl ? static_cast<size_t>(nl - base) + 1 : begin_;
    const size_t skipped = CountLineEnds(base + begin_, start - begin_, ' ');
    size_t k = start;
    // A byte-order mark in front of the first line is no text.
    if (lineCount_ + skipped == 0 && pos - start >= 3 &&
        std::memcmp(base + start, "\xEF\xBB\xBF", 3) == 0)
      k += 3;
    while (k < pos && (base[k] == ' ' || base[k] == '\t')) ++k;
    if (first && k != pos) {
      ++marksInside_;
      from = pos + 1;  // the mark stands inside a line
      continue;
    }
    lineCount_ += static_cast<int32_t>(skipped);
    if (watch_ && start > begin_) watch_->Passed(std::string_view(base + begin_, start - begin_));
    begin_ = start;
    return NextLine(line);
  }
}

}  // namespace kiplex

/*
 * Runs byte streams over a disk file or over storage charged to a memory pool, with a buffered
 * text layer on top. A failure is recorded through Error, and later operations test the status and
 * do nothing, so a caller can run several steps and check once. TextStream owns its base and keeps
 * one buffer, holding read-ahead or waiting output according to the mode; it settles that buffer
 * before touching the base directly and takes over the base's failures in StatusOk. Line
 * operations need Reset, Rewrite or Append first, and Close or destruction hands over the waiting
 * output.
 */
#include "files/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/filenames.h"
#include "files/io_error.h"
#include "host/memory_pool.h"
#include "host/raw_file.h"
#include "host/temporary_files.h"

namespace kiplex {

namespace {

constexpr int kXmsFullCode = 0xA0;  // all extended memory is allocated
constexpr int kEmsFullCode = 0x88;  // not enough free pages
constexpr size_t kTextBufferSize = 65536;

int IoResultForCode(int64_t code) {
  switch (code) {
    case 0: return 0;
    case -3: return 100;
    case -4: return 101;
    case -5:
    case -6: return 212;
    default: return 5;
  }
}

}  // namespace

void Stream::Error(int code, int64_t info) {
  status_ = code;
  info_ = info;
}

// A base's write failure reaches a TextStream as status 3 with info -4, so it is the info that is
// mapped, giving 101. The lookup goes one level deep: an info of 3 would give 5.
int IoResultFor(int status, int64_t info) {
  if (status == 3 || status == 8) return IoResultForCode(info);
  return IoResultForCode(status);
}

// --- DiskStream ---

int Stream::LinkAs(const std::string&) { return EINVAL; }

// When no unnamed file can be made, this falls through to creation under the name; unnamed_ then
// stays false, which makes LinkAs a successful no-op.
DiskStream::DiskStream(const std::string& name, bool unnamed) {
  unnamed_ = unnamed && file_.CreateUnnamed(DirectoryOf(name)) == 0;
  if (unnamed_) return;
  if (int error = file_.Create(name)) {
    Error(kStreamInitError, error);
    return;
  }
  // A scratch file made under its name is the program's to remove at its
  // end; one it could not remove is not kept.
  if (!unnamed) return;
  if (int error = host::RegisterTemporary(name)) {
    file_.Close();
    host::Remove(name);
    Error(kStreamInitError, error);
  }
}

// Failures come back as an errno and leave status_ alone, so the stream stays usable and still
// counts as unnamed.
int DiskStream::LinkAs(const std::string& name) {
  if (!unnamed_) return 0;
  // Syncing comes before linking, so the name is not given to a file whose data failed to reach
  // the disk.
  if (int error = file_.Sync()) return error;
  int error = file_.LinkAs(name);
  // The name is the program's own scratch name: a file under it was left by
  // a run ended between taking the name and the rename, and gives way.
  if (error == EEXIST && host::Remove(name) == 0) error = file_.LinkAs(name);
  if (error != 0) return error;
  unnamed_ = false;
  return 0;
}

int64_t DiskStream::GetPos() { return status_ == kStreamOk ? position_ : -1; }

int64_t DiskStream::GetSize() {
  if (status_ != kStreamOk) return -1;
  // The file's own size: what reading it back must see.
  host::FileStatus status;
  // This also refreshes the limit that Read and Seek check against; if the query fails, the last
  // known size stands.
  if (file_.GetStatus(&status) == 0) size_ = status.size;
  return size_;
}

void DiskStream::Read(void* buffer, size_t count) {
  if (status_ != kStreamOk) return;
  // Reads are all or nothing: at position 8 of 10 bytes, asking for 3 fails without moving. Info 0
  // marks the end of the data, as opposed to a system errno.
  if (position_ + static_cast<int64_t>(count) > size_) return Error(kStreamReadError, 0);
  size_t got = 0;
  if (int error = file_.ReadAt(position_, buffer, count, &got))
    return Error(kStreamReadError, error);
  if (got < count) return Error(kStreamReadError, 0);
  position_ += static_cast<int64_t>(count);
}

void DiskStream::Seek(int64_t position) {
  if (status_ != kStreamOk) return;
  // The end itself is a legal position, since appending starts there; anything beyond fails, so
  // writes cannot leave gaps.
  if (position < 0 || position > size_) return Error(kStreamReadError, position);
  position_ = position;
}

void DiskStream::Truncate() {
  if (status_ != kStreamOk) return;
  if (int error = file_.Truncate(position_)) return Error(kStreamWriteError, error);
  size_ = position_;
}

void DiskStream::Write(const void* buffer, size_t count) {
  if (status_ != kStreamOk || count == 0) return;
  if (int error = file_.WriteAt(position_, buffer, count)) return Error(kStreamWriteError, error);
  position_ += static_cast<int64_t>(count);
  // Overwriting in the middle must not shrink the size: 10 bytes written at 20 in a 100-byte file
  // leave it at 100.
  size_ = std::max(size_, position_);
}

// --- MemoryStream ---

MemoryStream::MemoryStream(MemoryPool& pool, int64_t unit, int fullCode)
    : pool_(pool), unit_(unit), fullCode_(fullCode) {}

// units_ counts just what the pool really granted, and is 0 after a failed Allocate, so the pool
// gets back exactly what was taken.
MemoryStream::~MemoryStream() { pool_.GiveBack(units_ * unit_); }

bool MemoryStream::Allocate(int64_t units) {
  if (!pool_.Take(units * unit_)) {
    Error(kStreamInitError, fullCode_);
    return false;
  }
  units_ = units;
  return true;
}

void MemoryStream::ShrinkTo(int64_t units) {
  if (units >= units_) return;
  pool_.GiveBack((units_ - units) * unit_);
  units_ = units;
}

int64_t MemoryStream::GetPos() { return status_ == kStreamOk ? position_ : -1; }

int64_t MemoryStream::GetSize() {
  return status_ == kStreamOk ? static_cast<int64_t>(bytes_.size()) : -1;
}

void MemoryStream::Read(void* buffer, size_t count) {
  if (status_ != kStreamOk) return;
  if (position_ + static_cast<int64_t>(count) > static_cast<int64_t>(bytes_.size())) {
    return Error(kStreamReadError, 0);
  }
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += static_cast<int64_t>(count);
}

void MemoryStream::Seek(int64_t position) {
  if (status_ != kStreamOk) return;
  if (position < 0 || position > static_cast<int64_t>(bytes_.size())) {
    return Error(kStreamReadError, position);
  }
  position_ = position;
}

void MemoryStream::Truncate() {
  if (status_ != kStreamOk) return;
  bytes_.resize(static_cast<size_t>(position_));
  bytes_.shrink_to_fit();
  // The quotient plus one keeps at least one unit, even for an empty stream. With 16384-byte
  // units, position 0 keeps 1 and position 20000 keeps 2; ShrinkTo ignores a result that is not
  // below what is held.
  ShrinkTo(position_ / unit_ + 1);
}

void MemoryStream::Write(const void* buffer, size_t count) {
  if (status_ != kStreamOk || count == 0) return;
  int64_t end = position_ + static_cast<int64_t>(count);
  // Only the shortfall is taken, and before any byte is copied, so a refusal leaves the contents
  // intact. With one 16384-byte unit held, a write ending at 17000 needs 2 and takes 1 more.
  int64_t needed = UnitsFor(end);
  if (needed > units_) {
    if (!pool_.Take((needed - units_) * unit_)) return Error(kStreamWriteError, fullCode_);
    units_ = needed;
  }
  if (end > static_cast<int64_t>(bytes_.size())) bytes_.resize(static_cast<size_t>(end));
  std::memcpy(bytes_.data() + position_, buffer, count);
  position_ = end;
}

XmsStream::XmsStream(int64_t minimum, int64_t maximum)
    : MemoryStream(XmsPool(), kXmsUnit, kXmsFullCode) {
  // Only the maximum is capped by the free pool. A minimum above it still goes to Allocate, which
  // then fails with the full code.
  maximum = std::min(maximum, XmsFreeBytes());
  int64_t kept = std::max<int64_t>(UnitsFor(minimum), 1);
  if (Allocate(std::max(UnitsFor(maximum), kept))) ShrinkTo(kept);
}

EmsStream::EmsStream(int64_t minimum) : MemoryStream(EmsPool(), kEmsPage, kEmsFullCode) {
  Allocate(std::max<int64_t>(UnitsFor(minimum), 1));
}

// --- TextStream ---

TextStream::TextStream(std::unique_ptr<Stream> base, std::string name)
    : base_(std::move(base)), name_(std::move(name)) {
  // A base that has already failed answers -1, which must not become the origin.
  origin_ = std::max<int64_t>(base_->GetPos(), 0);
}

TextStream::~TextStream() {
  if (mode_ != Mode::kClosed) Close();
  base_->Flush();
}

bool TextStream::StatusOk() {
  // Only the first failure is taken over; a status the text already has is kept.
  if (status_ == kStreamOk && base_->Status() != kStreamOk)
    Error(kStreamBaseError, base_->Status());
  return status_ == kStreamOk;
}

// Brings the base to the text's logical position. Output waiting in the buffer is written; unread
// input is given back by seeking: with the base at 500 and 180 of 300 buffered bytes unread, it
// seeks to 320.
void TextStream::FlushBuffer() {
  if (mode_ == Mode::kOutput && bufferPos_ > 0) {
    base_->Write(buffer_.data(), bufferPos_);
    bufferPos_ = 0;
  } else if (mode_ == Mode::kInput && bufferPos_ < bufferEnd_) {
    base_->Seek(base_->GetPos() - static_cast<int64_t>(bufferEnd_ - bufferPos_));
    bufferPos_ = bufferEnd_ = 0;
  }
}

void TextStream::Flush() {
  if (!StatusOk()) return;
  FlushBuffer();
  base_->Flush();
  StatusOk();
}

int64_t TextStream::GetPos() {
  if (!StatusOk()) return -1;
  int64_t position = base_->GetPos() - origin_;
  if (mode_ == Mode::kInput) position -= static_cast<int64_t>(bufferEnd_ - bufferPos_);
  if (mode_ == Mode::kOutput) position += static_cast<int64_t>(bufferPos_);
  return StatusOk() ? position : -1;
}

int64_t TextStream::GetSize() {
  if (!StatusOk()) return -1;
  // Waiting output may lie past the base's end and would otherwise be missing from the size.
  if (mode_ == Mode::kOutput) FlushBuffer();
  int64_t size = base_->GetSize() - origin_;
  return StatusOk() ? size : -1;
}

void TextStream::Read(void* buffer, size_t count) {
  if (!StatusOk()) return;
  FlushBuffer();
  base_->Read(buffer, count);
  StatusOk();
}

void TextStream::Seek(int64_t position) {
  if (!StatusOk()) return;
  FlushBuffer();
  base_->Seek(position + origin_);
  StatusOk();
}

void TextStream::Truncate() {
  if (!StatusOk()) return;
  FlushBuffer();
  base_->Truncate();
  StatusOk();
}

void TextStream::Write(const void* buffer, size_t count) {
  if (!StatusOk()) return;
  FlushBuffer();
  base_->Write(buffer, count);
  StatusOk();
}

// Closing first writes out the previous mode's output before the position moves. A failure there
// stays in the status and stops the opening; the mode is set only when every step succeeded.
// Truncating at the origin keeps any bytes before it.
int TextStream::Open(Mode mode, bool atEnd, bool empty) {
  if (mode_ != Mode::kClosed) Close();
  if (!StatusOk()) return IoResult();
  base_->Seek(atEnd ? base_->GetSize() : origin_);
  if (empty) base_->Truncate();
  bufferPos_ = bufferEnd_ = 0;
  if (StatusOk()) mode_ = mode;
  return IoResult();
}

int TextStream::Reset() { return Open(Mode::kInput, false, false); }

int TextStream::Rewrite() { return Open(Mode::kOutput, false, true); }

int TextStream::Append() { return Open(Mode::kOutput, true, false); }

// The buffer grows to what the text needs, up to its full size: a small
// text (a one-entry save, a short list) never pays for a large buffer.
void TextStream::GrowBuffer(size_t wanted) {
  if (buffer_.size() >= kTextBufferSize || wanted <= buffer_.size()) return;
  // Doubling keeps repeated small writes from resizing each time: from 100 bytes, a need of 120
  // gives 200. The cap can leave the buffer smaller than wanted, so callers must check.
  buffer_.resize(std::min(kTextBufferSize, std::max(wanted, 2 * buffer_.size())));
}

// Call only when the buffer is used up, as its contents are discarded. An empty buffer afterwards
// means the end of the text or a failure; asking for no more than is left avoids the base's
// past-the-end error.
void TextStream::Fill() {
  int64_t left = base_->GetSize() - base_->GetPos();
  GrowBuffer(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(left, 0),
                                                   static_cast<int64_t>(kTextBufferSize))));
  size_t count = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer_.size())));
  bufferPos_ = bufferEnd_ = 0;
  if (count == 0) return;
  base_->Read(buffer_.data(), count);
  if (StatusOk()) bufferEnd_ = count;
}

int TextStream::ReadLine(std::string& line) {
  line.clear();
  if (!StatusOk()) return IoResult();
  if (mode_ != Mode::kInput) return mode_ == Mode::kClosed ? kIoNotOpen : kIoNotForInput;
  bool ended = false;
  while (!ended) {
    if (bufferPos_ == bufferEnd_) {
      Fill();
      // A last line without a line end is returned as it stands; Eof tells an empty line from the
      // end of the text.
      if (bufferEnd_ == 0) break;
    }
    const char* start = buffer_.data() + bufferPos_;
    const char* stop = buffer_.data() + bufferEnd_;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', stop - start));
    ended = newline != nullptr;
    const char* end = ended ? newline : stop;
    line.append(start, end);
    bufferPos_ = static_cast<size_t>(end - buffer_.data()) + (ended ? 1 : 0);
  }
  // Stripping after the loop also catches a CR that ended one buffer when its LF began the next.
  // Without an LF, a trailing CR stays in the line.
  if (ended && !line.empty() && line.back() == '\r') line.pop_back();
  return IoResult();
}

int TextStream::WriteText(std::string_view text) {
  if (!StatusOk()) return IoResult();
  if (mode_ != Mode::kOutput) return mode_ == Mode::kClosed ? kIoNotOpen : kIoNotForOutput;
  if (text.empty()) return IoResult();
  GrowBuffer(bufferPos_ + text.size());
  if (bufferPos_ + text.size() > buffer_.size()) {
    // Earlier text must go out first to keep the order. With 60000 bytes waiting in a full-size
    // buffer, a text of 10000 is then buffered from the start, while one of 70000 goes straight to
    // the base.
    FlushBuffer();
    if (text.size() > buffer_.size()) {
      base_->Write(text.data(), text.size());
      StatusOk();
      return IoResult();
    }
  }
  std::memcpy(buffer_.data() + bufferPos_, text.data(), text.size());
  bufferPos_ += text.size();
  StatusOk();
  // Success may only mean the text is buffered; a write failure can surface as late as Flush or
  // Close.
  return IoResult();
}

int TextStream::WriteLine(const std::string& line) {
  if (int result = WriteText(line)) return result;
  return WriteText(lineEnd_);
}

bool TextStream::Eof() {
  if (mode_ != Mode::kInput || !StatusOk()) return true;
  if (bufferPos_ < bufferEnd_) return false;
  Fill();
  return bufferEnd_ == 0;
}

// After a failure the waiting output is dropped, but the text still becomes closed and the failure
// is returned.
int TextStream::Close() {
  if (mode_ == Mode::kClosed) return kIoNotOpen;
  if (StatusOk()) {
    FlushBuffer();
    base_->Flush();
  }
  mode_ = Mode::kClosed;
  bufferPos_ = bufferEnd_ = 0;
  StatusOk();
  return IoResult();
}

// --- MakeStream ---

std::unique_ptr<TextStream> MakeStream(const std::string& name, int64_t initialSize,
                                       const std::string& label, bool unnamed) {
  std::unique_ptr<Stream> base;
  std::string kind = "DOS";
  std::string textName = label;
  if (name == "[xms]") {
    kind = "XMS";
    // Claims all the free room; the Truncate below cuts it back to one unit, and later writes take
    // more as needed.
    base = std::make_unique<XmsStream>(XmsFreeBytes(), XmsFreeBytes());
  } else if (name == "[ems]") {
    kind = "EMS";
    base = std::make_unique<EmsStream>(initialSize > 0 ? initialSize : kEmsPage);
  } else {
    base = std::make_unique<DiskStream>(name, unnamed);
    textName = name;
  }
  // The reference stays valid after the move, because only ownership of the heap object passes to
  // the TextStream.
  const Stream& below = *base;
  auto stream = std::make_unique<TextStream>(std::move(base), textName);
  // A base that failed in its constructor is noticed here, as Seek takes over its status.
  stream->Seek(0);
  stream->Truncate();
  if (stream->Status() != kStreamOk) {
    // The cause is the failed stream's own: the errno of a disk file, with
    // the system's text, or the code of a full memory pool.
    const Stream& failed = below.Status() != kStreamOk ? below : *stream;
    const int64_t info = failed.ErrorInfo() < 0 ? -failed.ErrorInfo() : failed.ErrorInfo();
    const std::string cause =
        kind == "DOS" && info > 0
            ? std::to_string(info) + " (" + ErrorText(static_cast<int>(info)) + ")"
            : std::to_string(info);
    // The cause is already copied into a string, so the stream can go, returning its pool room
    // before the throw. A full EMS pool, code 0x88, reads " EMS error 136 in MakeStream! ".
    stream.reset();
    throw FatalError{" " + kind + " error " + cause + " in MakeStream! "};
  }
  return stream;
}

}  // namespace kiplex

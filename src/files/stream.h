// Byte streams on a disk file or on the "[xms]" and "[ems]" memory pools,
// the TextStream that reads and writes lines on any of them, and MakeStream,
// which builds the aux file's text stream from a name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/filesystem.h"
#include "host/memory_pool.h"

namespace kiplex {

// Stream status codes.
constexpr int kStreamOk = 0;
constexpr int kStreamInitError = -2;  // the stream could not be made
constexpr int kStreamReadError = -3;  // also reading or seeking past the end
constexpr int kStreamWriteError = -4;
constexpr int kStreamBaseError = 3;  // a TextStream's base failed; info = the base's status

// A stream that failed keeps its status and does nothing more; GetPos and
// GetSize then answer -1.
class Stream {
 public:
  virtual ~Stream() = default;
  int Status() const { return status_; }
  int64_t ErrorInfo() const { return info_; }

  virtual void Error(int code, int64_t info);
  virtual void Flush() {}
  virtual int64_t GetPos() = 0;
  virtual int64_t GetSize() = 0;
  virtual void Read(void* buffer, size_t count) = 0;
  virtual void Seek(int64_t position) = 0;
  virtual void Truncate() = 0;  // the size becomes the current position
  virtual void Write(const void* buffer, size_t count) = 0;
  // Gives a stream whose file has no name yet the name `name` (after
  // syncing it); 0 when it has one, else the errno. Streams without a file
  // have none to give.
  virtual int LinkAs(const std::string& name);
  // The stream's file has no name (yet).
  virtual bool Unnamed() const { return false; }

 protected:
  int status_ = kStreamOk;
  int64_t info_ = 0;
};

// A stream on a disk file, created (or emptied) when it is made. An
// unnamed one is made without a name in the directory of `name`, where the
// file system allows (else under `name`), and takes a name with LinkAs
// once it is complete: ended before, it leaves nothing behind.
class DiskStream : public Stream {
 public:
  explicit DiskStream(const std::string& name, bool unnamed = false);
  int LinkAs(const std::string& name) override;
  bool Unnamed() const override { return unnamed_; }
  int64_t GetPos() override;
  int64_t GetSize() override;
  void Read(void* buffer, size_t count) override;
  void Seek(int64_t position) override;
  void Truncate() override;
  void Write(const void* buffer, size_t count) override;

 private:
  host::File file_;
  int64_t position_ = 0;
  int64_t size_ = 0;
  bool unnamed_ = false;
};

// A stream whose bytes live in the process, with room taken from a pool in
// units; the room grows with the writes and shrinks with Truncate.
class MemoryStream : public Stream {
 public:
  ~MemoryStream() override;
  int64_t GetPos() override;
  int64_t GetSize() override;
  void Read(void* buffer, size_t count) override;
  void Seek(int64_t position) override;
  void Truncate() override;
  void Write(const void* buffer, size_t count) override;
  int64_t AllocatedBytes() const { return units_ * unit_; }

 protected:
  // `fullCode` is the error information given when the pool has no room.
  MemoryStream(MemoryPool& pool, int64_t unit, int fullCode);
  int64_t UnitsFor(int64_t bytes) const { return (bytes + unit_ - 1) / unit_; }
  bool Allocate(int64_t units);  // takes `units` from the pool at making
  void ShrinkTo(int64_t units);

 private:
  MemoryPool& pool_;
  int64_t unit_;
  int fullCode_;
  int64_t units_ = 0;
  std::vector<char> bytes_;
  int64_t position_ = 0;
};

// "[xms]": one block in kilobytes. It is first made `maximum` large (at
// most the free pool) and then cut to `minimum`.
class XmsStream : public MemoryStream {
 public:
  XmsStream(int64_t minimum, int64_t maximum);
};

// "[ems]": pages of 16384 bytes, at least enough for `minimum`.
class EmsStream : public MemoryStream {
 public:
  explicit EmsStream(int64_t minimum);
};

// The I/O result for a stream status and its error information:
// 0 -> 0, -1 and -2 -> 5, -3 -> 100, -4 -> 101, -5 and -6 -> 212,
// 3 and 8 -> that of the information, anything else -> 5.
int IoResultFor(int status, int64_t info);

// I/O results of text operations on a text that is not open as they need.
constexpr int kIoNotOpen = 103;
constexpr int kIoNotForInput = 104;
constexpr int kIoNotForOutput = 105;

// A line-oriented text file on a base stream that it owns. Its position 0 is
// the base's position when it was made. The text operations return the I/O
// result (0 = no error); lines are read and written whole, whatever their
// length.
class TextStream : public Stream {
 public:
  TextStream(std::unique_ptr<Stream> base, std::string name);
  ~TextStream() override;  // closes the text, flushes and destroys the base

  const std::string& Name() const { return name_; }
  Stream& Base() { return *base_; }

  void Flush() override;
  int64_t GetPos() override;
  int64_t GetSize() override;
  void Read(void* buffer, size_t count) override;
  void Seek(int64_t position) override;
  void Truncate() override;
  void Write(const void* buffer, size_t count) override;
  // Takes over a failure of the base (status kStreamBaseError); true when all is well.
  virtual bool StatusOk();

  int Reset();    // open for reading from the start
  int Rewrite();  // open for writing from the start, the old content dropped
  int Append();   // open for writing after the last byte
  // The next line without its end (LF or CR LF); "" at the end of the text.
  int ReadLine(std::string& line);
  int WriteText(std::string_view text);
  int WriteLine(const std::string& line);  // the line and the line end
  bool Eof();  // also true when the text is not open for reading or failed
  int Close();
  int IoResult() const { return IoResultFor(status_, info_); }
  // The line end WriteLine writes ("\n" unless set).
  void SetLineEnd(const std::string& lineEnd) { lineEnd_ = lineEnd; }

 private:
  enum class Mode { kClosed, kInput, kOutput };
  void FlushBuffer();
  void GrowBuffer(size_t wanted);
  void Fill();
  int Open(Mode mode, bool atEnd, bool empty);

  std::unique_ptr<Stream> base_;
  std::string name_;
  int64_t origin_ = 0;
  Mode mode_ = Mode::kClosed;
  std::vector<char> buffer_;
  size_t bufferPos_ = 0;  // input: next unread byte; output: bytes waiting
  size_t bufferEnd_ = 0;  // input: end of the bytes read
  std::string lineEnd_ = "\n";
};

// The aux text stream for `name`: "[xms]" and "[ems]" (exactly so) make a
// memory stream named after `label`, anything else a disk file of that name
// (created or emptied; `unnamed`: made without a name beside it, see
// DiskStream). The stream is empty and its text closed. When it cannot be
// made it throws FatalError with " XMS error N in MakeStream! ",
// " EMS error N ..." (N the memory's error code) or
// " DOS error N (TEXT) in MakeStream! " (the errno and its text).
std::unique_ptr<TextStream> MakeStream(const std::string& name, int64_t initialSize,
                                       const std::string& label, bool unnamed = false);

}  // namespace kiplex

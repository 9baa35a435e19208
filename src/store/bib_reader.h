// The current bibliography file open for reading: large block reads into one
// reused buffer, lines handed out in place (no copy) without their ends,
// whatever their length, with the count of lines read. A line ends at an
// LF, a CR LF, or a CR that no LF follows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/raw_file.h"

namespace kiplex {

class BibReader {
 public:
  // Told every byte reading passes over or hands out, whole lines at a time.
  class ByteWatch {
   public:
    virtual ~ByteWatch() = default;
    virtual void Passed(std::string_view bytes) = 0;
  };

  BibReader();
  // Bytes read from now on are shown to `watch` (none with nullptr).
  void Watch(ByteWatch* watch) { watch_ = watch; }
  // Opens the file at its start; 0 or the errno of the failure.
  int Open(const std::string& path);
  void Close();
  // Reads `text` as the contents of a file (no file is open).
  void OpenText(std::string_view text);
  bool IsOpen() const { return file_.IsOpen(); }
  // Back to the first line of the open file (line counter 0); 0 or errno.
  int Rewind();

  // The next line, without its end, valid until the next call; false when
  // no line is left. A read error ends the program (RuntimeError).
  bool NextLine(std::string_view& line);
  // Puts back the line NextLine handed out last: the next NextLine hands it
  // out again. Only right after that NextLine.
  void UnreadLine() {
    begin_ = lineStart_;
    --lineCount_;
  }
  // Skips, counting them, the lines whose first character other than blanks
  // and tabs is not `mark`, and hands out the next line whose is, as
  // NextLine does; false (every line read) when there is none.
  bool NextLineStartingWith(char mark, std::string_view& line);
  // The same for the next line that holds `mark` anywhere.
  bool NextLineWith(char mark, std::string_view& line);
  // The first character after the line handed out last other than blanks,
  // tabs and line ends ('\0' when none is left), read ahead without taking
  // a line. Reading ahead may move the buffer: `line`, when given, is the
  // line handed out last and is set to where it stands now.
  char NextNonBlank(std::string_view* line = nullptr);
  // How many times NextLineStartingWith has met its mark inside a line (not
  // first on it) since the file was opened.
  uint64_t MarksInsideLines() const { return marksInside_; }
  // Passes over up to `count` lines at block speed; `copy`, when given,
  // receives their bytes as they stand, ends included, in pieces. Returns
  // the number of lines passed (fewer only at the end of the file).
  int32_t PassLines(int32_t count, const std::function<void(std::string_view)>& copy = {});
  // The bytes already read ahead that no line handed out holds yet: the
  // next lines, as far as the buffer reaches.
  std::string_view Buffered() const { return std::string_view(buf_.data() + begin_, end_ - begin_); }
  // Hands out the first `size` bytes of Buffered() as `lines` lines at
  // once, as that many NextLine calls would: they are whole lines, the last
  // of them ending in an LF, and hold no CR.
  void TakeLines(size_t size, int32_t lines);
  // No line is left to read.
  bool AtEnd() const { return begin_ == end_ && fileDone_; }
  // Lines read since the file was opened or rewound.
  int32_t LineCount() const { return lineCount_; }
  // How the first line of the file ended: "\n", "\r\n" or "\r" ("\n" for a
  // file of one line without an end, or before the first line is read).
  std::string_view LineEnd() const { return firstEnd_; }
  // The line last handed out as it stands in the file, with its line end
  // (none for a last line without an end); valid until the next call.
  std::string_view LastLineWithEnd() const {
    return std::string_view(buf_.data() + lineStart_, begin_ - lineStart_);
  }
  // Bytes read from the file since it was opened (what a resumed reading
  // spared shows here).
  int64_t BytesRead() const { return bytesRead_; }
  // The bytes read from every file this reader opened, for measuring how
  // often a command reads a file.
  int64_t AllBytesRead() const { return allBytesRead_; }
  // Size, modification time and identity of the file when it was opened.
  const host::FileStatus& OpenedStatus() const { return opened_; }

  // A place in the open file: right after the line last handed out.
  struct Place {
    int64_t offset;
    int32_t lineCount;
  };
  Place Here() const { return {bufferOffset_ + static_cast<int64_t>(begin_), lineCount_}; }
  // Reads on again from a place taken since the file was opened or rewound,
  // from the buffer when it still holds it. A seek error ends the program.
  void ReturnTo(const Place& place);
  // Changes whenever reading starts again somewhere else (open, close,
  // rewind, return), so that a Place or count kept from before is known stale.
  uint32_t Generation() const { return generation_; }

 private:
  void Reset();
  void Refill(size_t keep);
  // The next line holding `mark`: first on it (blanks and tabs aside) when
  // `first` is set, else anywhere.
  bool NextLineHolding(char mark, bool first, std::string_view& line);
  // The byte at `at` in the buffer ends a line (false for a CR whose
  // follower is not read yet).
  bool LineEndsAt(size_t at) const;

  RawInputFile file_;
  std::vector<char> buf_;
  int64_t bufferOffset_ = 0;            // where in the file buf_[0] stands
  size_t begin_ = 0, end_ = 0;          // unread bytes
  size_t lineStart_ = 0, lineEnd_ = 0;  // the line last handed out
  bool fileDone_ = true;
  std::string_view firstEnd_ = "\n";
  int32_t lineCount_ = 0;
  uint64_t marksInside_ = 0;
  uint32_t generation_ = 0;
  int64_t bytesRead_ = 0;
  int64_t allBytesRead_ = 0;
  host::FileStatus opened_;
  ByteWatch* watch_ = nullptr;
};

}  // namespace kiplex

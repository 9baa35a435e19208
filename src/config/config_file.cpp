/*
 * Reads the configuration file line by line and looks one character ahead after each read, so
 * Exhausted() is already true while the last line is being handled. Open must succeed before Next
 * yields lines. A failed read ends the lines just as the file's end does; ReadError tells the two
 * apart.
 */
#include "config/config_file.h"

#include <cerrno>

#include "bib/line_text.h"

namespace kiplex {

namespace {

// Cuts a line to at most kConfigLineLength bytes without splitting a UTF-8
// sequence.
void CutLine(std::string& line) {
  if (line.size() <= kConfigLineLength) return;
  // If byte 255 continues a character, the cut moves back to its first byte: a two-byte character
  // at 254 leaves 254 bytes.
  size_t end = kConfigLineLength;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  line.resize(end);
}

}  // namespace

bool ConfigFile::Open(const std::string& name) {
  Close();
  errno = 0;
  in_.open(name, std::ios::binary);
  if (!in_) {
    readError_ = errno != 0 ? errno : ENOENT;
    return false;
  }
  readError_ = 0;
  CheckEnd();
  return true;
}

void ConfigFile::CheckEnd() {
  exhausted_ = in_.peek() == std::char_traits<char>::eof();
  if (exhausted_ && in_.bad()) readError_ = errno != 0 ? errno : EIO;
}

bool ConfigFile::Next(std::string& line) {
  line.clear();
  if (exhausted_) return false;
  std::getline(in_, line);
  if (in_.bad()) {
    readError_ = errno != 0 ? errno : EIO;
    exhausted_ = true;
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  CutLine(line);
  line = TabsToBlanks(line);
  CheckEnd();
  return true;
}

void ConfigFile::Rewind() {
  // seekg does nothing while the fail bit is set, which a read at the file's end can leave.
  in_.clear();
  in_.seekg(0);
  CheckEnd();
}

void ConfigFile::Close() {
  if (in_.is_open()) in_.close();
  in_.clear();
  exhausted_ = true;
}

}  // namespace kiplex

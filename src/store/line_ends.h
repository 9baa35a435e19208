// Where lines end in the bytes of a bibliography file: at an LF, at a CR LF,
// or at a CR that no LF follows, whichever convention the file keeps, so
// that a file with lone CR ends reads like any other.
#pragma once

#include <cstddef>
#include <string_view>

namespace kiplex {

// Line ends in [p, p + n), where `next` is the byte behind the range (any
// byte but LF when nothing follows).
size_t CountLineEnds(const char* p, size_t n, char next);
// The first LF or CR in [p, p + n), or nullptr.
const char* FindLfOrCr(const char* p, size_t n);
// Where the first LF or CR in `text` at or after `from` stands, or npos.
inline size_t FindLineEnd(std::string_view text, size_t from = 0) {
  if (from >= text.size()) return std::string_view::npos;
  const char* hit = FindLfOrCr(text.data() + from, text.size() - from);
  return hit ? static_cast<size_t>(hit - text.data()) : std::string_view::npos;
}
// The last LF or CR in [p, p + n), or nullptr. It is a line end when the
// range is known to end on a line end or in front of a byte other than LF.
const char* LastLineEnd(const char* p, size_t n);
// Bytes of the line end at `at` in `text` (an LF or CR there): 2 for a CR
// LF, else 1. A CR last in `text` counts as a line end of its own.
inline size_t LineEndSize(std::string_view text, size_t at) {
  return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}
// The end of the first line of `text` ("\n", "\r\n" or "\r"), or `none`
// when it holds no line end.
std::string_view FirstLineEnd(std::string_view text, std::string_view none = "\n");

}  // namespace kiplex

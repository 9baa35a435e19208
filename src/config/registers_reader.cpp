// The registers section: lines such as "A{Astrophysical Journal}" preload
// the memory registers; a text may run over several lines and may hold
// escaped braces ("\{", "\}"), which are kept as written.
#include <string>

#include "bib/line_text.h"
#include "bib/registers.h"
#include "config/config_error.h"
#include "config/section_readers.h"
#include "text/text.h"

namespace kiplex {

namespace {

constexpr char kEscapedOpen = 1;
constexpr char kEscapedClose = 2;

// Leading blanks go, and escaped braces become neutral characters so that
// they are not counted.
std::string Prepare(const std::string& line) {
  std::string out = TrimLeadingBlanks(line);
  for (size_t at = 0; at + 1 < out.size(); ++at) {
    if (out[at] != '\\') continue;
    if (out[at + 1] == '{') out.replace(at, 2, std::string(2, kEscapedOpen));
    else if (out[at + 1] == '}') out.replace(at, 2, std::string(2, kEscapedClose));
  }
  return out;
}

std::string Restore(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == kEscapedOpen || text[at] == kEscapedClose) {
      out += '\\';
      out += text[at] == kEscapedOpen ? '{' : '}';
      ++at;  // the pair stands for one escaped brace
    } else {
      out += text[at];
    }
  }
  return out;
}

void Define(LineSource& lines, const std::string& first, RegisterTable& registers) {
  char key = first[0];
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  std::string text = TrimTrailingBlanks(TrimLeadingBlanks(first.substr(first.find('{') + 1)));
  int depth = BraceBalance(text);
  std::string line;
  while (depth >= 0 && !lines.Exhausted() && lines.Next(line)) {
    line = TrimTrailingBlanks(Prepare(line));
    if (!line.empty()) text += " " + line;
    depth += BraceBalance(line);
  }
  text = TrimTrailingBlanks(text);
  const int balance = BraceBalance(text);
  if (balance > 0)
    FatalConfigError(std::string("Register string ") + key + " has unbalanced braces!");
  // Cut before the d-th "}" from the end: the register's own closing brace.
  for (int closing = -balance; closing > 0; --closing) text.resize(text.rfind('}'));
  if (text.empty() || !IsRegisterKey(key)) return;
  registers[key] = CutText(Restore(text), kRegisterLength);
}

}  // namespace

void ReadRegistersSection(LineSource& lines, RegisterTable& registers) {
  std::string line;
  if (!lines.Next(line)) return;
  for (;;) {
    line = Prepare(line);
    if (!line.empty() && line[0] == '}') return;
    if (line.find('{') != std::string::npos) {
      Define(lines, line, registers);
    } else if (lines.Exhausted()) {
      return;
    }
    if (lines.Exhausted() || !lines.Next(line)) return;
  }
}

}  // namespace kiplex

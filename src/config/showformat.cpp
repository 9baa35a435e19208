/*
 * Turns the section's source lines into one sequence of 16-bit units in two stages. CompileLine
 * works line by line: it protects escaped characters, cuts comments, tracks the brace depth and
 * puts codes in place of keywords and field references. CompileGroups then runs once over the
 * joined units, because groups and conditions may span lines, and resolves the braces with a
 * stack. ReadShowFormatSection drives both and stores the result once the section's closing brace
 * has been read.
 */
#include "config/showformat.h"

#include <string>
#include <string_view>

#include "bib/fields.h"
#include "config/condition.h"
#include "config/config_error.h"

namespace kiplex {

namespace {

using Units = std::vector<uint16_t>;

// During compilation an escaped character (\\, \{, \}, \;, \<, \>) is held
// as this base plus the character, so that it counts as no markup; the
// second stage turns it back into the plain character.
constexpr uint16_t kEscaped = 0x300;

uint16_t Lower(uint16_t u) {
  return (u >= 'A' && u <= 'Z') ? static_cast<uint16_t>(u - 'A' + 'a') : u;
}

// The pattern has to be in lower case, since only the text is lowered. Units above 0xFF equal no
// pattern byte, so an escaped \< cannot start a field reference.
bool MatchesAt(const Units& text, size_t at, std::string_view pattern) {
  if (at + pattern.size() > text.size()) return false;
  for (size_t k = 0; k < pattern.size(); ++k)
    if (Lower(text[at + k]) != static_cast<unsigned char>(pattern[k])) return false;
  return true;
}

// Replaces every occurrence of the (lower-case) pattern, ignoring case.
void Replace(Units& text, std::string_view pattern, const Units& with) {
  Units out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (MatchesAt(text, i, pattern)) {
      out.insert(out.end(), with.begin(), with.end());
      i += pattern.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  text.swap(out);
}

// First stage for one source line: escapes, comment, brace count, field
// references and keywords. Returns the line's units.
Units CompileLine(const std::string& source, int& braces) {
  size_t start = 0;
  while (start < source.size() && source[start] == ' ') ++start;
  Units text;
  for (size_t i = start; i < source.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(source[i]);
    if (c == '\\' && i + 1 < source.size() &&
        std::string_view("\\{};<>").find(source[i + 1]) != std::string_view::npos) {
      text.push_back(static_cast<uint16_t>(kEscaped + static_cast<unsigned char>(source[++i])));
    } else {
      text.push_back(c);
    }
  }
  bool lineEnd = true;
  for (size_t i = 0; i < text.size(); ++i) {
    // A comment takes the line end with it, so the text before it runs on into the next source
    // line.
    if (text[i] == ';') {
      text.resize(i);
      lineEnd = false;
      break;
    }
  }
  // Counted after comments are gone and before keywords are replaced, because the patterns below
  // swallow their opening brace. An escaped brace is 0x37B or 0x37D here and does not count.
  for (uint16_t u : text) braces += (u == '{') - (u == '}');
  for (int f = 1; f <= Fields.count; ++f) {
    const std::string& name = Fields.decl[f].name;
    const uint16_t number = static_cast<uint16_t>(f);
    // The double form goes first: the single pattern would match inside <<name>> and leave the
    // outer brackets as text.
    Replace(text, "<<" + name + ">>", {kShowNamedValue, number});
    Replace(text, "<" + name + ">", {kShowValue, number});
  }
  Replace(text, "\\bf{", {kShowBold});
  Replace(text, "\\cr{", {kShowLineBreak});
  Replace(text, "\\if{", {kShowIf});
  Replace(text, "\\elseif{", {kShowElseIf});
  // \else{ becomes an \elseif whose condition is already closed and whose branch is open, so
  // CompileGroups needs no case for it.
  Replace(text, "\\else{", {kShowElseIf, '}', '{'});
  if (lineEnd) text.push_back(kShowLineEnd);
  return text;
}

size_t Find(const Units& text, size_t from, uint16_t unit) {
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] == unit) return i;
  return text.size();
}

// The condition area as text for the condition compiler. Line ends count as
// blanks; codes and operands there end the condition as punctuation does.
std::string ConditionText(const Units& text, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) {
    uint16_t u = text[i];
    if (u == kShowLineEnd) u = ' ';
    else if (u >= kEscaped) u = static_cast<uint16_t>(u - kEscaped);
    else if (u > 0xFF) u = '.';
    out += static_cast<char>(u);
  }
  return out;
}

// Second stage: groups, branches, line breaks and conditions; stops at the
// brace that closes the section.
Units CompileGroups(const Units& text) {
  enum Kind { kHighlight, kPlain, kBranch };
  std::vector<Kind> kinds;
  Units out;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint16_t u = text[i];
    if (u == kShowBold) {
      out.push_back(u);
      kinds.push_back(kHighlight);
    } else if (u == '{') {
      kinds.push_back(kPlain);
    } else if (u == kShowLineBreak) {
      int n = 0;
      bool digits = false;
      size_t j = i + 1;
      for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) {
        // The remainder keeps the operand within a byte: \cr{300} gives 44. Without digits, \cr{}
        // gives 1 below.
        n = (n * 10 + (text[j] - '0')) % 256;
        digits = true;
      }
      out.push_back(u);
      out.push_back(static_cast<uint16_t>(digits ? n : 1));
      i = Find(text, j, '}');
    } else if (u == kShowIf || u == kShowElseIf) {
      // The first closing brace ends the condition, and the branch's opening brace must follow it
      // directly. With no closing brace at all, close is text.size() and the same error is raised.
      const size_t close = Find(text, i + 1, '}');
      if (close + 1 >= text.size() || text[close + 1] != '{')
        FatalConfigError(" Error in ShowFormat - missing brace after \\if! ");
      out.push_back(u);
      // Without the cast a negative char would widen to a unit far above 0xFF instead of staying a
      // byte.
      for (char code : CompileCondition(ConditionText(text, i + 1, close)))
        out.push_back(static_cast<unsigned char>(code));
      out.push_back(kShowBranch);
      kinds.push_back(kBranch);
      i = close + 1;
    } else if (u == '}') {
      // With no group open this brace is the section's own; what follows it on the line is
      // dropped.
      if (kinds.empty()) break;
      const Kind kind = kinds.back();
      if (kind == kHighlight) out.push_back(kShowBoldEnd);
      // The depth is taken before the pop: a branch with nothing around it closes as 0x1C8 + 2,
      // one inside another group as 0x1C8 + 3.
      if (kind == kBranch) out.push_back(static_cast<uint16_t>(kShowBranchEnd + kinds.size() + 1));
      kinds.pop_back();
    } else if (u == kShowValue || u == kShowNamedValue) {
      out.push_back(u);
      // The operand is copied along with its code, so a field number equal to a brace's byte is
      // not read as markup.
      if (i + 1 < text.size()) out.push_back(text[++i]);
    } else if (u >= kEscaped) {
      out.push_back(static_cast<uint16_t>(u - kEscaped));
    } else {
      out.push_back(u);
    }
  }
  return out;
}

}  // namespace

void ReadShowFormatSection(LineSource& lines, ShowFormat& format) {
  Units text;
  int braces = 1;
  std::string line;
  while (braces >= 1 && lines.Next(line)) {
    const Units compiled = CompileLine(line, braces);
    // The limit applies to first-stage units and is tested before they are joined; exactly 16384
    // still pass.
    if (text.size() + compiled.size() > kShowFormatLimit)
      FatalConfigError(" ShowFormat definition too large! ");
    text.insert(text.end(), compiled.begin(), compiled.end());
  }
  if (braces > 0) FatalConfigError(" Unbalanced parentheses in ShowFormat environment! ");
  format.code = CompileGroups(text);
  format.compiled = true;
}

}  // namespace kiplex

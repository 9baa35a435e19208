// The colours section: lines such as "entry{black on lightgray, blue on
// lightgray, white on red}" set the colours of a screen role; the lines
// "monochrome" and "color" force the display kind.
#include <string>

#include "bib/line_text.h"
#include "config/next_token.h"
#include "config/section_readers.h"
#include "tui/colours.h"

namespace kiplex {

namespace {

// The place in the table is the colour's number, so the order must stay: "lightgray" is 7.
const char* const kColourNames[16] = {"black",    "blue",         "green",      "cyan",
                                      "red",      "magenta",      "brown",      "lightgray",
                                      "darkgray", "lightblue",    "lightgreen", "lightcyan",
                                      "lightred", "lightmagenta", "yellow",     "white"};

struct Role {
  const char* name;
  ColourIndex colours[3];
  int count;
};

// Roles with two colours repeat the second to fill the array; `count` keeps SetRole from reaching
// the repeat.
const Role kRoles[] = {
    {"topmenu", {kTopMenu1, kTopMenu2, kTopMenu3}, 3},
    {"menu", {kMenu1, kMenu2, kMenu3}, 3},
    {"entry", {kEntry1, kEntry2, kEntry3}, 3},
    {"edit", {kEdit1, kEdit2, kEdit3}, 3},
    {"message", {kMessage1, kMessage2, kMessage2}, 2},
    {"error", {kError1, kError2, kError2}, 2},
    {"list", {kList1, kList2, kList3}, 3},
    {"dialog", {kDialog1, kDialog2, kDialog3}, 3},
    {"pattern", {kPattern1, kPattern2, kPattern3}, 3},
};

// Accepts a number or a colour name; only the low byte of a number is kept, so 263 gives 7. On
// false `value` is untouched.
bool ColourValue(const std::string& token, int& value) {
  long long n = 0;
  if (ParseWholeNumber(token, n)) {
    value = static_cast<int>(n & 0xFF);
    return true;
  }
  for (int i = 0; i < 16; ++i)
    if (token == kColourNames[i]) {
      value = i;
      return true;
    }
  return false;
}

// Collects up to six values, then joins them in pairs: "black on lightgray, blue on lightgray"
// gives 0, 7, 1, 7 and so two attributes. A value left without a partner is ignored, and colours
// not listed keep their setting.
void SetRole(const Role& role, const std::string& list) {
  int values[6];
  int count = 0;
  int position = 1;
  while (position != 0 && count < 6) {
    const std::string token = NextToken(list, "{},;. ()<>", position);
    if (token.empty() || token == "on") continue;
    if (ColourValue(token, values[count])) ++count;
  }
  for (int i = 0; i < role.count && 2 * i + 1 < count; ++i)
    ColourTable[role.colours[i]] = MakeAttr(values[2 * i], values[2 * i + 1]);
  // The menu's first colour has a second slot, which must follow it whenever the role is set.
  if (role.colours[0] == kMenu1) ColourTable[kMenuCopy] = ColourTable[kMenu1];
}

void Interpret(const std::string& line) {
  int position = 1;
  const std::string role = RemoveBlanks(NextToken(line, "{}", position));
  if (role == "monochrome") {
    ColourMode = false;
    return;
  }
  if (role == "color" || role == "colour") {
    ColourMode = true;
    return;
  }
  const std::string list = NextToken(line, "{}", position);
  // A role name not in the table changes nothing and raises no error.
  for (const Role& r : kRoles)
    if (role == r.name) SetRole(r, list);
}

}  // namespace

void ReadColoursSection(LineSource& lines) {
  // Depth starts at 1 for the section's own brace, already open here.
  int depth = 1;
  std::string line;
  while (lines.Next(line)) {
    line = TrimLeadingBlanks(LowerAscii(line));
    depth += BraceBalance(line);
    const char first = line.empty() ? '\0' : line[0];
    // The line is interpreted before the depth test, so a setting on the line that closes the
    // section still counts.
    if (first >= 'a' && first <= 'z') Interpret(line);
    if (lines.Exhausted() || depth < 1) break;
  }
}

}  // namespace kiplex

/*
 * Turns the lines of a format section into menu entries made of field numbers, a title and a hot
 * key. ReadMenuFormatSection follows the braces to find the section's end and passes each line,
 * without its closing braces, to DeclareFormat. Field names are looked up at once, so the fields
 * must be declared earlier in the file.
 */
#include "config/menu_formats.h"

#include <algorithm>

#include "bib/fields.h"
#include "bib/line_text.h"
#include "config/config_error.h"
#include "config/next_token.h"

namespace kiplex {

namespace {

int FirstFieldNamed(const std::string& name) {
  for (int i = 1; i <= Fields.count; ++i)
    if (Fields.decl[i].name == name) return i;
  return 0;
}

void DeclareFormat(const std::string& line, MenuFormatTable& table) {
  int position = 1;
  // In author+year "Author and year" Y the first token runs to the blank, the second lies between
  // the quotes and the third is Y; `position` carries on from one to the next.
  const std::string fieldText = RemoveBlanks(NextToken(line, "\", {", position));
  // A line with only the closing brace arrives empty; formats beyond the twelfth are dropped
  // without a message.
  if (fieldText.empty() || table.count >= kMaxMenuFormats) return;
  MenuFormat& format = table.format[++table.count];
  format = MenuFormat{};
  const std::string lowerFields = LowerAscii(fieldText);
  int at = 1;
  while (at != 0) {
    const std::string name = NextToken(lowerFields, "+", at);
    if (name.empty()) continue;
    int code = name == "entry_name" ? 0 : FirstFieldNamed(name);
    if (name != "entry_name" && code == 0)
      FatalConfigError("undeclared field \"" + name + "\" in menu specification!");
    if (format.fields.size() < static_cast<size_t>(kMaxFields)) format.fields.push_back(code);
  }
  const std::string title = NextToken(line, "\"{}", position);
  if (!title.empty()) format.title = title;
  const std::string hotKey = RemoveBlanks(NextToken(line, "'\",; }", position));
  if (!hotKey.empty()) format.hotKey = hotKey[0];
  else if (!format.title.empty()) format.hotKey = format.title[0];
  else format.hotKey = lowerFields[0];
}

}  // namespace

void ReadMenuFormatSection(LineSource& lines, MenuFormatTable& table) {
  if (Fields.count == 0) FatalConfigError("menu formats must appear AFTER \\fields!");
  int depth = 1;
  std::string line;
  while (lines.Next(line)) {
    depth += BraceBalance(line);
    std::string body;
    for (char c : TrimTrailingBlanks(TrimLeadingBlanks(line)))
      if (c != '}') body += c;
    DeclareFormat(body, table);
    if (lines.Exhausted() || depth < 1) break;
  }
}

}  // namespace kiplex

#include "config/menu_formats.h"

#include <algorithm>

#include "config/config_error.h"
#include "config/fields.h"
#include "config/line_text.h"
#include "config/next_token.h"
#include "tui/text.h"

namespace kiplex {

MenuFormatTable PatternFormats;
MenuFormatTable DumpFormats;
MenuRecord PatternFormatMenu;
MenuRecord DumpFormatMenu;

namespace {

int FirstFieldNamed(const std::string& name) {
  for (int i = 1; i <= Fields.count; ++i)
    if (Fields.decl[i].name == name) return i;
  return 0;
}

void DeclareFormat(const std::string& line, MenuFormatTable& table) {
  int position = 1;
  const std::string fieldText = RemoveBlanks(NextToken(line, "\", {", position));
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

std::string Fit(const std::string& text, int width) {
  std::string out = CutText(text, width);
  out.append(static_cast<size_t>(std::max(0, width - TextWidth(out))), ' ');
  return out;
}

struct Item {
  std::string text;
  char key;
};

void Fill(MenuRecord& menu, const std::vector<Item>& items, int width, int style) {
  menu = MenuRecord{};
  menu.count = static_cast<int>(items.size());
  for (int i = 0; i < menu.count; ++i) {
    menu.items[i + 1] = Fit(items[i].text, width);
    menu.hotKeys += items[i].key;
  }
  menu.selected = 1;
  menu.style = style;
  menu.hotKeysOn = true;
}

}  // namespace

void ReadMenuFormatSection(LineSource& lines, MenuFormatTable& table) {
  if (Fields.count == 0) FatalConfigError("menu formats must appear AFTER \\fields!");
  int depth = 1;
  std::string line;
  while (lines.Next(line)) {
    depth += BraceBalance(line);
    std::string body;
    for (char c : TrimTrailingBlanks(TrimLeadingBlanks(TabsToBlanks(line))))
      if (c != '}') body += c;
    DeclareFormat(body, table);
    if (lines.Exhausted() || depth < 1) break;
  }
}

void BuildFormatMenus() {
  std::vector<Item> pattern = {{"entry Name", 'N'}};
  for (int i = 1; i <= PatternFormats.count; ++i)
    pattern.push_back({PatternFormats.format[i].title, PatternFormats.format[i].hotKey});
  pattern.insert(pattern.end(), {{"Same as last field", 'S'}, {"Other field(s)", 'O'}, {"Quit", 'Q'}});
  Fill(PatternFormatMenu, pattern, 23, 3);

  std::vector<Item> dump = {{"Full entries", 'F'}, {"Labels only", 'O'}};
  for (int i = 1; i <= DumpFormats.count; ++i)
    dump.push_back({DumpFormats.format[i].title, DumpFormats.format[i].hotKey});
  dump.insert(dump.end(), {{"Specified fields", 'S'}, {"Quit", 'Q'}});
  int width = 0;
  for (const Item& item : dump) width = std::max(width, TextWidth(item.text));
  Fill(DumpFormatMenu, dump, std::min(width, 30), 2);
}

}  // namespace kiplex

// The pattern formats and dump formats of the configuration (up to twelve
// named field combinations each), from which the pattern editor's
// "Choose Field:" menu and the dump command's format menu are built.
#pragma once

#include <string>
#include <vector>

#include "config/line_source.h"

namespace kiplex {

constexpr int kMaxMenuFormats = 12;

struct MenuFormat {
  std::vector<int> fields;  // in the order written: 0 the entry's name, 1..36 a field
  std::string title;        // the menu item's text
  char hotKey = ' ';
};

struct MenuFormatTable {
  MenuFormat format[kMaxMenuFormats + 1];  // 1..count
  int count = 0;
};

// Reads a patternformats or dumpformats section (the header line already
// read) into the table. Lines read like: author+year "Author and year" Y
void ReadMenuFormatSection(LineSource& lines, MenuFormatTable& table);

}  // namespace kiplex

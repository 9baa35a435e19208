// The fields section (one field a line, with the attributes cap and num in
// braces) and the entrytypes section (a type and its list of required and,
// in angle brackets, optional fields).
#include <string>

#include "bib/fields.h"
#include "bib/line_text.h"
#include "config/config_error.h"
#include "config/next_token.h"
#include "config/section_readers.h"

namespace kiplex {

namespace {

// Longer names are cut before the lookup, so names that agree in their first 40 characters share
// one slot.
constexpr size_t kMaxNameLength = 40;

// Takes one line already in lower case and without blanks, such as "author{cap}". A line holding
// just the section's closing brace leaves an empty name and declares nothing.
void DeclareField(const std::string& line) {
  std::string name, attributes;
  const size_t open = line.find('{');
  if (open != std::string::npos) {
    name = line.substr(0, open);
    const size_t close = line.find('}', open + 1);
    if (close != std::string::npos) attributes = line.substr(open + 1, close - open - 1);
  } else {
    for (char c : line)
      if (c != '}') name += c;
  }
  if (name.empty()) return;
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  // A field declared again keeps its number and gets the new attributes. A new field is ignored
  // once the table is full.
  int slot = FieldNumber(name);
  if (slot == 0) {
    if (Fields.count >= kMaxFields) return;
    slot = ++Fields.count;
  }
  FieldDecl& decl = Fields.decl[slot];
  decl.name = name;
  decl.cap = attributes.find("cap") != std::string::npos;
  decl.num = attributes.find("num") != std::string::npos;
}

// Reads the field list of a type from `text` (the part after its "{") and
// the lines that follow it, until the list's "}".
void ReadFieldList(LineSource& lines, std::string text, EntryType& type) {
  // Clearing first means that a repeated type with a list replaces its old fields instead of
  // adding to them.
  type.fields.clear();
  // Kept outside the line loop, so an angle bracket opened on one line still marks the fields on
  // the following lines as optional.
  bool optional = false;
  for (;;) {
    const size_t close = text.find('}');
    const bool lastLine = close != std::string::npos;
    if (lastLine) text.resize(close);
    int position = 1;
    while (position != 0) {
      const std::string token = LowerAscii(NextToken(text, " ,", position));
      if (token.empty()) continue;
      // The opening bracket counts for its own token, and the closing one takes effect only after
      // the push below. With author, title and year numbered 1, 2 and 3, "author,<title,year>"
      // gives 1, -2, -3.
      if (token[0] == '<') optional = true;
      std::string name;
      for (char c : token)
        if (c != '<' && c != '>') name += c;
      const int field = FieldNumber(name);
      if (field == 0)
        FatalConfigError("Undeclared field \"" + name + "\" in \\entrytypes definition!");
      if (type.fields.size() < static_cast<size_t>(kMaxFields))
        type.fields.push_back(optional ? -field : field);
      if (token.find('>') != std::string::npos) optional = false;
    }
    if (lastLine || lines.Exhausted() || !lines.Next(text)) return;
  }
}

}  // namespace

void ReadFieldsSection(LineSource& lines) {
  // Starts at 1 for the section's own opening brace, which belongs to the header line.
  int depth = 1;
  std::string line;
  if (!lines.Next(line)) return;
  while (!lines.Exhausted() && depth > 0) {
    depth += BraceBalance(line);
    DeclareField(LowerAscii(RemoveBlanks(line)));
    if (depth <= 0 || !lines.Next(line)) break;
  }
}

void ReadEntryTypesSection(LineSource& lines) {
  // The lists store field numbers, so the fields must have been declared before a type can refer
  // to them.
  if (Fields.count == 0) FatalConfigError("\\entry must appear AFTER \\fields!");
  std::string line;
  while (lines.Next(line) && !lines.Exhausted()) {
    const std::string compact = LowerAscii(RemoveBlanks(line));
    // Only a brace that starts a line ends the section here; the one that closes a type's list is
    // consumed by ReadFieldList.
    if (!compact.empty() && compact[0] == '}') return;
    if (compact.empty() || EntryTypes.count >= kMaxEntryTypes) continue;
    const size_t open = compact.find('{');
    std::string name = compact.substr(0, open);
    if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
    int slot = EntryTypeNumber(name);
    if (slot == 0) {
      slot = ++EntryTypes.count;
      EntryTypes.type[slot].name = name;
    }
    // The list comes from the original line, not from the compact one, because blanks separate
    // field names. A type written without a brace keeps the list it had.
    if (open != std::string::npos)
      ReadFieldList(lines, LowerAscii(line.substr(line.find('{') + 1)), EntryTypes.type[slot]);
  }
}

}  // namespace kiplex

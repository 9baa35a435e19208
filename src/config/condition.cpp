/*
 * Compiles a postfix condition into a string of one-byte codes and evaluates it on an entry with a
 * stack of truth values. CompileCondition turns names into numbers once, through the declared
 * fields and entry types, so the codes are valid only while those declarations keep their
 * numbering. EvaluateCondition then needs no name look-up for fields and compares types by their
 * normalised name.
 */
#include "config/condition.h"

#include <vector>

#include "bib/fields.h"
#include "bib/line_text.h"
#include "config/config_error.h"

namespace kiplex {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// First declared number whose name matches, 0 when none does.
int FirstFieldNamed(const std::string& name) {
  for (int f = 1; f <= Fields.count; ++f)
    if (Fields.decl[f].name == name) return f;
  return 0;
}

int FirstTypeNamed(const std::string& name) {
  for (int t = 1; t <= EntryTypes.count; ++t)
    if (EntryTypes.type[t].name == name) return t;
  return 0;
}

std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != ',') ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

}  // namespace

std::string CompileCondition(std::string_view text) {
  std::string codes;
  for (std::string_view token : Tokens(text)) {
    if (token.size() == 1 &&
        (token[0] == kCondAnd || token[0] == kCondOr || token[0] == kCondNot)) {
      codes += token[0];
      continue;
    }
    if (!IsLetter(token[0])) break;
    const std::string name = LowerAscii(token);
    // Fields are tried first, so a name that is both a field and an entry type means the field.
    // Field 3 becomes code 131, type 3 code 53.
    if (const int f = FirstFieldNamed(name)) {
      codes += static_cast<char>(kCondField + f);
    } else if (const int t = FirstTypeNamed(name)) {
      codes += static_cast<char>(kCondType + t);
    } else {
      FatalConfigError(" Error in ShowFormat - field or entry " + name + " not known! ");
    }
  }
  return codes;
}

bool EvaluateCondition(std::string_view codes, const Entry& entry, std::string* error) {
  if (codes.empty()) return true;
  const std::string type = NormalisedType(entry.type);
  std::vector<bool> stack;
  for (char ch : codes) {
    // Field codes lie above 128 and would be negative in a signed char, so the comparisons need
    // the unsigned value.
    const unsigned char code = static_cast<unsigned char>(ch);
    if (code == kCondAnd || code == kCondOr) {
      if (stack.size() < 2)
        FatalConfigError("Config error 1 in logical expression \"" + std::string(codes) + "\"");
      // The right operand is popped and the result replaces the left one: codes 130, 133, "+"
      // leave one value, true if field 2 or field 5 is present.
      const bool right = stack.back();
      stack.pop_back();
      stack.back() = code == kCondAnd ? (stack.back() && right) : (stack.back() || right);
    } else if (code == kCondNot) {
      if (stack.empty())
        FatalConfigError("Config error 2 in logical expression \"" + std::string(codes) + "\"");
      stack.back() = !stack.back();
    } else if (code > kCondField) {
      // The order of tests matters: operators come first because "^" is 94 and would pass as a
      // type, and fields before types because their codes also exceed kCondType.
      stack.push_back(entry.Has(code - kCondField));
    } else if (code > kCondType) {
      stack.push_back(type == EntryTypes.type[code - kCondType].name);
    }
  }
  if (stack.size() != 1 && error)
    *error = " Config error 3 in logical expression \"" + std::string(codes) + "\" ";
  return stack.back();
}

std::string NormalisedType(std::string_view type) {
  std::string out;
  for (char c : type)
    if (c != ' ') out += LowerAscii(c);
  return out;
}

}  // namespace kiplex

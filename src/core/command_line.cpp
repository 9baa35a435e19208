/*
 * Sorts the words of the command line into options, option values and bibliography names. The
 * three scans are separate passes over the same args: ValidateCommandLine stops on bad lines,
 * while OptionsInOrder and BibFileArgs make no error checks and count on it having run. Word 0 is
 * never taken for an option or a name.
 */
#include "core/command_line.h"

#include <algorithm>

#include "bib/line_text.h"
#include "config/config_error.h"
#include "core/usage.h"
#include "files/filenames.h"

namespace kiplex {

namespace {

// IsOption uses the list to tell a "/" option from a path, and KnownName to reject unknown names.
// A new option must be entered here, and in TakesValue if a word has to follow it.
const std::vector<std::string> kOptionNames = {
    "a",     "c",     "d",       "p",        "mono",  "color", "colour", "link", "linked",
    "noems", "noxms", "nomouse", "readonly", "debug", "h",     "?",      "help"};

bool KnownName(const std::string& name) {
  return std::find(kOptionNames.begin(), kOptionNames.end(), name) != kOptionNames.end();
}

bool TakesValue(const std::string& name) {
  return name == "a" || name == "c" || name == "d" || name == "p";
}

}  // namespace

std::string OptionName(const std::string& word) { return LowerAscii(word.substr(1)); }

bool IsOption(const std::string& word) { return IsOptionWord(word, kOptionNames); }

ValidatedLine ValidateCommandLine(const std::vector<std::string>& args) {
  ValidatedLine v;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Compared whole because OptionName strips one character only and would give "-help", which is
    // not in the list.
    if (word == "--help") ShowUsage();
    if (word == "--version") ShowVersion();
    if (!IsOption(word)) continue;
    const std::string name = OptionName(word);
    if (!KnownName(name))
      FatalConfigError("Illegal option \"" + word +
                       "\". Try \"/?\" for a list of allowed options.");
    // The option is named as it was typed.
    if (TakesValue(name) && i + 1 == args.size()) {
      if (name == "a") FatalConfigError("\"" + word + "\" must be followed by a directory list!");
      FatalConfigError("\"" + word + "\" must be followed by a file name!");
    }
    if (name == "a" || name == "readonly") v.auxGiven = true;
    if (name == "d") v.dumpGiven = true;
    if (name == "h" || name == "?" || name == "help") ShowUsage();
  }
  return v;
}

std::vector<OptionUse> OptionsInOrder(const std::vector<std::string>& args) {
  std::vector<OptionUse> uses;
  for (size_t i = 1; i < args.size(); ++i) {
    if (!IsOption(args[i])) continue;
    OptionUse use;
    use.name = OptionName(args[i]);
    // The following word is recorded for options that take no value too; whether it is used is
    // left to the caller.
    if (i + 1 < args.size()) {
      use.value = args[i + 1];
      use.hasValue = true;
    }
    uses.push_back(use);
  }
  return uses;
}

std::vector<std::string> BibFileArgs(const std::vector<std::string>& args) {
  std::vector<std::string> names;
  for (size_t i = 1; i < args.size() && names.size() < 8; ++i) {
    if (IsOption(args[i])) continue;
    const std::string& before = args[i - 1];
    // Word 0 is not tested as an option, since a path may look like one. Of the words "/c",
    // "x.cfg" and "refs.bib" only the last is kept.
    if (i > 1 && IsOption(before) && TakesValue(OptionName(before))) continue;
    names.push_back(args[i]);
  }
  return names;
}

}  // namespace kiplex

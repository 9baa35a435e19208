// The command line as start-up reads it: which words are options (with "-",
// or with "/" when the rest is an option name; any other "/" word is a path),
// the validation scan, and the value that follows an option. `args` are the
// words of the command line; word 0 is the program's own path.
#pragma once

#include <string>
#include <vector>

namespace kiplex {

// Whether the word is an option, and its name in lower case.
bool IsOption(const std::string& word);
std::string OptionName(const std::string& word);

// The validation scan: unknown options and options missing their value are
// fatal (stage 0); a help option shows the usage text. Also reports whether
// an aux list (or read-only mode) and a dump file were given.
struct ValidatedLine {
  bool auxGiven = false;
  bool dumpGiven = false;
};
ValidatedLine ValidateCommandLine(const std::vector<std::string>& args);

// Index of each word that is the option `name` (any of its spellings),
// paired with the word after it ("" when none).
struct OptionUse {
  std::string name;
  std::string value;
  bool hasValue = false;
};
std::vector<OptionUse> OptionsInOrder(const std::vector<std::string>& args);

// The bibliography file names: words that are no options and no values of
// /a, /c, /d or /p (the word after an option without a value is a name); at
// most eight.
std::vector<std::string> BibFileArgs(const std::vector<std::string>& args);

}  // namespace kiplex

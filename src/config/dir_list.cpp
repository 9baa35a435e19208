/*
 * Turns a written directory list into its normal form: absolute paths joined by ";", each ending
 * in "/", without duplicates. The text loses its blanks and backslashes, then is split into
 * elements. An element that begins with "%" is replaced by the pieces of that environment
 * variable's value. Both sorts go through the same ListBuilder, so variable contents get the same
 * normalising, duplicate test and legality test as written elements. The builder keeps the
 * accepted elements in their first-seen order until they are joined.
 */
#include "config/dir_list.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bib/line_text.h"
#include "config/config_reporter.h"
#include "config/next_token.h"
#include "files/filenames.h"

namespace kiplex {

namespace {

const char* const kPseudoDirs[] = {"[bibdir]", "[xms]", "[ems]"};

std::string Slashes(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

// The pseudo-directory this element names: exactly one of them stands at its
// start and neither of the others occurs in it. -1 when it names none.
int PseudoDirOf(const std::string& lower) {
  int found = -1;
  for (int i = 0; i < 3; ++i) {
    const bool atStart = lower.compare(0, std::string(kPseudoDirs[i]).size(), kPseudoDirs[i]) == 0;
    if (atStart) {
      if (found >= 0) return -1;
      found = i;
    }
  }
  if (found < 0) return -1;
  // A second pass is needed because a different pseudo-directory may stand further on:
  // "[xms][ems]" begins with one but also holds another, so it names none and is treated as an
  // ordinary directory.
  for (int i = 0; i < 3; ++i)
    if (i != found && lower.find(kPseudoDirs[i]) != std::string::npos) return -1;
  return found;
}

std::string Absolute(const std::string& dir) {
  std::filesystem::path path(dir);
  if (!path.is_absolute()) {
    // With the error_code overload a failed lookup of the current directory throws nothing; the
    // path then stays relative.
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (!error) path = here / path;
  }
  std::string full = path.lexically_normal().string();
  if (full.empty()) full = dir;
  return full;
}

class ListBuilder {
 public:
  ListBuilder(std::string_view listName, ConfigReporter& reporter)
      : listName_(listName),
        reporter_(reporter),
        pseudoAllowed_(LowerAscii(listName).find("auxdir") != std::string::npos) {}

  void Add(const std::string& written) {
    std::string element;
    bool real = true;
    const std::string lower = LowerAscii(written);
    if (pseudoAllowed_ && PseudoDirOf(lower) >= 0) {
      real = false;
      element = lower;
    } else {
      element = Absolute(written);
    }
    // back() needs a non-empty element; both callers skip empty tokens before calling Add.
    if (element.back() != '/') element += '/';
    while (element.find("//") != std::string::npos) element.replace(element.find("//"), 2, "/");
    // The slash added above is taken out again directly after a pseudo-directory: "[BibDir]"
    // becomes "[bibdir]/" and then "[bibdir]", while "[bibdir]/sub" ends up as "[bibdir]sub/".
    if (!real) {
      for (const char* pseudo : kPseudoDirs) {
        const std::string withSlash = std::string(pseudo) + "/";
        for (size_t at; (at = element.find(withSlash)) != std::string::npos;)
          element.replace(at, withSlash.size(), pseudo);
      }
    }
    // Comparing after normalising makes "tex" and "./tex/" the same element. The first one keeps
    // its place and the later one is dropped without a message.
    for (const std::string& earlier : accepted_)
      if (earlier == element) return;
    // The test looks at what was written: the current directory that makes a
    // relative name absolute is a real directory, whatever its name holds.
    if (real && !IsLegalDir(written)) {
      if (!listName_.empty())
        reporter_.Error(" " + listName_ + ": \"" + element + "\" not a valid directory name! ");
      return;
    }
    accepted_.push_back(element);
  }

  std::string Joined() const {
    std::string out;
    for (const std::string& element : accepted_) {
      if (!out.empty()) out += ';';
      out += element;
    }
    return out;
  }

 private:
  std::string listName_;
  ConfigReporter& reporter_;
  bool pseudoAllowed_;
  std::vector<std::string> accepted_;
};

}  // namespace

std::string NormaliseDirList(std::string_view text, std::string_view listName,
                             ConfigReporter& reporter) {
  const std::string source = Slashes(RemoveBlanks(text));
  ListBuilder list(listName, reporter);
  int position = 1;
  while (position != 0) {
    const std::string element = NextToken(source, "();", position);
    if (element.empty()) continue;
    if (element[0] != '%') {
      list.Add(element);
      continue;
    }
    // Both "%NAME" and "%NAME%" give NAME. A lone "%" leaves no name, and like an unset variable
    // it adds nothing and reports nothing.
    std::string name = element.substr(1);
    if (!name.empty() && name.back() == '%') name.pop_back();
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value == nullptr) continue;
    // Variables hold lists in the system's own way (":" between elements) or
    // in the configuration's (";").
    const std::string directories = Slashes(RemoveBlanks(value));
    int at = 1;
    while (at != 0) {
      const std::string piece = NextToken(directories, ";: ", at);
      if (!piece.empty()) list.Add(piece);
    }
  }
  return list.Joined();
}

}  // namespace kiplex

// The current entry and the world outside: its key put on the terminal's
// clipboard in the configured cite form, and its link handed to the
// user's browser as one argument, never through a shell.
#pragma once

#include <string>
#include <vector>

#include "bib/entry.h"

namespace kiplex {

// The text Key to clipboard copies: `citeFormat` with each "%k" the key;
// the key alone when the form is empty.
std::string CiteText(const std::string& citeFormat, const std::string& key);

// The link of an entry and why there is none. Taken from the `url` field
// (http:, https: or doi:), else https://doi.org/ and the `doi` field, else
// the first path of the `file` field when that file exists (a relative
// one from `bibDirectory`).
struct EntryLinkResult {
  std::string link;   // "" when none can be opened
  std::string error;  // then the box's text
};
EntryLinkResult EntryLink(const Entry& entry, const std::string& bibDirectory);

// The program that opens a link: the first of $BROWSER's words (its other
// words go in front of the link), else xdg-open found on PATH.
struct Opener {
  std::string path;  // "" when there is none
  std::vector<std::string> words;
};
Opener LinkOpener();

}  // namespace kiplex

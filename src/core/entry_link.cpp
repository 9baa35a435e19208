/*
 * Works out what to open for an entry and which program gets it. EntryLink tries the url, then the
 * doi, then the first path of the file field, and returns either a link or an error text, never
 * both. LinkOpener takes the program from $BROWSER or, when that is unset or empty, looks for
 * xdg-open. CiteText stands apart from these and builds the text for copying a key.
 */
#include "core/entry_link.h"

#include <cstdlib>

#include "bib/line_text.h"
#include "files/filenames.h"
#include "host/filesystem.h"
#include "host/process.h"

namespace kiplex {

namespace {

constexpr const char* kControlText = " The link holds control characters: it was not opened. ";

// The value of the entry's field of that name ("" when absent or a macro).
std::string FieldValue(const Entry& entry, const std::string& name) {
  // Slots count from 1. A macro slot is passed over and the search goes on, so a later field of
  // that name with a plain value is still found.
  for (int slot = 1; slot <= entry.slotCount; ++slot)
    if (LowerName(entry, slot) == name && !entry.IsRaw(slot)) return entry.slotValue[slot];
  return "";
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The characters LaTeX wants escaped in a URL, taken back: "\_" is "_".
std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a backslash in front of one of these characters is dropped: "a\_b\c" becomes "a_b\c".
    if (text[i] == '\\' && i + 1 < text.size() &&
        std::string("_%#&~$").find(text[i + 1]) != std::string::npos)
      ++i;
    out += text[i];
  }
  return out;
}

bool HasControl(const std::string& text) {
  // Read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and count as controls.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return LowerAscii(text.substr(0, std::string(prefix).size())) == prefix;
}

// A web link as the url or doi field gives it; "" when it is none.
std::string WebLink(const std::string& value, bool doiField) {
  if (StartsWith(value, "https://") || StartsWith(value, "http://")) return value;
  if (StartsWith(value, "doi:")) return "https://doi.org/" + Trim(value.substr(4));
  // A bare value such as 10.1234/x is taken for a DOI only from the doi field; in the url field it
  // yields no link.
  if (doiField && !value.empty()) return "https://doi.org/" + value;
  return "";
}

// The first path of a file field: the part before a ";", and of a
// "description:path:type" the path.
std::string FirstPath(const std::string& value) {
  // In "Paper:docs/a.pdf:PDF;b.pdf" the colons are at 5 and 16, which gives docs/a.pdf. A part
  // with a single colon is kept whole.
  std::string first = value.substr(0, value.find(';'));
  const size_t colon = first.find(':');
  if (colon != std::string::npos) {
    const size_t second = first.find(':', colon + 1);
    if (second != std::string::npos) first = first.substr(colon + 1, second - colon - 1);
  }
  return Trim(first);
}

}  // namespace

std::string CiteText(const std::string& citeFormat, const std::string& key) {
  if (citeFormat.empty()) return key;
  std::string out;
  // With key abc99, "\cite{%k}" gives "\cite{abc99}"; a % before anything but k is kept as it is.
  for (size_t i = 0; i < citeFormat.size(); ++i) {
    if (citeFormat[i] == '%' && i + 1 < citeFormat.size() && citeFormat[i + 1] == 'k') {
      out += key;
      ++i;
    } else {
      out += citeFormat[i];
    }
  }
  return out;
}

EntryLinkResult EntryLink(const Entry& entry, const std::string& bibDirectory) {
  EntryLinkResult result;
  const std::string url = Trim(Unescaped(FieldValue(entry, "url")));
  const std::string doi = Trim(Unescaped(FieldValue(entry, "doi")));
  const std::string file = FirstPath(FieldValue(entry, "file"));
  // Tested on all three fields before one is chosen, so a control character in a field that would
  // not be used also refuses the entry.
  if (HasControl(url) || HasControl(doi) || HasControl(file)) {
    result.error = kControlText;
    return result;
  }
  if (!url.empty()) result.link = WebLink(url, false);
  if (result.link.empty() && !doi.empty()) result.link = WebLink(doi, true);
  if (result.link.empty() && !file.empty()) {
    // The directory is joined without a separator, so bibDirectory has to end in its own.
    const std::string path = file[0] == '/' ? file : ExpandPath(bibDirectory + file);
    host::FileStatus status;
    // A directory fails the test as a missing file does. The file is named in the error only if
    // there was no url or doi; otherwise the general text below is used.
    if (host::Stat(path, &status) == 0 && status.isRegular) result.link = path;
    else if (url.empty() && doi.empty()) result.error = " The file \"" + file + "\" does not exist. ";
  }
  if (!result.link.empty() || !result.error.empty()) return result;
  result.error = url.empty() && doi.empty() && file.empty()
                     ? " The entry has no url, doi or file to open. "
                     : " Only http:, https: and doi links and existing files are opened. ";
  return result;
}

Opener LinkOpener() {
  Opener opener;
  const char* browser = std::getenv("BROWSER");
  if (browser && *browser) {
    // The first browser of a ":" list; its words split at blanks, no shell.
    const std::string first = std::string(browser).substr(0, std::string(browser).find(':'));
    size_t at = 0;
    while (at < first.size()) {
      const size_t begin = first.find_first_not_of(" \t", at);
      if (begin == std::string::npos) break;
      const size_t end = std::min(first.find_first_of(" \t", begin), first.size());
      opener.words.push_back(first.substr(begin, end - begin));
      at = end;
    }
    if (!opener.words.empty()) {
      opener.path = host::FindProgram(opener.words.front());
      // The words left are arguments alone: "viewer --new:other" gives the path of viewer and the
      // single word "--new".
      opener.words.erase(opener.words.begin());
    }
    // Returned even with an empty path: a $BROWSER that cannot be used is not replaced by
    // xdg-open.
    return opener;
  }
  opener.path = host::FindProgram("xdg-open");
  return opener;
}

}  // namespace kiplex

#include "dialogs/find_file.h"

#include <algorithm>
#include <vector>

#include "config/parameters.h"
#include "files/filenames.h"
#include "host/directory.h"
#include "text/text.h"
#include "tui/pick_list.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

constexpr size_t kPageSize = 40;
constexpr int kNameWidth = 37;  // the width of a column of the list

// The directories to search, each once: the name's own directory, or else
// the current directory and then the search path.
std::vector<std::string> SearchDirectories(const std::string& dir, const std::string& path) {
  if (!dir.empty()) return {dir};
  std::vector<std::string> dirs{""};
  std::vector<std::string> seen{ExpandPath("./")};
  std::string cur;
  for (char c : path + ";") {
    if (c != ';' && c != ' ') {
      cur += c;
      continue;
    }
    if (!cur.empty()) {
      const std::string d = cur.back() == '/' ? cur : cur + "/";
      const std::string full = ExpandPath(d);
      if (std::find(seen.begin(), seen.end(), full) == seen.end()) {
        seen.push_back(full);
        dirs.push_back(d);
      }
    }
    cur.clear();
  }
  return dirs;
}

// Shows the matches a page at a time, each page titled with its number
// (PgDn and PgUp move between them); returns the chosen one, or "" when the
// user backed out.
std::string ChooseMatch(const std::vector<std::string>& matches) {
  const size_t pages = (matches.size() + kPageSize - 1) / kPageSize;
  for (size_t page = 1; page <= pages;) {
    const size_t first = (page - 1) * kPageSize;
    std::vector<std::string> items;
    for (size_t i = first; i < matches.size() && items.size() < kPageSize; ++i) {
      const std::string& m = matches[i];
      // A long name shows its end, which tells the files apart: ".." and
      // as many last characters as the column has room for, leaving the
      // blank that keeps it apart from the next column.
      const int room = kNameWidth - 1, width = TextWidth(m);
      items.push_back(width > room ? ".." + m.substr(BytesOfChars(m, width - (room - 2))) : m);
    }
    PickSelection selection{};
    int count = 0;
    PickList(items, 2, kNameWidth, selection, count, true, page < pages, static_cast<int32_t>(page),
             0);
    if (count == 1 && selection[0] == kPickNextPage) {
      ++page;
      continue;
    }
    if (count == 1 && selection[0] == kPickPreviousPage) {
      --page;
      continue;
    }
    if (count >= 1 && selection[0] <= items.size()) return matches[first + selection[0] - 1];
    return "";
  }
  return "";
}

// A match may be offered: a regular file that can be read (and written).
bool Usable(const std::string& file, FileUse use) {
  return CheckFile(file, false) == FileCheck::kOk && (use == FileUse::kRead || !IsReadOnly(file));
}

}  // namespace

bool HasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void FindFile(std::string& name, const std::string& defaultExtension, const std::string& searchPath,
              FileUse use) {
  PathParts parts = SplitPath(name);
  if (!IsLegalDir(parts.directory)) {
    ShowError(" Illegal path \"" + parts.directory + "\"! ");
    return;
  }
  if (parts.extension.empty()) parts.extension = defaultExtension;
  const std::string typed = parts.directory + parts.name + parts.extension;
  const bool wild = HasWildcards(parts.name + parts.extension);
  if ((parts.name.size() > 1 && parts.name[0] == '*') ||
      (parts.extension.size() > 2 && parts.extension[1] == '*')) {
    ShowError(" Unallowed DOS wildcard! ");
    name = typed;
    return;
  }
  if (!wild && !IsLegalFileName(parts.name + parts.extension)) {
    ShowError(" Illegal file name \"" + parts.name + parts.extension + "\"! ");
    name = typed;
    return;
  }
  const std::string base = parts.name + parts.extension;
  std::vector<std::string> matches;
  for (const std::string& dir : SearchDirectories(parts.directory, searchPath)) {
    if (!wild) {
      if (FileExists(dir + base)) {
        name = dir + base;
        return;
      }
      continue;
    }
    for (const std::string& file : ListFiles(dir))
      if (WildcardMatch(base, file) && Usable(dir + file, use)) matches.push_back(dir + file);
  }
  name = typed;
  if (!matches.empty()) {
    const std::string chosen = ChooseMatch(matches);
    if (!chosen.empty()) name = chosen;
  }
}

std::string ResolveFileName(const std::string& name, const std::string& defaultExtension,
                            FileUse use) {
  std::string file = name;
  FindFile(file, defaultExtension, Params.texInputs, use);
  if (file.empty() || HasWildcards(file) || !IsLegalFileName(file)) return "";
  return ExpandPath(file);
}

}  // namespace kiplex

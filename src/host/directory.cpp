/*
 * Lists a directory's regular files, sorted because readdir promises no order.
 */
#include "host/directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace kiplex {

std::vector<std::string> ListFiles(const std::string& dir) {
  std::vector<std::string> names;
  const std::string path = dir.empty() ? "." : dir;
  DIR* d = opendir(path.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    const std::string full = (path.back() == '/' ? path : path + "/") + name;
    // stat follows links, so a link to a regular file is listed and a broken one is left out.
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kiplex

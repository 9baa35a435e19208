#include "host/temporary_files.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace kiplex {
namespace host {

namespace {

constexpr int kSlots = 8;
constexpr size_t kPathLength = 4096;
constexpr char kPrefix[] = ".kiplex-";
constexpr char kSuffix[] = ".tmp";
constexpr size_t kUniqueLetters = 6;

// Plain arrays that a signal handler may read.
char gPaths[kSlots][kPathLength];
volatile sig_atomic_t gUsed[kSlots] = {};

int64_t Now() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

const int64_t gStartedNs = Now();

std::string Place(const std::string& directory) {
  if (directory.empty()) return "./";
  return directory.back() == '/' ? directory : directory + "/";
}

}  // namespace

bool IsTemporaryName(const std::string& name) {
  const size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
  if (name.size() != prefix + kUniqueLetters + suffix) return false;
  if (name.compare(0, prefix, kPrefix) != 0) return false;
  if (name.compare(prefix + kUniqueLetters, suffix, kSuffix) != 0) return false;
  for (size_t i = prefix; i < prefix + kUniqueLetters; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

int CreateTemporary(File& file, const std::string& directory, std::string* name) {
  std::string made;
  if (int error = file.CreateUnique(Place(directory) + kPrefix, kSuffix, &made)) return error;
  RegisterTemporary(made);
  *name = made;
  return 0;
}

int OpenTemporary(File& file, const std::string& directory, std::string* name) {
  name->clear();
  if (file.CreateUnnamed(directory) == 0) return 0;
  return CreateTemporary(file, directory, name);
}

namespace {

// A fresh name of the pattern in `directory`, given by `link` (which
// refuses one that exists), registered before the link is made.
template <class MakeLink>
int LinkFresh(const std::string& directory, std::string* name, MakeLink link) {
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    const std::string candidate = UniqueName(Place(directory) + kPrefix, kSuffix);
    RegisterTemporary(candidate);
    error = link(candidate);
    if (error == 0) *name = candidate;
    else ForgetTemporary(candidate);
  }
  return error;
}

}  // namespace

int NameTemporary(File& file, const std::string& directory, std::string* name) {
  if (!name->empty()) return 0;
  return LinkFresh(directory, name, [&file](const std::string& path) { return file.LinkAs(path); });
}

int LinkTemporary(const std::string& existing, const std::string& directory, std::string* name) {
  return LinkFresh(directory, name,
                   [&existing](const std::string& path) { return Link(existing, path); });
}

void RemoveTemporary(const std::string& name) {
  if (name.empty()) return;
  Remove(name);
  ForgetTemporary(name);
}

void RegisterTemporary(const std::string& path) {
  if (path.empty() || path.size() >= kPathLength) return;
  for (int i = 0; i < kSlots; ++i) {
    if (gUsed[i]) continue;
    std::memcpy(gPaths[i], path.c_str(), path.size() + 1);
    gUsed[i] = 1;
    return;
  }
}

void ForgetTemporary(const std::string& path) {
  for (int i = 0; i < kSlots; ++i)
    if (gUsed[i] && path == gPaths[i]) gUsed[i] = 0;
}

void RemoveTemporaries() {
  for (int i = 0; i < kSlots; ++i) {
    if (!gUsed[i]) continue;
    unlink(gPaths[i]);
    gUsed[i] = 0;
  }
}

int64_t ProcessStartNs() { return gStartedNs; }

bool IsUsersOwn(const FileStatus& status) { return status.owner == getuid(); }

int RemoveStaleTemporaries(const std::string& directory, int64_t beforeNs) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsTemporaryName(name)) continue;
    const std::string path = Place(directory) + name;
    FileStatus status;
    if (Stat(path, &status) != 0 || !status.isRegular || !IsUsersOwn(status) ||
        status.modifiedNs >= beforeNs)
      continue;
    if (Remove(path) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

}  // namespace host
}  // namespace kiplex

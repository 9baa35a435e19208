#include "host/temporary_files.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

namespace kiplex {
namespace host {

namespace {

constexpr size_t kPathLength = 4096;
constexpr char kPrefix[] = ".kiplex-";
constexpr char kSuffix[] = ".tmp";
constexpr size_t kUniqueLetters = 6;

// The registered names, in chunks of slots that are only ever added, never
// freed: a signal handler walks them with nothing but atomic loads and
// unlink. A slot is free, being filled, holding a name, or being removed;
// each change of state is one atomic step, so a handler that comes at any
// moment (on any thread) sees a whole name or none, and a name taken for
// removal is not changed under it.
enum SlotState : int { kFree, kFilling, kHeld, kRemoving };
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");

struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathLength];
};

struct Chunk {
  static constexpr int kSlots = 8;
  Slot slots[kSlots];
  std::atomic<Chunk*> next{nullptr};
};

// The first chunk needs no allocation; more are added as names need them.
Chunk gFirst;

// Calls `visit` for every slot until it returns true.
template <class Visit>
void ForEachSlot(Visit&& visit) {
  for (Chunk* chunk = &gFirst; chunk != nullptr; chunk = chunk->next.load(std::memory_order_acquire))
    for (Slot& slot : chunk->slots)
      if (visit(slot)) return;
}

// A free slot, taken (being filled); nullptr when no memory is left for one.
Slot* TakeSlot() {
  Slot* taken = nullptr;
  ForEachSlot([&](Slot& slot) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kFilling)) return false;
    taken = &slot;
    return true;
  });
  if (taken) return taken;
  Chunk* added = new (std::nothrow) Chunk;
  if (added == nullptr) return nullptr;
  added->slots[0].state.store(kFilling, std::memory_order_relaxed);
  Chunk* last = &gFirst;
  for (;;) {
    Chunk* expected = nullptr;
    if (last->next.compare_exchange_strong(expected, added, std::memory_order_release)) break;
    last = expected;
  }
  return &added->slots[0];
}

// Removes the file of a held slot; the slot is free again when the file is
// gone, held still when the removal failed (so that a later end retries).
void RemoveHeld(Slot& slot) {
  int expected = kHeld;
  if (!slot.state.compare_exchange_strong(expected, kRemoving)) return;
  const int saved = errno;
  const bool gone = unlink(slot.path) == 0 || errno == ENOENT;
  errno = saved;
  slot.state.store(gone ? kFree : kHeld, std::memory_order_release);
}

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
  // A file the program could not remove at its end is not kept.
  if (int error = RegisterTemporary(made)) {
    file.Close();
    Remove(made);
    return error;
  }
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
    // Registered before it exists, so that no moment leaves it unknown.
    if (int refused = RegisterTemporary(candidate)) return refused;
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
  // One that cannot be removed now stays registered: every end of the
  // program tries again, and a later start removes what is still left.
  const int error = Remove(name);
  if (error == 0 || error == ENOENT) ForgetTemporary(name);
}

int RegisterTemporary(const std::string& path) {
  if (path.empty()) return EINVAL;
  if (path.size() >= kPathLength) return ENAMETOOLONG;
  Slot* slot = TakeSlot();
  if (slot == nullptr) return ENOMEM;
  std::memcpy(slot->path, path.c_str(), path.size() + 1);
  slot->state.store(kHeld, std::memory_order_release);
  return 0;
}

void ForgetTemporary(const std::string& path) {
  ForEachSlot([&](Slot& slot) {
    if (slot.state.load(std::memory_order_acquire) == kHeld && path == slot.path) {
      int expected = kHeld;
      slot.state.compare_exchange_strong(expected, kFree);
    }
    return false;
  });
}

void RemoveTemporaries() {
  ForEachSlot([](Slot& slot) {
    RemoveHeld(slot);
    return false;
  });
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

/*
 * Keeps paths in a fixed table, so that removing the files needs no allocation; a slot counts only
 * while its flag is set.
 */
#include "host/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace kiplex {
namespace host {

namespace {

constexpr int kSlots = 8;
constexpr size_t kPathLength = 4096;

// Plain arrays that a signal handler may read.
char gPaths[kSlots][kPathLength];
volatile sig_atomic_t gUsed[kSlots] = {};

}  // namespace

void RegisterTemporary(const std::string& path) {
  // The ending zero needs room too, so the longest path kept is 4095 bytes.
  if (path.empty() || path.size() >= kPathLength) return;
  for (int i = 0; i < kSlots; ++i) {
    if (gUsed[i]) continue;
    std::memcpy(gPaths[i], path.c_str(), path.size() + 1);
    // Set after the copy, because RemoveTemporaries uses any slot whose flag is up.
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

}  // namespace host
}  // namespace kiplex

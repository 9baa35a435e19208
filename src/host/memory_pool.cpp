/*
 * Counts bytes taken against a fixed capacity; each shared pool is built on the first call to its
 * function.
 */
#include "host/memory_pool.h"

#include <unistd.h>

namespace kiplex {

bool MemoryPool::Take(int64_t bytes) {
  if (bytes < 0 || bytes > FreeBytes()) return false;
  used_ += bytes;
  return true;
}

// Giving back more than was taken stops at zero: with 100 used, 150 takes off 100.
void MemoryPool::GiveBack(int64_t bytes) { used_ -= bytes < used_ ? bytes : used_; }

MemoryPool& XmsPool() {
  static MemoryPool pool(int64_t{32768} * 1024);
  return pool;
}

MemoryPool& EmsPool() {
  static MemoryPool pool(int64_t{16384} * 1024);
  return pool;
}

int64_t AvailableMemoryBytes() {
  const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<int64_t>(pages) * size : 0;
}

}  // namespace kiplex

#include "host/memory_pool.h"

namespace kiplex {

bool MemoryPool::Take(int64_t bytes) {
  if (bytes < 0 || bytes > FreeBytes()) return false;
  used_ += bytes;
  return true;
}

void MemoryPool::GiveBack(int64_t bytes) {
  used_ -= bytes < used_ ? bytes : used_;
}

MemoryPool& XmsPool() {
  static MemoryPool pool(int64_t{32768} * 1024);
  return pool;
}

MemoryPool& EmsPool() {
  static MemoryPool pool(int64_t{16384} * 1024);
  return pool;
}

}  // namespace kiplex

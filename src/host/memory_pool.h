// The two in-process memory pools that stand for extended memory ("[xms]",
// 32768 K) and expanded memory ("[ems]", 16384 K): capacity accounting only,
// the memory streams keep their own bytes; and what the system has free.
#pragma once

#include <cstdint>

namespace kiplex {

class MemoryPool {
 public:
  explicit MemoryPool(int64_t capacity) : capacity_(capacity) {}
  int64_t Capacity() const { return capacity_; }
  int64_t FreeBytes() const { return capacity_ - used_; }
  // Takes `bytes` from the pool; false (and nothing taken) when they are not free.
  bool Take(int64_t bytes);
  void GiveBack(int64_t bytes);

 private:
  int64_t capacity_;
  int64_t used_ = 0;
};

MemoryPool& XmsPool();
MemoryPool& EmsPool();
// What the pools are taken in: extended memory by the 1 K block, expanded
// memory by the 16 K page.
constexpr int64_t kXmsUnit = 1024;
constexpr int64_t kEmsPage = 16384;

// The memory the system could still give the program, in bytes.
int64_t AvailableMemoryBytes();

}  // namespace kiplex

// A fast 64-bit hash of a stream of bytes, for proving that a file read back
// holds the bytes that were written into it: the same bytes give the same
// value however they are split into pieces; any other bytes, or another
// length, give another value but for a chance of about one in 2^64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kiplex {

class StreamHash {
 public:
  void Add(std::string_view bytes);
  // Of all bytes added so far.
  uint64_t Value() const;
  uint64_t Length() const { return length_; }

 private:
  static constexpr size_t kStripe = 32;  // four lanes of eight bytes
  void Stripe(const unsigned char* p);

  uint64_t lanes_[4] = {0x60EA27EEADC0B5D6ULL, 0xC2B2AE3D27D4EB4FULL, 0x0ULL,
                        0x61C8864E7A143579ULL};
  unsigned char pending_[kStripe] = {};
  size_t pendingSize_ = 0;
  uint64_t length_ = 0;
};

}  // namespace kiplex

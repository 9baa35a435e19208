/*
 * Bytes go through four lanes, 32 at a time, and what does not fill such a stripe waits in
 * pending_ for the next Add, so the stripes fall at the same offsets however the stream is cut.
 * Value folds the lanes, the total length and the waiting bytes into one number without changing
 * any of them, so adding may go on afterwards.
 */
#include "store/stream_hash.h"

#include <algorithm>
#include <cstring>

namespace kiplex {

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ULL;

uint64_t RotateLeft(uint64_t v, int bits) { return (v << bits) | (v >> (64 - bits)); }

// The copy allows any alignment of p; the word takes the machine's byte order, and so the hash
// depends on it.
uint64_t Load(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One lane takes eight bytes.
uint64_t Round(uint64_t lane, uint64_t word) {
  return RotateLeft(lane + word * kPrime2, 31) * kPrime1;
}

// Every bit of the value depends on every bit of `v`.
uint64_t Avalanche(uint64_t v) {
  v ^= v >> 33;
  v *= kPrime2;
  v ^= v >> 29;
  v *= kPrime3;
  v ^= v >> 32;
  return v;
}

}  // namespace

void StreamHash::Stripe(const unsigned char* p) {
  // The four lanes are independent of each other, so that their products
  // overlap in the machine.
  lanes_[0] = Round(lanes_[0], Load(p));
  lanes_[1] = Round(lanes_[1], Load(p + 8));
  lanes_[2] = Round(lanes_[2], Load(p + 16));
  lanes_[3] = Round(lanes_[3], Load(p + 24));
}

void StreamHash::Add(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  length_ += n;
  if (pendingSize_ > 0) {
    // With 20 bytes waiting and 50 added, 12 complete the stripe, the loop below takes 32 and 6
    // wait.
    const size_t take = std::min(n, kStripe - pendingSize_);
    std::memcpy(pending_ + pendingSize_, p, take);
    pendingSize_ += take;
    p += take;
    n -= take;
    if (pendingSize_ < kStripe) return;
    Stripe(pending_);
    pendingSize_ = 0;
  }
  for (; n >= kStripe; p += kStripe, n -= kStripe) Stripe(p);
  std::memcpy(pending_, p, n);
  pendingSize_ = n;
}

uint64_t StreamHash::Value() const {
  uint64_t h = RotateLeft(lanes_[0], 1) + RotateLeft(lanes_[1], 7) + RotateLeft(lanes_[2], 12) +
               RotateLeft(lanes_[3], 18);
  for (uint64_t lane : lanes_) h = (h ^ Round(0, lane)) * kPrime1 + kPrime3;
  h += length_;
  size_t k = 0;
  // At most 31 bytes wait here; 21 would go as two words and five single bytes.
  for (; k + 8 <= pendingSize_; k += 8)
    h = RotateLeft(h ^ Round(0, Load(pending_ + k)), 27) * kPrime1 + kPrime3;
  for (; k < pendingSize_; ++k) h = RotateLeft(h ^ (pending_[k] * kPrime1), 11) * kPrime2;
  return Avalanche(h);
}

}  // namespace kiplex

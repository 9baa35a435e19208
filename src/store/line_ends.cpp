#include "store/line_ends.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "store/wide_vectors.h"

namespace kiplex {

namespace {

#ifdef KIPLEX_WIDE_VECTORS
// Thirty-two bytes at a time, on processors that have the instructions:
// the LFs of up to 255 blocks are counted lane by lane (each lane counts
// up to 255) while their CRs are noted; only blocks that hold a CR are
// looked at again for the CRs no LF follows. The bytes left (fewer than
// 33) are counted one by one.
__attribute__((target("avx2"))) size_t CountLineEndsWide(const char*& p, size_t& n) {
  size_t count = 0;
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i zero = _mm256_setzero_si256();
  while (n >= 33) {
    const size_t blocks = std::min<size_t>(255, (n - 1) / 32);
    __m256i sums = zero, crs = zero;
    for (size_t k = 0; k < blocks; ++k) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
      sums = _mm256_sub_epi8(sums, _mm256_cmpeq_epi8(bytes, lf));
      crs = _mm256_or_si256(crs, _mm256_cmpeq_epi8(bytes, cr));
    }
    if (!_mm256_testz_si256(crs, crs)) {
      for (size_t k = 0; k < blocks; ++k) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
        const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k + 1));
        sums = _mm256_sub_epi8(
            sums, _mm256_andnot_si256(_mm256_cmpeq_epi8(after, lf), _mm256_cmpeq_epi8(bytes, cr)));
      }
    }
    const __m256i total = _mm256_sad_epu8(sums, zero);
    count += static_cast<size_t>(_mm256_extract_epi64(total, 0)) +
             static_cast<size_t>(_mm256_extract_epi64(total, 1)) +
             static_cast<size_t>(_mm256_extract_epi64(total, 2)) +
             static_cast<size_t>(_mm256_extract_epi64(total, 3));
    p += 32 * blocks;
    n -= 32 * blocks;
  }
  return count;
}

// The first LF or CR, thirty-two bytes at a time while as many are left;
// nullptr with `p` and `n` moved past the bytes looked at when none.
__attribute__((target("avx2"))) const char* FindLfOrCrWide(const char*& p, size_t& n) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  for (; n >= 32; p += 32, n -= 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const int hits = _mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, lf), _mm256_cmpeq_epi8(bytes, cr)));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
  }
  return nullptr;
}
#endif

}  // namespace

// Sixteen bytes are compared at a time where the machine can (thirty-two
// where it has the instructions): each lane of `sums` counts up to 255 ends
// before the lanes are added up.
size_t CountLineEnds(const char* p, size_t n, char next) {
  size_t count = 0;
#ifdef KIPLEX_WIDE_VECTORS
  if (HasWideVectors()) count += CountLineEndsWide(p, n);
#endif
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  while (n >= 17) {
    __m128i sums = _mm_setzero_si128();
    for (int k = 0; k < 255 && n >= 17; ++k, p += 16, n -= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
      const __m128i loneCr = _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(bytes, cr));
      sums = _mm_sub_epi8(sums, _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), loneCr));
    }
    const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si32(total)) +
             static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(total, 8)));
  }
#endif
  for (size_t i = 0; i < n; ++i)
    count += p[i] == '\n' || (p[i] == '\r' && (i + 1 < n ? p[i + 1] : next) != '\n');
  return count;
}

const char* FindLfOrCr(const char* p, size_t n) {
#ifdef KIPLEX_WIDE_VECTORS
  if (n >= 32 && HasWideVectors())
    if (const char* hit = FindLfOrCrWide(p, n)) return hit;
#endif
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; n >= 16; p += 16, n -= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  for (; n > 0; ++p, --n)
    if (*p == '\n' || *p == '\r') return p;
  return nullptr;
}

const char* LastLineEnd(const char* p, size_t n) {
  while (n > 0)
    if (p[--n] == '\n' || p[n] == '\r') return p + n;
  return nullptr;
}

std::string_view FirstLineEnd(std::string_view text, std::string_view none) {
  const char* hit = FindLfOrCr(text.data(), text.size());
  if (!hit) return none;
  if (*hit == '\n') return "\n";
  return LineEndSize(text, static_cast<size_t>(hit - text.data())) == 2 ? "\r\n" : "\r";
}

}  // namespace kiplex

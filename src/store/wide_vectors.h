// Whether the processor has the 32-byte vector instructions that the byte
// searches of the reader and of the filters use where it has them; their
// 16-byte forms run everywhere else. KIPLEX_WIDE_VECTORS is set where the
// compiler can build functions for those instructions.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define KIPLEX_WIDE_VECTORS 1
#include <immintrin.h>
#endif

namespace kiplex {

// On by default; tests switch the wide forms off to compare them with the
// 16-byte forms on the same bytes.
inline bool& WideVectorsAllowed() {
  static bool allowed = true;
  return allowed;
}

#ifdef KIPLEX_WIDE_VECTORS
inline bool HasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && WideVectorsAllowed();
}
#endif

}  // namespace kiplex

/*
 * Wraps AVX2 and FMA intrinsics as static functions on a type, so lane code written against that
 * vocabulary can run four doubles at a time. Comparisons yield a vector whose lanes are all ones
 * or all zeros; select, orM and andM consume it directly, and bits packs it into an integer with
 * lane 0 lowest. Loads and stores accept unaligned pointers.
 */
#pragma once
// Four doubles per vector: the AVX2 form (with fused multiply-add), in the
// vocabulary of lanes_sse2.h.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

#include "engine/simd/form_regions.h"

LUMIVEX_BEGIN_AVX2
namespace lumivex::lanes {

struct Avx2 {
  using V = __m256d;
  using M = __m256d;
  static constexpr int kWidth = 4;
  static constexpr unsigned kAll = 0xF;

  static V set(double v) { return _mm256_set1_pd(v); }
  static V load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
  static V loadInt(const int32_t* p) {
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  // Truncates towards zero. A lane that is NaN or outside int32 becomes INT32_MIN rather than
  // saturating, so callers must limit values first.
  static void storeInt(int32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_cvttpd_epi32(v)); }

  static V add(V a, V b) { return _mm256_add_pd(a, b); }
  static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V div(V a, V b) { return _mm256_div_pd(a, b); }
  static V sqrt(V a) { return _mm256_sqrt_pd(a); }
  // With a NaN in either operand, min and max return b, so swapping the arguments can change the
  // result.
  static V min(V a, V b) { return _mm256_min_pd(a, b); }
  static V max(V a, V b) { return _mm256_max_pd(a, b); }
  // -0.0 has only the sign bit set, and andnot clears that bit.
  static V abs(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }

  // The comparisons are ordered: a lane holding NaN compares false, even for eq.
  static M eq(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static M lt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static M gt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static M ge(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static M orM(M a, M b) { return _mm256_or_pd(a, b); }
  static M andM(M a, M b) { return _mm256_and_pd(a, b); }
  static V select(M m, V yes, V no) { return _mm256_blendv_pd(no, yes, m); }
  static unsigned bits(M m) { return unsigned(_mm256_movemask_pd(m)); }
  static V zeroWhere(unsigned bits, V a) {
    // The arguments run from the highest lane down, so lane 0 tests bit 1. With bits = 5, lanes 0
    // and 2 become zero and the others keep a.
    const __m256i lane = _mm256_set_epi64x(8, 4, 2, 1);
    const __m256i chosen = _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_set1_epi64x(bits), lane), lane);
    return _mm256_andnot_pd(_mm256_castsi256_pd(chosen), a);
  }

  static V trunc(V a) { return _mm256_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
  static V truncInt32(V a) { return trunc(a); }
  // Computes a * b - p with a single rounding. When p is the rounded product, this recovers what
  // the rounding lost, barring underflow; a separate multiply and subtract would give 0.
  static V productError(V a, V b, V p) { return _mm256_fmsub_pd(a, b, p); }
};

}  // namespace lumivex::lanes
LUMIVEX_END_FORM
#endif

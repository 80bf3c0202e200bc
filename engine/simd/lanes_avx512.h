/*
 * Gives the same operations over eight doubles, so lane code can switch width by switching type.
 * Masks here are eight-bit integers with lane 0 in the lowest bit, which makes bits a plain
 * widening and lets kAll stand for every lane being set. Each function is a stateless wrapper, and
 * loads and stores take unaligned pointers.
 */
#pragma once
// Eight doubles per vector: the AVX-512 form, in the vocabulary of
// lanes_sse2.h. Comparisons give bit masks.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

#include "engine/simd/form_regions.h"

LUMIVEX_BEGIN_AVX512
namespace lumivex::lanes {

struct Avx512 {
  using V = __m512d;
  using M = __mmask8;
  static constexpr int kWidth = 8;
  static constexpr unsigned kAll = 0xFF;

  static V set(double v) { return _mm512_set1_pd(v); }
  static V load(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, V v) { _mm512_storeu_pd(p, v); }
  static V loadInt(const int32_t* p) {
    return _mm512_cvtepi32_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  }
  static void storeInt(int32_t* p, V v) {
    // Truncates towards zero; NaN or a value outside int32 is stored as INT32_MIN, not saturated.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvttpd_epi32(v));
  }

  static V add(V a, V b) { return _mm512_add_pd(a, b); }
  static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static V div(V a, V b) { return _mm512_div_pd(a, b); }
  static V sqrt(V a) { return _mm512_sqrt_pd(a); }
  // As with AVX2, a NaN in either operand makes min and max return b, so argument order matters.
  static V min(V a, V b) { return _mm512_min_pd(a, b); }
  static V max(V a, V b) { return _mm512_max_pd(a, b); }
  static V abs(V a) { return _mm512_abs_pd(a); }

  static M eq(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static M lt(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static M gt(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static M ge(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  // Plain integer operators serve here because the byte-mask intrinsics need AVX-512DQ, which the
  // region does not enable. The cast narrows the promoted int back to a mask.
  static M orM(M a, M b) { return M(a | b); }
  static M andM(M a, M b) { return M(a & b); }
  // The blend takes its last operand where the mask bit is set, hence no before yes.
  static V select(M m, V yes, V no) { return _mm512_mask_blend_pd(m, no, yes); }
  static unsigned bits(M m) { return m; }
  // The intrinsic keeps lanes whose bit is set, so the mask is inverted: bits = 0x05 gives 0xFA,
  // which zeroes lanes 0 and 2.
  static V zeroWhere(unsigned bits, V a) { return _mm512_maskz_mov_pd(__mmask8(~bits), a); }

  // The upper four bits of the immediate are zero, meaning no fraction bits are kept, so the
  // result is a whole number.
  static V trunc(V a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
  static V truncInt32(V a) { return trunc(a); }
  // The fused form rounds once, so with p the rounded a * b it returns that product's rounding
  // error, barring underflow.
  static V productError(V a, V b, V p) { return _mm512_fmsub_pd(a, b, p); }
};

}  // namespace lumivex::lanes
LUMIVEX_END_FORM
#endif

#pragma once
// Two doubles per vector: the SSE2 form of both modules (the 32-bit one's
// best). No fused multiply-add and no rounding instruction, so the product
// error is Dekker's and truncation a 2^52 trick. Loads and stores are
// unaligned: the 32-bit stack keeps only 4 bytes of alignment.
//
// Every lane header offers the same vocabulary; an operation's lane code is
// written once against it and compiled once per form.
#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

namespace lumivex::lanes {

struct Sse2 {
  using V = __m128d;
  using M = __m128d;  // a comparison's result, all bits set in the true lanes
  static constexpr int kWidth = 2;
  static constexpr unsigned kAll = 0x3;

  static V set(double v) { return _mm_set1_pd(v); }
  static V load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, V v) { _mm_storeu_pd(p, v); }
  static V loadInt(const int32_t* p) { return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
  // Only for values within int32.
  static void storeInt(int32_t* p, V v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_cvttpd_epi32(v)); }

  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V div(V a, V b) { return _mm_div_pd(a, b); }
  static V sqrt(V a) { return _mm_sqrt_pd(a); }
  // a < b ? a : b and a > b ? a : b, as the instructions define them.
  static V min(V a, V b) { return _mm_min_pd(a, b); }
  static V max(V a, V b) { return _mm_max_pd(a, b); }
  static V abs(V a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }

  static M eq(V a, V b) { return _mm_cmpeq_pd(a, b); }
  static M lt(V a, V b) { return _mm_cmplt_pd(a, b); }
  static M gt(V a, V b) { return _mm_cmpgt_pd(a, b); }
  static M ge(V a, V b) { return _mm_cmpge_pd(a, b); }
  static M orM(M a, M b) { return _mm_or_pd(a, b); }
  static M andM(M a, M b) { return _mm_and_pd(a, b); }
  static V select(M m, V yes, V no) { return _mm_or_pd(_mm_and_pd(m, yes), _mm_andnot_pd(m, no)); }
  static unsigned bits(M m) { return unsigned(_mm_movemask_pd(m)); }
  // 0 in the lanes whose bit is set.
  static V zeroWhere(unsigned bits, V a) {
    const __m128i chosen = _mm_set_epi32(-int(bits >> 1 & 1), -int(bits >> 1 & 1), -int(bits & 1), -int(bits & 1));
    return _mm_andnot_pd(_mm_castsi128_pd(chosen), a);
  }

  // Toward zero for values within int32 only.
  static V truncInt32(V v) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(v)); }
  // Toward zero for any double, also beyond int32: below 2^52 the magnitude
  // plus 2^52 rounds to a whole number r (exact, as the sum keeps the integer
  // part), one less where r went past it; the sign goes back on afterwards
  // (a negative fraction gives -0, as trunc does). From 2^52 on, and for inf
  // and NaN, the value is its own truncation.
  static V trunc(V a) {
    const V signBit = _mm_set1_pd(-0.0), big = _mm_set1_pd(0x1p52);
    const V magnitude = _mm_andnot_pd(signBit, a);
    V r = _mm_sub_pd(_mm_add_pd(magnitude, big), big);
    r = _mm_sub_pd(r, _mm_and_pd(_mm_cmpgt_pd(r, magnitude), _mm_set1_pd(1.0)));
    r = _mm_or_pd(r, _mm_and_pd(signBit, a));
    return select(_mm_cmplt_pd(magnitude, big), r, a);
  }
  // Veltkamp's split into two halves of 26 bits (their products are exact).
  static void split(V a, V& high, V& low) {
    const V c = _mm_mul_pd(_mm_set1_pd(134217729.0), a);
    high = _mm_sub_pd(c, _mm_sub_pd(c, a));
    low = _mm_sub_pd(a, high);
  }
  // a b - p exactly, for p = a b rounded (Dekker), as long as nothing
  // overflows or underflows: the pow's fast range keeps every partial
  // product between about 2^-860 and 2^780.
  static V productError(V a, V b, V p) {
    V ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    return _mm_add_pd(
        _mm_add_pd(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(ah, bh), p), _mm_mul_pd(ah, bl)), _mm_mul_pd(al, bh)),
        _mm_mul_pd(al, bl));
  }
};

}  // namespace lumivex::lanes
#endif

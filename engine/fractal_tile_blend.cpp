/*
 * Chooses between AVX2 and AVX-512 versions of the tile blend and of a run of x^2.5. The shared
 * lane code is included twice, once in each namespace, and is written against the Lanes type
 * declared just before it. The two selectors at the end combine the requested form with a check of
 * the running CPU. Without a usable vector version the blend selector returns null, while the
 * power function computes the run itself.
 */
#include "engine/fractal_tile_blend.h"

#include "engine/exact_math.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumivex {

#if defined(__x86_64__)
namespace {

// Each form in a target region of its own, so that nothing compiled for one
// instruction set is ever shared with code that runs without it.
#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace avx2 {

// Four doubles at a time. Both Lanes types must offer the same names with the same meaning,
// because one body is compiled against each. In the bit masks, bit i stands for lane i.
struct Lanes {
  using V = __m256d;
  static constexpr int kWidth = 4;
  static constexpr unsigned kAll = 0xF;
  static V set(double v) { return _mm256_set1_pd(v); }
  static V load(const double* p) { return _mm256_loadu_pd(p); }
  static V loadInt(const int32_t* p) {
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
  static void storeInt(int32_t* p, V v) {
    // Converts by truncation toward zero; a value outside the int32 range becomes INT32_MIN.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_cvttpd_epi32(v));
  }
  static V add(V a, V b) { return _mm256_add_pd(a, b); }
  static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V div(V a, V b) { return _mm256_div_pd(a, b); }
  static V sqrt(V a) { return _mm256_sqrt_pd(a); }
  static V trunc(V a) { return _mm256_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
  // a < b ? a : b and a > b ? a : b, as the instructions define them.
  static V min(V a, V b) { return _mm256_min_pd(a, b); }
  // A false comparison yields b, so a NaN in either operand of min or max returns b and the
  // operands must not be swapped.
  static V max(V a, V b) { return _mm256_max_pd(a, b); }
  // -0.0 has only the sign bit set, so this clears the sign and keeps all other bits.
  static V abs(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
  // a b - p exactly, for p = a b rounded.
  static V productError(V a, V b, V p) { return _mm256_fmsub_pd(a, b, p); }
  // The comparisons are ordered: a lane with a NaN gives a 0 bit in all three of them.
  static unsigned equalBits(V a, V b) { return unsigned(_mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_EQ_OQ))); }
  static unsigned greaterBits(V a, V b) { return unsigned(_mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_GT_OQ))); }
  static unsigned lessBits(V a, V b) { return unsigned(_mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_LT_OQ))); }
  static V zeroWhere(unsigned bits, V a) {
    // The arguments run from the highest lane down, so lane 0 tests bit 1. With bits = 5, lanes 0
    // and 2 compare equal, get a mask of all ones and are cleared.
    const __m256i lane = _mm256_set_epi64x(8, 4, 2, 1);
    const __m256i chosen = _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_set1_epi64x(bits), lane), lane);
    return _mm256_andnot_pd(_mm256_castsi256_pd(chosen), a);
  }
};

#include "engine/fractal_tile_blend_lanes.inc"

}  // namespace avx2
#pragma GCC pop_options

// GCC's own AVX-512 headers start some results from deliberately undefined
// registers, which its warnings take for uninitialised variables.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC push_options
#pragma GCC target("avx512f,fma")
namespace avx512 {

// The eight-lane counterpart, where comparisons deliver their bit masks directly.
struct Lanes {
  using V = __m512d;
  static constexpr int kWidth = 8;
  static constexpr unsigned kAll = 0xFF;
  static V set(double v) { return _mm512_set1_pd(v); }
  static V load(const double* p) { return _mm512_loadu_pd(p); }
  static V loadInt(const int32_t* p) {
    return _mm512_cvtepi32_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  }
  static void store(double* p, V v) { _mm512_storeu_pd(p, v); }
  static void storeInt(int32_t* p, V v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvttpd_epi32(v));
  }
  static V add(V a, V b) { return _mm512_add_pd(a, b); }
  static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static V div(V a, V b) { return _mm512_div_pd(a, b); }
  static V sqrt(V a) { return _mm512_sqrt_pd(a); }
  // The upper four bits of the immediate are zero, which means no fraction bits are kept: the
  // result is a whole number.
  static V trunc(V a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
  static V min(V a, V b) { return _mm512_min_pd(a, b); }
  static V max(V a, V b) { return _mm512_max_pd(a, b); }
  static V abs(V a) { return _mm512_abs_pd(a); }
  static V productError(V a, V b, V p) { return _mm512_fmsub_pd(a, b, p); }
  static unsigned equalBits(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static unsigned greaterBits(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static unsigned lessBits(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  // The instruction keeps the lanes whose bit is set, hence the complement: bits = 5 becomes 0xFA,
  // which keeps all but lanes 0 and 2.
  static V zeroWhere(unsigned bits, V a) { return _mm512_maskz_mov_pd(__mmask8(~bits), a); }
};

#include "engine/fractal_tile_blend_lanes.inc"

}  // namespace avx512
#pragma GCC pop_options
#pragma GCC diagnostic pop

// Tests both features its target region enables, since the compiler may use either one anywhere in
// that code.
bool avx512Lanes() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma"); }
bool avx2Lanes() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

}  // namespace
#endif

// A null result tells the caller that no vector version applies. The comparison with >= relies on
// the order of KernelForm's values: a form ranked above avx2 that fails the AVX-512 check can
// still get the AVX2 version.
TileBlendFn tileBlendFor(KernelForm form) {
#if defined(__x86_64__)
  if (form == KernelForm::avx512vnni && avx512Lanes()) return avx512::blendTile;
  if (form >= KernelForm::avx2 && avx2Lanes()) return avx2::blendTile;
#else
  (void)form;
#endif
  return nullptr;
}

// Reads n values from x and writes n results, with the same choice of version as tileBlendFor.
void powTwoAndAHalf(KernelForm form, const double* x, double* result, size_t n) {
#if defined(__x86_64__)
  if (form == KernelForm::avx512vnni && avx512Lanes()) return avx512::powTwoAndAHalfRun(x, result, n);
  if (form >= KernelForm::avx2 && avx2Lanes()) return avx2::powTwoAndAHalfRun(x, result, n);
#else
  (void)form;
#endif
  // The fallback takes exactPow, the correctly rounded power, one element at a time; n = 0 writes
  // nothing.
  for (size_t i = 0; i < n; ++i) result[i] = exactPow(x[i], 2.5);
}

}  // namespace lumivex

#include "engine/rows/fractal_tile_blend.h"

#include "engine/exactmath/exact_math.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumivex {

#if defined(__SSE2__)
namespace {

// Two doubles, for the SSE2 form of both modules (it is the 32-bit one's
// best): no fused multiply-add and no rounding instruction, so the product
// error is Dekker's and the truncation a 2^52 trick. Loads and stores are
// unaligned: the 32-bit stack keeps only 4 bytes of alignment.
namespace sse2 {

struct Lanes {
  using V = __m128d;
  static constexpr int kWidth = 2;
  static constexpr unsigned kAll = 0x3;
  static V set(double v) { return _mm_set1_pd(v); }
  static V load(const double* p) { return _mm_loadu_pd(p); }
  static V loadInt(const int32_t* p) {
    return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
  static void store(double* p, V v) { _mm_storeu_pd(p, v); }
  // Only for the clamped cores, 0..32767.
  static void storeInt(int32_t* p, V v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_cvttpd_epi32(v)); }
  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V div(V a, V b) { return _mm_div_pd(a, b); }
  static V sqrt(V a) { return _mm_sqrt_pd(a); }
  static V select(V mask, V yes, V no) { return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no)); }
  // Toward zero for any double, also beyond int32: below 2^52 the
  // magnitude plus 2^52 rounds to a whole number r (exact, as the sum
  // keeps the integer part), one less where r went past it; the sign goes
  // back on afterwards (a negative fraction gives -0, as trunc does). From
  // 2^52 on, and for inf and NaN, the value is its own truncation.
  static V trunc(V a) {
    const V signBit = _mm_set1_pd(-0.0), big = _mm_set1_pd(0x1p52);
    const V magnitude = _mm_andnot_pd(signBit, a);
    V r = _mm_sub_pd(_mm_add_pd(magnitude, big), big);
    r = _mm_sub_pd(r, _mm_and_pd(_mm_cmpgt_pd(r, magnitude), _mm_set1_pd(1.0)));
    r = _mm_or_pd(r, _mm_and_pd(signBit, a));
    return select(_mm_cmplt_pd(magnitude, big), r, a);
  }
  // a < b ? a : b and a > b ? a : b, as the instructions define them.
  static V min(V a, V b) { return _mm_min_pd(a, b); }
  static V max(V a, V b) { return _mm_max_pd(a, b); }
  static V abs(V a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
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
  static unsigned equalBits(V a, V b) { return unsigned(_mm_movemask_pd(_mm_cmpeq_pd(a, b))); }
  static unsigned greaterBits(V a, V b) { return unsigned(_mm_movemask_pd(_mm_cmpgt_pd(a, b))); }
  static unsigned lessBits(V a, V b) { return unsigned(_mm_movemask_pd(_mm_cmplt_pd(a, b))); }
  static V zeroWhere(unsigned bits, V a) {
    const __m128i chosen = _mm_set_epi32(-int(bits >> 1 & 1), -int(bits >> 1 & 1), -int(bits & 1), -int(bits & 1));
    return _mm_andnot_pd(_mm_castsi128_pd(chosen), a);
  }
};

#include "engine/rows/fractal_tile_blend_lanes.inc"

}  // namespace sse2

}  // namespace
#endif

#if defined(__x86_64__)
namespace {

// Each form in a target region of its own, so that nothing compiled for one
// instruction set is ever shared with code that runs without it.
#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace avx2 {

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
  static V max(V a, V b) { return _mm256_max_pd(a, b); }
  static V abs(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
  // a b - p exactly, for p = a b rounded.
  static V productError(V a, V b, V p) { return _mm256_fmsub_pd(a, b, p); }
  static unsigned equalBits(V a, V b) { return unsigned(_mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_EQ_OQ))); }
  static unsigned greaterBits(V a, V b) { return unsigned(_mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_GT_OQ))); }
  static unsigned lessBits(V a, V b) { return unsigned(_mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_LT_OQ))); }
  static V zeroWhere(unsigned bits, V a) {
    const __m256i lane = _mm256_set_epi64x(8, 4, 2, 1);
    const __m256i chosen = _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_set1_epi64x(bits), lane), lane);
    return _mm256_andnot_pd(_mm256_castsi256_pd(chosen), a);
  }
};

#include "engine/rows/fractal_tile_blend_lanes.inc"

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
  static V trunc(V a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
  static V min(V a, V b) { return _mm512_min_pd(a, b); }
  static V max(V a, V b) { return _mm512_max_pd(a, b); }
  static V abs(V a) { return _mm512_abs_pd(a); }
  static V productError(V a, V b, V p) { return _mm512_fmsub_pd(a, b, p); }
  static unsigned equalBits(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static unsigned greaterBits(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static unsigned lessBits(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static V zeroWhere(unsigned bits, V a) { return _mm512_maskz_mov_pd(__mmask8(~bits), a); }
};

#include "engine/rows/fractal_tile_blend_lanes.inc"

}  // namespace avx512
#pragma GCC pop_options
#pragma GCC diagnostic pop

bool avx512Lanes() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma"); }
bool avx2Lanes() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

}  // namespace
#endif

TileBlendFn tileBlendFor(KernelForm form) {
#if defined(__x86_64__)
  if (form == KernelForm::avx512vnni && avx512Lanes()) return avx512::blendTile;
  if (form >= KernelForm::avx2 && avx2Lanes()) return avx2::blendTile;
#endif
#if defined(__SSE2__)
  if (form >= KernelForm::sse2) return sse2::blendTile;
#endif
  (void)form;
  return nullptr;
}

void powTwoAndAHalf(KernelForm form, const double* x, double* result, size_t n) {
#if defined(__x86_64__)
  if (form == KernelForm::avx512vnni && avx512Lanes()) return avx512::powTwoAndAHalfRun(x, result, n);
  if (form >= KernelForm::avx2 && avx2Lanes()) return avx2::powTwoAndAHalfRun(x, result, n);
#endif
#if defined(__SSE2__)
  if (form >= KernelForm::sse2) return sse2::powTwoAndAHalfRun(x, result, n);
#endif
  (void)form;
  for (size_t i = 0; i < n; ++i) result[i] = exactPow(x[i], 2.5);
}

}  // namespace lumivex

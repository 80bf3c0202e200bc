#include "engine/rows/tone_row.h"

#include <limits>
#include <type_traits>

#include "engine/ops/saturate.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumivex {

Rgb toneOfPixel(const ToneCurve& curve, const double* table, const int16_t* px) {
  double y[3], cy[3];
  for (int c = 0; c < 3; ++c) {
    y[c] = toneInput(curve, px[c]);
    cy[c] = (table && px[c] >= 0) ? table[px[c]] : curve.curve(y[c]);
  }
  return curve.mapWithCurves(y, cy);
}

namespace {

template <typename Out>
Out scaled(double v, double scale) {
  return truncSaturated<Out>(v * scale);
}

template <>
double scaled<double>(double v, double) {
  return v;
}

template <typename Out>
void toneRowPortable(const ToneCurve& curve, const double* table, const int16_t* px, int32_t count, double scale,
                     Out* out) {
  for (int32_t i = 0; i < count; ++i, px += 3, out += 3) {
    const Rgb o = toneOfPixel(curve, table, px);
    for (int c = 0; c < 3; ++c) out[c] = scaled<Out>(o.c[c], scale);
  }
}

}  // namespace

#if defined(__SSE2__)
namespace {
namespace sse2 {

// Two doubles, the form of both modules. Unaligned loads and stores: the
// 32-bit stack keeps only 4 bytes of alignment.
struct Lanes {
  using V = __m128d;
  using M = __m128d;
  static constexpr int kWidth = 2;
  static constexpr unsigned kAll = 0x3;
  static V set(double v) { return _mm_set1_pd(v); }
  static V load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, V v) { _mm_storeu_pd(p, v); }
  static V loadInt(const int32_t* p) {
    return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
  // Only for values within int32.
  static void storeInt(int32_t* p, V v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_cvttpd_epi32(v)); }
  static V truncWhole(V v) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(v)); }
  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V div(V a, V b) { return _mm_div_pd(a, b); }
  // a < b ? a : b and a > b ? a : b, as the instructions define them.
  static V min(V a, V b) { return _mm_min_pd(a, b); }
  static V max(V a, V b) { return _mm_max_pd(a, b); }
  static M eq(V a, V b) { return _mm_cmpeq_pd(a, b); }
  static M lt(V a, V b) { return _mm_cmplt_pd(a, b); }
  static M ge(V a, V b) { return _mm_cmpge_pd(a, b); }
  static M orM(M a, M b) { return _mm_or_pd(a, b); }
  static M andM(M a, M b) { return _mm_and_pd(a, b); }
  static V select(M m, V yes, V no) { return _mm_or_pd(_mm_and_pd(m, yes), _mm_andnot_pd(m, no)); }
  static unsigned bits(M m) { return unsigned(_mm_movemask_pd(m)); }
};

#include "engine/rows/tone_row_lanes.inc"

}  // namespace sse2
}  // namespace
#endif

#if defined(__x86_64__)
namespace {

// Each form in a target region of its own, so that nothing compiled for one
// instruction set is ever shared with code that runs without it.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {

struct Lanes {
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
  static void storeInt(int32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_cvttpd_epi32(v)); }
  static V truncWhole(V v) { return _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
  static V add(V a, V b) { return _mm256_add_pd(a, b); }
  static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V div(V a, V b) { return _mm256_div_pd(a, b); }
  static V min(V a, V b) { return _mm256_min_pd(a, b); }
  static V max(V a, V b) { return _mm256_max_pd(a, b); }
  static M eq(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static M lt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static M ge(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static M orM(M a, M b) { return _mm256_or_pd(a, b); }
  static M andM(M a, M b) { return _mm256_and_pd(a, b); }
  static V select(M m, V yes, V no) { return _mm256_blendv_pd(no, yes, m); }
  static unsigned bits(M m) { return unsigned(_mm256_movemask_pd(m)); }
};

#include "engine/rows/tone_row_lanes.inc"

}  // namespace avx2
#pragma GCC pop_options

// GCC's own AVX-512 headers start some results from deliberately undefined
// registers, which its warnings take for uninitialised variables.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC push_options
#pragma GCC target("avx512f")
namespace avx512 {

struct Lanes {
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
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvttpd_epi32(v));
  }
  static V truncWhole(V v) { return _mm512_roundscale_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
  static V add(V a, V b) { return _mm512_add_pd(a, b); }
  static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static V div(V a, V b) { return _mm512_div_pd(a, b); }
  static V min(V a, V b) { return _mm512_min_pd(a, b); }
  static V max(V a, V b) { return _mm512_max_pd(a, b); }
  static M eq(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static M lt(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static M ge(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  static M orM(M a, M b) { return M(a | b); }
  static M andM(M a, M b) { return M(a & b); }
  static V select(M m, V yes, V no) { return _mm512_mask_blend_pd(m, no, yes); }
  static unsigned bits(M m) { return m; }
};

#include "engine/rows/tone_row_lanes.inc"

}  // namespace avx512
#pragma GCC pop_options
#pragma GCC diagnostic pop

}  // namespace
#endif

namespace {

template <typename Out>
void toneRowIn(KernelForm form, const ToneCurve& curve, const double* table, const int16_t* px, int32_t count,
               double scale, Out* out) {
  constexpr double lo = std::is_integral<Out>::value ? double(std::numeric_limits<Out>::min()) : 0;
  constexpr double hi = std::numeric_limits<Out>::max();
#if defined(__x86_64__)
  if (form == KernelForm::avx512vnni && processorRuns(form))
    return avx512::toneRowLanes(curve, table, px, count, scale, lo, hi, out);
  if (form >= KernelForm::avx2 && processorRuns(KernelForm::avx2))
    return avx2::toneRowLanes(curve, table, px, count, scale, lo, hi, out);
#endif
#if defined(__SSE2__)
  if (form >= KernelForm::sse2) return sse2::toneRowLanes(curve, table, px, count, scale, lo, hi, out);
#endif
  (void)lo;
  (void)hi;
  toneRowPortable(curve, table, px, count, scale, out);
}

}  // namespace

void toneRow(KernelForm form, const ToneCurve& curve, const double* table, const int16_t* px, int32_t count,
             double scale, int16_t* out) {
  toneRowIn(form, curve, table, px, count, scale, out);
}

void toneRow(KernelForm form, const ToneCurve& curve, const double* table, const int16_t* px, int32_t count,
             double scale, int32_t* out) {
  toneRowIn(form, curve, table, px, count, scale, out);
}

void toneRowValues(KernelForm form, const ToneCurve& curve, const double* table, const int16_t* px, int32_t count,
                   double* out) {
  toneRowIn(form, curve, table, px, count, 1, out);
}

}  // namespace lumivex

#include "engine/rows/deinterleave_row.h"

#include <algorithm>

#include "engine/simd/form_regions.h"
#include "engine/simd/form_table.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumivex {

namespace {

void deinterleavePlain(const int16_t* in, int32_t first, int32_t pixels, int16_t* const planes[3], int32_t& lo,
                       int32_t& hi) {
  for (int32_t x = first; x < pixels; ++x) {
    for (int c = 0; c < 3; ++c) {
      const int16_t v = in[3 * x + c];
      planes[c][x] = v;
      lo = std::min<int32_t>(lo, v);
      hi = std::max<int32_t>(hi, v);
    }
  }
}

#if defined(__x86_64__)

// Channel c of pixel p is word 3p + c of three vectors of 32 pixels taken
// together: the first permute takes it from the first two, the second (where
// inThird has bit p) from the third.
struct Permutes {
  alignas(64) int16_t firstTwo[3][32];
  alignas(64) int16_t fromThird[3][32];
  __mmask32 inThird[3];
};

const Permutes& permutes() {
  static const Permutes p = [] {
    Permutes q{};
    for (int c = 0; c < 3; ++c)
      for (int px = 0; px < 32; ++px) {
        q.firstTwo[c][px] = static_cast<int16_t>((3 * px + c) & 63);
        q.fromThird[c][px] = static_cast<int16_t>((3 * px + c - 64) & 31);
        if (3 * px + c >= 64) q.inThird[c] |= 1u << px;
      }
    return q;
  }();
  return p;
}

// 32 pixels at a time.
LUMIVEX_BEGIN_AVX512
int32_t deinterleaveAvx512(const int16_t* in, int32_t pixels,
                                                                       int16_t* const planes[3], int32_t& lo,
                                                                       int32_t& hi) {
  const Permutes& perm = permutes();
  __m512i pick[3], third[3];
  for (int c = 0; c < 3; ++c) {
    pick[c] = _mm512_load_si512(perm.firstTwo[c]);
    third[c] = _mm512_load_si512(perm.fromThird[c]);
  }
  __m512i low = _mm512_set1_epi16(static_cast<int16_t>(std::clamp<int32_t>(lo, INT16_MIN, INT16_MAX)));
  __m512i high = _mm512_set1_epi16(static_cast<int16_t>(std::clamp<int32_t>(hi, INT16_MIN, INT16_MAX)));
  int32_t x = 0;
  for (; x + 32 <= pixels; x += 32) {
    const __m512i a = _mm512_loadu_si512(in + 3 * x);
    const __m512i b = _mm512_loadu_si512(in + 3 * x + 32);
    const __m512i d = _mm512_loadu_si512(in + 3 * x + 64);
    low = _mm512_min_epi16(low, _mm512_min_epi16(a, _mm512_min_epi16(b, d)));
    high = _mm512_max_epi16(high, _mm512_max_epi16(a, _mm512_max_epi16(b, d)));
    for (int c = 0; c < 3; ++c) {
      const __m512i ab = _mm512_permutex2var_epi16(a, pick[c], b);
      _mm512_storeu_si512(planes[c] + x, _mm512_mask_permutexvar_epi16(ab, perm.inThird[c], third[c], d));
    }
  }
  alignas(64) int16_t l[32], h[32];
  _mm512_store_si512(l, low);
  _mm512_store_si512(h, high);
  for (int i = 0; i < 32; ++i) {
    lo = std::min<int32_t>(lo, l[i]);
    hi = std::max<int32_t>(hi, h[i]);
  }
  return x;
}
LUMIVEX_END_FORM

#endif

}  // namespace

namespace {

// The vector forms split off a leading run of pixels and say how many; the
// plain loop takes the rest.
using LeadingRunFn = int32_t (*)(const int16_t*, int32_t, int16_t* const[3], int32_t&, int32_t&);

int32_t noLeadingRun(const int16_t*, int32_t, int16_t* const[3], int32_t&, int32_t&) { return 0; }

const FormTable<LeadingRunFn> kDeinterleaveForms("deinterleave rows", noLeadingRun, nullptr, nullptr,
                                                 LUMIVEX_AVX512_FORM(deinterleaveAvx512));

}  // namespace

void deinterleaveRow(KernelForm form, const int16_t* in, int32_t pixels, int16_t* const planes[3], int32_t& lo,
                     int32_t& hi) {
  const int32_t first = kDeinterleaveForms[form](in, pixels, planes, lo, hi);
  deinterleavePlain(in, first, pixels, planes, lo, hi);
}

}  // namespace lumivex

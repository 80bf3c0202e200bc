#include "imageio/codecs/png_row_filter.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumivex {

namespace {

inline int paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

inline uint32_t magnitude(uint8_t v) { return v < 128 ? v : 256u - v; }

// Bytes [from, to) of all five candidates, one byte at a time; a byte before
// the first pixel counts as zero.
void filterBytes(const uint8_t* row, const uint8_t* prev, size_t from, size_t to, size_t bpp, uint8_t* const out[5],
                 uint64_t sums[5]) {
  for (size_t i = from; i < to; ++i) {
    const int x = row[i], b = prev[i];
    const int a = i >= bpp ? row[i - bpp] : 0, c = i >= bpp ? prev[i - bpp] : 0;
    const uint8_t v[5] = {uint8_t(x), uint8_t(x - a), uint8_t(x - b), uint8_t(x - (a + b) / 2),
                          uint8_t(x - paeth(a, b, c))};
    for (int t = 0; t < 5; ++t) {
      out[t][i] = v[t];
      sums[t] += magnitude(v[t]);
    }
  }
}

#if defined(__SSE2__)

// The candidates of 16 bytes whose left neighbours lie within the row.
struct Lanes {
  __m128i sums[5];

  // |v| of each byte read as signed, summed into two 64-bit halves.
  void add(int t, __m128i v) {
    const __m128i m = _mm_min_epu8(v, _mm_sub_epi8(_mm_setzero_si128(), v));
    sums[t] = _mm_add_epi64(sums[t], _mm_sad_epu8(m, _mm_setzero_si128()));
  }
};

__m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// The Paeth predictor of 8 bytes widened to 16 bits.
__m128i paeth16(__m128i a, __m128i b, __m128i c) {
  const __m128i pa = abs16(_mm_sub_epi16(b, c));
  const __m128i pb = abs16(_mm_sub_epi16(a, c));
  const __m128i pc = abs16(_mm_add_epi16(_mm_sub_epi16(a, c), _mm_sub_epi16(b, c)));
  const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  const __m128i notB = _mm_cmpgt_epi16(pb, pc);
  const __m128i bc = _mm_or_si128(_mm_and_si128(notB, c), _mm_andnot_si128(notB, b));
  return _mm_or_si128(_mm_and_si128(notA, bc), _mm_andnot_si128(notA, a));
}

__m128i paeth8(__m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = paeth16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
  const __m128i hi = paeth16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
  return _mm_packus_epi16(lo, hi);
}

// Bytes from `from` on, 16 at a time, while whole; returns where it stopped.
size_t filterLanes(const uint8_t* row, const uint8_t* prev, size_t from, size_t n, size_t bpp, uint8_t* const out[5],
                   uint64_t sums[5]) {
  Lanes lanes;
  for (__m128i& s : lanes.sums) s = _mm_setzero_si128();
  const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  size_t i = from;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = load(row + i), a = load(row + i - bpp), b = load(prev + i), c = load(prev + i - bpp);
    // Floor of the mean: the rounded-up mean less the lost odd bit.
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
    const __m128i v[5] = {x, _mm_sub_epi8(x, a), _mm_sub_epi8(x, b), _mm_sub_epi8(x, mean),
                          _mm_sub_epi8(x, paeth8(a, b, c))};
    for (int t = 0; t < 5; ++t) {
      store(out[t] + i, v[t]);
      lanes.add(t, v[t]);
    }
  }
  for (int t = 0; t < 5; ++t) {
    alignas(16) uint64_t halves[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(halves), lanes.sums[t]);
    sums[t] += halves[0] + halves[1];
  }
  return i;
}

#endif

}  // namespace

void filterRow(const uint8_t* row, const uint8_t* prev, size_t n, size_t bpp, uint8_t* out, uint8_t* scratch) {
  uint8_t* const candidates[5] = {out + 1, scratch, scratch + n, scratch + 2 * n, scratch + 3 * n};
  uint64_t sums[5] = {};
  size_t done = std::min(bpp, n);
  filterBytes(row, prev, 0, done, bpp, candidates, sums);
#if defined(__SSE2__)
  done = filterLanes(row, prev, done, n, bpp, candidates, sums);
#endif
  filterBytes(row, prev, done, n, bpp, candidates, sums);
  const int best = int(std::min_element(sums, sums + 5) - sums);
  out[0] = uint8_t(best);
  if (best > 0) std::copy(candidates[best], candidates[best] + n, out + 1);
}

}  // namespace lumivex

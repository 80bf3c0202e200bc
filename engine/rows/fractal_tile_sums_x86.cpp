// The vector forms of the fractal tile sums: each multiply-add takes two
// steps at once (16-bit sample x 16-bit weight, pairs summed in 32 bits).
// SSE2 is the baseline of both builds; the AVX forms are compiled for their
// own instruction sets and run only where the processor has them.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "engine/rows/fractal_tile_sums.h"
#include "engine/simd/form_regions.h"

namespace lumivex {

namespace {

// Neighbouring rays read neighbouring samples at equal steps, so working on
// several at once keeps most of the cache lines one ray needs in the
// first-level cache from its neighbour, and one weight broadcast serves them
// all. Four rays of three channels fill the AVX-512 registers; AVX2 and SSE2
// take two rays of one channel, SSE2 one ray in the 32-bit build, which has
// only eight vector registers. Two tiles at once take half the rays: the
// second tile's samples continue the first's cache lines. A run of tiles in
// AVX-512 takes one ray of one channel: at large radii its long stretches of
// sample rows save more cache refills than neighbouring rays share (the AVX2
// form, already one channel at a time, measured no gain from longer runs).
constexpr int kRaysAvx512 = 4;
constexpr int kRaysAvx2 = 2;
#if defined(__x86_64__)
constexpr int kRaysSse2 = 2;
#else
constexpr int kRaysSse2 = 1;
#endif
static_assert(16 % kRaysAvx512 == 0 && 16 % kRaysAvx2 == 0 && 16 % kRaysSse2 == 0 && kRaysAvx512 % 2 == 0 &&
                  kRaysAvx2 % 2 == 0,
              "rays come in whole groups, also for two tiles");

// GCC folds a loaded vector into both unpacks that use it and so reads the
// memory twice; the loads, not the arithmetic, limit these loops.
template <typename V>
inline void keepInRegister(V& v) {
  asm("" : "+v"(v));
}

// Sixteen samples from p as 16-bit values, pixels 0-7 in lo and 8-15 in hi.
inline void load16x2(const int16_t* p, __m128i& lo, __m128i& hi) {
  lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
}

inline void load16x2(const uint8_t* p, __m128i& lo, __m128i& hi) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  lo = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
  hi = _mm_unpackhi_epi8(bytes, _mm_setzero_si128());
}

template <typename Sample>
void sumsSse2(const Sample* const planes[3], const TileSteps& st, TileSums& sums) {
  const int32_t pairs = st.steps / 2;
  for (int side = 0; side < 2; ++side) {
    for (int o0 = 0; o0 < kRaySlots; o0 += kRaysSse2) {
      const int32_t* offsets = (side == 0 ? st.forward : st.backward) + o0 * st.steps;
      for (int c = 0; c < 3; ++c) {
        for (int half = 0; half < kTile; half += 16) {
          const Sample* base = planes[c] + half;
          __m128i acc[kRaysSse2][4];
          for (auto& ray : acc)
            for (__m128i& a : ray) a = _mm_setzero_si128();
          for (int32_t p = 0; p < pairs; ++p) {
            const __m128i w = _mm_set1_epi32(st.weightPairs[p]);
            for (int r = 0; r < kRaysSse2; ++r) {
              __m128i x0a, x0b, x1a, x1b;
              load16x2(base + offsets[r * st.steps + 2 * p], x0a, x0b);
              load16x2(base + offsets[r * st.steps + 2 * p + 1], x1a, x1b);
              __m128i* a = acc[r];
              a[0] = _mm_add_epi32(a[0], _mm_madd_epi16(_mm_unpacklo_epi16(x0a, x1a), w));
              a[1] = _mm_add_epi32(a[1], _mm_madd_epi16(_mm_unpackhi_epi16(x0a, x1a), w));
              a[2] = _mm_add_epi32(a[2], _mm_madd_epi16(_mm_unpacklo_epi16(x0b, x1b), w));
              a[3] = _mm_add_epi32(a[3], _mm_madd_epi16(_mm_unpackhi_epi16(x0b, x1b), w));
            }
          }
          for (int r = 0; r < kRaysSse2; ++r) {
            int32_t* out = (side == 0 ? sums.a[o0 + r][c] : sums.b[o0 + r][c]) + half;
            for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), acc[r][i]);
          }
        }
      }
    }
  }
}

// Thirty-two samples from p as 16-bit values, pixels 0-15 in a and 16-31
// in b (the unpacks take them within 128-bit lanes).
LUMIVEX_BEGIN_AVX2
inline void load32x2(const int16_t* p, __m256i& a, __m256i& b) {
  a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
}

inline void load32x2(const uint8_t* p, __m256i& a, __m256i& b) {
  a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
}

// `Tiles` neighbouring tiles: the one at planes[c] + t * kTile into out[t].
template <int Rays, int Tiles, typename Sample>
__attribute__((always_inline)) inline void sumsAvx2(const Sample* const planes[3],
                                                                    const TileSteps& st, TileSums* out) {
  const int32_t pairs = st.steps / 2;
  for (int side = 0; side < 2; ++side) {
    for (int o0 = 0; o0 < kRaySlots; o0 += Rays) {
      const int32_t* offsets = (side == 0 ? st.forward : st.backward) + o0 * st.steps;
      for (int c = 0; c < 3; ++c) {
        const Sample* base = planes[c];
        __m256i acc[Rays][Tiles][4];
        for (auto& ray : acc)
          for (auto& tile : ray)
            for (__m256i& a : tile) a = _mm256_setzero_si256();
        for (int32_t p = 0; p < pairs; ++p) {
          const __m256i w = _mm256_set1_epi32(st.weightPairs[p]);
          for (int r = 0; r < Rays; ++r) {
            const Sample* p0 = base + offsets[r * st.steps + 2 * p];
            const Sample* p1 = base + offsets[r * st.steps + 2 * p + 1];
            for (int t = 0; t < Tiles; ++t) {
              __m256i x0a, x0b, x1a, x1b;
              load32x2(p0 + t * kTile, x0a, x0b);
              load32x2(p1 + t * kTile, x1a, x1b);
              keepInRegister(x0a);
              keepInRegister(x0b);
              keepInRegister(x1a);
              keepInRegister(x1b);
              // Within each 128-bit lane: [0] pixels 0-3 | 8-11, [1] 4-7 | 12-15, [2] and [3] 16 on.
              __m256i* a = acc[r][t];
              a[0] = _mm256_add_epi32(a[0], _mm256_madd_epi16(_mm256_unpacklo_epi16(x0a, x1a), w));
              a[1] = _mm256_add_epi32(a[1], _mm256_madd_epi16(_mm256_unpackhi_epi16(x0a, x1a), w));
              a[2] = _mm256_add_epi32(a[2], _mm256_madd_epi16(_mm256_unpacklo_epi16(x0b, x1b), w));
              a[3] = _mm256_add_epi32(a[3], _mm256_madd_epi16(_mm256_unpackhi_epi16(x0b, x1b), w));
            }
          }
        }
        for (int r = 0; r < Rays; ++r) {
          for (int t = 0; t < Tiles; ++t) {
            const __m256i* a = acc[r][t];
            int32_t* sum = side == 0 ? out[t].a[o0 + r][c] : out[t].b[o0 + r][c];
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum), _mm256_permute2x128_si256(a[0], a[1], 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum + 8), _mm256_permute2x128_si256(a[0], a[1], 0x31));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum + 16), _mm256_permute2x128_si256(a[2], a[3], 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum + 24), _mm256_permute2x128_si256(a[2], a[3], 0x31));
          }
        }
      }
    }
  }
}

}  // namespace

void tileSumsSse2(const int16_t* const planes[3], const TileSteps& st, TileSums& sums) { sumsSse2(planes, st, sums); }

void tileSumsSse2(const uint8_t* const planes[3], const TileSteps& st, TileSums& sums) { sumsSse2(planes, st, sums); }

void tileSumsAvx2(const int16_t* const planes[3], const TileSteps& st,
                                                  TileSums& sums) {
  sumsAvx2<kRaysAvx2, 1>(planes, st, &sums);
}

void tileSumsAvx2(const uint8_t* const planes[3], const TileSteps& st,
                                                  TileSums& sums) {
  sumsAvx2<kRaysAvx2, 1>(planes, st, &sums);
}

void tilePairSumsAvx2(const int16_t* const planes[3], const TileSteps& st,
                                                      TileSums pair[2]) {
  sumsAvx2<kRaysAvx2 / 2, 2>(planes, st, pair);
}

void tilePairSumsAvx2(const uint8_t* const planes[3], const TileSteps& st,
                                                      TileSums pair[2]) {
  sumsAvx2<kRaysAvx2 / 2, 2>(planes, st, pair);
}
LUMIVEX_END_FORM

namespace {

// The multiply-add through asm: with the intrinsic GCC copies every
// accumulator to a new register on each step, and with 24 accumulators
// the copies cost more than the multiply-adds.
LUMIVEX_BEGIN_AVX512
inline __m512i dotAdd(__m512i acc, __m512i pairs, __m512i w) {
  asm("vpdpwssd %2, %1, %0" : "+v"(acc) : "v"(pairs), "v"(w));
  return acc;
}

// `Channels` of the three at a time (1 or 3): one channel of a run of tiles
// reads one long stretch of a sample row per step, in fewer cache lines per
// pixel than three channels of a short run.
// A tile's 32 samples as 16-bit values.
inline __m512i load32(const int16_t* p) { return _mm512_loadu_si512(p); }

inline __m512i load32(const uint8_t* p) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

template <int Rays, int Tiles, int Channels, typename Sample>
__attribute__((always_inline)) inline void sumsAvx512Vnni(
    const Sample* const planes[3], const TileSteps& st, TileSums* out) {
  static_assert(3 % Channels == 0, "channels come in whole groups");
  const int32_t pairs = st.steps / 2;
  // The unpacks work within 128-bit lanes: lo holds pixels 0-3, 8-11, 16-19,
  // 24-27 and hi 4-7, 12-15, 20-23, 28-31; these put them back in order.
  const __m512i firstHalf = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
  const __m512i secondHalf = _mm512_setr_epi32(8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
  for (int c0 = 0; c0 < 3; c0 += Channels) {
    for (int side = 0; side < 2; ++side) {
      for (int o0 = 0; o0 < kRaySlots; o0 += Rays) {
        const int32_t* offsets = (side == 0 ? st.forward : st.backward) + o0 * st.steps;
        __m512i lo[Rays][Channels][Tiles], hi[Rays][Channels][Tiles];
        for (int r = 0; r < Rays; ++r)
          for (int c = 0; c < Channels; ++c)
            for (int t = 0; t < Tiles; ++t) lo[r][c][t] = hi[r][c][t] = _mm512_setzero_si512();
        for (int32_t p = 0; p < pairs; ++p) {
          const __m512i w = _mm512_set1_epi32(st.weightPairs[p]);
          for (int r = 0; r < Rays; ++r) {
            const int32_t off0 = offsets[r * st.steps + 2 * p], off1 = offsets[r * st.steps + 2 * p + 1];
            for (int c = 0; c < Channels; ++c) {
              for (int t = 0; t < Tiles; ++t) {
                __m512i x0 = load32(planes[c0 + c] + off0 + t * kTile);
                __m512i x1 = load32(planes[c0 + c] + off1 + t * kTile);
                keepInRegister(x0);
                keepInRegister(x1);
                lo[r][c][t] = dotAdd(lo[r][c][t], _mm512_unpacklo_epi16(x0, x1), w);
                hi[r][c][t] = dotAdd(hi[r][c][t], _mm512_unpackhi_epi16(x0, x1), w);
              }
            }
          }
        }
        for (int r = 0; r < Rays; ++r) {
          for (int c = 0; c < Channels; ++c) {
            for (int t = 0; t < Tiles; ++t) {
              int32_t* sum = side == 0 ? out[t].a[o0 + r][c0 + c] : out[t].b[o0 + r][c0 + c];
              _mm512_storeu_si512(sum, _mm512_permutex2var_epi32(lo[r][c][t], firstHalf, hi[r][c][t]));
              _mm512_storeu_si512(sum + 16, _mm512_permutex2var_epi32(lo[r][c][t], secondHalf, hi[r][c][t]));
            }
          }
        }
      }
    }
  }
}

}  // namespace

void tileSumsAvx512Vnni(const int16_t* const planes[3],
                                                                                const TileSteps& st,
                                                                                TileSums& sums) {
  sumsAvx512Vnni<kRaysAvx512, 1, 3>(planes, st, &sums);
}

void tileSumsAvx512Vnni(const uint8_t* const planes[3],
                                                                                const TileSteps& st,
                                                                                TileSums& sums) {
  sumsAvx512Vnni<kRaysAvx512, 1, 3>(planes, st, &sums);
}

void tilePairSumsAvx512Vnni(const int16_t* const planes[3],
                                                                                    const TileSteps& st,
                                                                                    TileSums pair[2]) {
  sumsAvx512Vnni<kRaysAvx512 / 2, 2, 3>(planes, st, pair);
}

void tilePairSumsAvx512Vnni(const uint8_t* const planes[3],
                                                                                    const TileSteps& st,
                                                                                    TileSums pair[2]) {
  sumsAvx512Vnni<kRaysAvx512 / 2, 2, 3>(planes, st, pair);
}

void tileRunSumsAvx512Vnni(const int16_t* const planes[3],
                                                                                   const TileSteps& st,
                                                                                   TileSums run[kTileRun]) {
  sumsAvx512Vnni<1, kTileRun, 1>(planes, st, run);
}

void tileRunSumsAvx512Vnni(const uint8_t* const planes[3],
                                                                                   const TileSteps& st,
                                                                                   TileSums run[kTileRun]) {
  sumsAvx512Vnni<1, kTileRun, 1>(planes, st, run);
}
LUMIVEX_END_FORM

}  // namespace lumivex
#endif

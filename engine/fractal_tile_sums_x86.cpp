// The vector forms of the fractal tile sums: each multiply-add takes two
// steps at once (16-bit sample x 16-bit weight, pairs summed in 32 bits).
// SSE2 is the baseline of both builds; the AVX forms are compiled for their
// own instruction sets and run only where the processor has them.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "engine/fractal_tile_sums.h"

namespace lumivex {

void tileSumsSse2(const int16_t* const planes[3], const TileSteps& st, TileSums& sums) {
  // Steps are consumed two at a time, so st.steps has to be even: with 5 steps, pairs would be 2
  // and the last step would be lost. A caller with an odd count pads with a step of weight 0,
  // whose offset must still point at readable samples because it is loaded all the same.
  const int32_t pairs = st.steps / 2;
  for (int o = 0; o < 16; ++o) {
    for (int side = 0; side < 2; ++side) {
      const int32_t* offsets = (side == 0 ? st.forward : st.backward) + o * st.steps;
      for (int c = 0; c < 3; ++c) {
        int32_t* out = side == 0 ? sums.a[o][c] : sums.b[o][c];
        // Four accumulators of four 32-bit lanes cover 16 pixels, so the step list is walked once
        // for each 16-pixel half of the tile.
        for (int half = 0; half < kTile; half += 16) {
          const int16_t* base = planes[c] + half;
          __m128i acc0 = _mm_setzero_si128(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
          for (int32_t p = 0; p < pairs; ++p) {
            // A weight pair holds the even step's weight in its low 16 bits and the odd step's in
            // its high 16 bits. Weights 3 and 5 give 5 * 65536 + 3 = 327683, repeated in each
            // lane.
            const __m128i w = _mm_set1_epi32(st.weightPairs[p]);
            const int16_t* p0 = base + offsets[2 * p];
            const int16_t* p1 = base + offsets[2 * p + 1];
            const __m128i x0a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0));
            const __m128i x0b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + 8));
            const __m128i x1a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1));
            const __m128i x1b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + 8));
            // Interleaving puts the two steps' samples of one pixel side by side, in the same
            // order as the weights. With samples 100 and 200 and weights 3 and 5, the multiply-add
            // yields 300 + 1000 = 1300 in that pixel's lane. Swapping x0a and x1a would pair the
            // samples with the wrong weights.
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(x0a, x1a), w));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(x0a, x1a), w));
            acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(x0b, x1b), w));
            acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(x0b, x1b), w));
          }
          // The low and high unpacks of a 128-bit register give pixels 0-3 and 4-7, so the
          // accumulators are already in pixel order and need no shuffle.
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + half), acc0);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + half + 4), acc1);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + half + 8), acc2);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + half + 12), acc3);
        }
      }
    }
  }
}

__attribute__((target("avx2"))) void tileSumsAvx2(const int16_t* const planes[3], const TileSteps& st,
                                                  TileSums& sums) {
  const int32_t pairs = st.steps / 2;
  for (int o = 0; o < 16; ++o) {
    for (int side = 0; side < 2; ++side) {
      const int32_t* offsets = (side == 0 ? st.forward : st.backward) + o * st.steps;
      for (int c = 0; c < 3; ++c) {
        const int16_t* base = planes[c];
        __m256i acc0 = _mm256_setzero_si256(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
        for (int32_t p = 0; p < pairs; ++p) {
          const __m256i w = _mm256_set1_epi32(st.weightPairs[p]);
          const int16_t* p0 = base + offsets[2 * p];
          const int16_t* p1 = base + offsets[2 * p + 1];
          // Offsets can start at any sample, hence the unaligned loads. Both loads of a step
          // together read 32 samples, however many of those pixels the caller keeps, so the planes
          // must be readable that far past each offset.
          const __m256i x0a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p0));
          const __m256i x0b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p0 + 16));
          const __m256i x1a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1));
          const __m256i x1b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1 + 16));
          // Within each 128-bit lane: acc0 pixels 0-3 | 8-11, acc1 4-7 | 12-15, acc2 and acc3 16 on.
          acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(x0a, x1a), w));
          acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(x0a, x1a), w));
          acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(x0b, x1b), w));
          acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi16(x0b, x1b), w));
        }
        int32_t* out = side == 0 ? sums.a[o][c] : sums.b[o][c];
        // Selector 0x20 joins the low lanes of both accumulators, pixels 0-3 and 4-7; 0x31 below
        // joins the high lanes, 8-11 and 12-15. Storing acc0 and acc1 directly would leave pixels
        // 8-11 in the places of 4-7.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(acc0, acc1, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_permute2x128_si256(acc0, acc1, 0x31));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), _mm256_permute2x128_si256(acc2, acc3, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 24), _mm256_permute2x128_si256(acc2, acc3, 0x31));
      }
    }
  }
}

__attribute__((target("avx512f,avx512bw,avx512vnni"))) void tileSumsAvx512Vnni(const int16_t* const planes[3],
                                                                                const TileSteps& st,
                                                                                TileSums& sums) {
  const int32_t pairs = st.steps / 2;
  // The unpacks work within 128-bit lanes: lo holds pixels 0-3, 8-11, 16-19,
  // 24-27 and hi 4-7, 12-15, 20-23, 28-31; these put them back in order.
  const __m512i firstHalf = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
  // Indices 0-15 pick from the first operand, lo, and 16-31 from the second, hi. Index 8 is the
  // first element of lo's third lane, pixel 16, and index 24 its counterpart in hi, pixel 20.
  const __m512i secondHalf = _mm512_setr_epi32(8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
  for (int o = 0; o < 16; ++o) {
    for (int side = 0; side < 2; ++side) {
      const int32_t* offsets = (side == 0 ? st.forward : st.backward) + o * st.steps;
      __m512i lo[3], hi[3];
      for (int c = 0; c < 3; ++c) lo[c] = hi[c] = _mm512_setzero_si512();
      // All three channels advance in one pass over the steps, so each weight pair and its two
      // offsets are fetched once per side. The six accumulators therefore live outside this loop
      // and are stored after it.
      for (int32_t p = 0; p < pairs; ++p) {
        const __m512i w = _mm512_set1_epi32(st.weightPairs[p]);
        const int32_t off0 = offsets[2 * p], off1 = offsets[2 * p + 1];
        for (int c = 0; c < 3; ++c) {
          const __m512i x0 = _mm512_loadu_si512(planes[c] + off0);
          const __m512i x1 = _mm512_loadu_si512(planes[c] + off1);
          // Multiplies, sums the pair and adds to the accumulator in one instruction. This variant
          // wraps on overflow rather than saturating, like the separate multiply-add and addition
          // of the narrower forms.
          lo[c] = _mm512_dpwssd_epi32(lo[c], _mm512_unpacklo_epi16(x0, x1), w);
          hi[c] = _mm512_dpwssd_epi32(hi[c], _mm512_unpackhi_epi16(x0, x1), w);
        }
      }
      for (int c = 0; c < 3; ++c) {
        int32_t* out = side == 0 ? sums.a[o][c] : sums.b[o][c];
        _mm512_storeu_si512(out, _mm512_permutex2var_epi32(lo[c], firstHalf, hi[c]));
        _mm512_storeu_si512(out + 16, _mm512_permutex2var_epi32(lo[c], secondHalf, hi[c]));
      }
    }
  }
}

}  // namespace lumivex
#endif

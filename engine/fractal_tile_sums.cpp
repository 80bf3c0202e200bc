/*
 * Adds up weighted 16-bit samples along 16 forward and 16 backward rays for kTile neighbouring
 * pixels at once, and picks the routine for a given kernel form. The portable loop handles one
 * tile. Where a form has no wider routine, the two templates build pairs from single tiles and
 * runs from pairs, so the three selectors return a working function for each form they handle.
 */
#include "engine/fractal_tile_sums.h"

namespace lumivex {

void tileSumsPortable(const int16_t* const planes[3], const TileSteps& st, TileSums& sums) {
  for (int o = 0; o < 16; ++o) {
    for (int side = 0; side < 2; ++side) {
      const int32_t* offsets = (side == 0 ? st.forward : st.backward) + o * st.steps;
      for (int c = 0; c < 3; ++c) {
        // Products and partial sums have to fit 32 bits. With non-negative weights totalling at
        // most 65535, the largest is 65535 * 32767 = 2147385345, just below INT32_MAX.
        int32_t acc[kTile] = {};
        for (int32_t s = 0; s < st.steps; ++s) {
          const int32_t w = st.weights[s];
          const int16_t* p = planes[c] + offsets[s];
          for (int j = 0; j < kTile; ++j) acc[j] += w * p[j];
        }
        int32_t* out = side == 0 ? sums.a[o][c] : sums.b[o][c];
        for (int j = 0; j < kTile; ++j) out[j] = acc[j];
      }
    }
  }
}

namespace {

template <TileSumsFn sumTile>
void tilesOneByOne(const int16_t* const planes[3], const TileSteps& st, TileSums pair[2]) {
  sumTile(planes, st, pair[0]);
  const int16_t* next[3] = {planes[0] + kTile, planes[1] + kTile, planes[2] + kTile};
  sumTile(next, st, pair[1]);
}

template <TilePairSumsFn sumPair>
void pairsOneByOne(const int16_t* const planes[3], const TileSteps& st, TileSums run[kTileRun]) {
  static_assert(kTileRun % 2 == 0, "a run is whole pairs");
  for (int32_t t = 0; t < kTileRun; t += 2) {
    // Offsets are relative to the plane pointers, so moving the pointers lets the same step tables
    // serve each pair: t = 2 starts 2 * kTile samples further on.
    const int16_t* next[3] = {planes[0] + t * kTile, planes[1] + t * kTile, planes[2] + t * kTile};
    sumPair(next, st, run + t);
  }
}

}  // namespace

TileSumsFn tileSumsFor(KernelForm form) {
#if defined(__x86_64__) || defined(__i386__)
  switch (form) {
    case KernelForm::sse2:
      return tileSumsSse2;
    case KernelForm::avx2:
      return tileSumsAvx2;
    case KernelForm::avx512vnni:
      return tileSumsAvx512Vnni;
    case KernelForm::portable:
      break;
  }
#else
  (void)form;
#endif
  // Reached by the portable form, and by whatever form is asked for on other processors.
  return tileSumsPortable;
}

TilePairSumsFn tilePairSumsFor(KernelForm form) {
#if defined(__x86_64__) || defined(__i386__)
  switch (form) {
    case KernelForm::sse2:
      return tilesOneByOne<tileSumsSse2>;
    case KernelForm::avx2:
      return tilePairSumsAvx2;
    case KernelForm::avx512vnni:
      return tilePairSumsAvx512Vnni;
    case KernelForm::portable:
      break;
  }
#else
  (void)form;
#endif
  return tilesOneByOne<tileSumsPortable>;
}

TileRunSumsFn tileRunSumsFor(KernelForm form) {
#if defined(__x86_64__) || defined(__i386__)
  switch (form) {
    case KernelForm::sse2:
      // Nested adapters: a run becomes pairs, and each pair two single SSE2 tiles.
      return pairsOneByOne<tilesOneByOne<tileSumsSse2>>;
    case KernelForm::avx2:
      return pairsOneByOne<tilePairSumsAvx2>;
    case KernelForm::avx512vnni:
      return tileRunSumsAvx512Vnni;
    case KernelForm::portable:
      break;
  }
#else
  (void)form;
#endif
  return pairsOneByOne<tilesOneByOne<tileSumsPortable>>;
}

}  // namespace lumivex

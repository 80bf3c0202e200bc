#include "engine/rows/fractal_tile_sums.h"

namespace lumivex {

namespace {

template <typename Sample>
void portableSums(const Sample* const planes[3], const TileSteps& st, TileSums& sums) {
  for (int o = 0; o < kRaySlots; ++o) {
    for (int side = 0; side < 2; ++side) {
      const int32_t* offsets = (side == 0 ? st.forward : st.backward) + o * st.steps;
      for (int c = 0; c < 3; ++c) {
        int32_t acc[kTile] = {};
        for (int32_t s = 0; s < st.steps; ++s) {
          const int32_t w = st.weights[s];
          const Sample* p = planes[c] + offsets[s];
          for (int j = 0; j < kTile; ++j) acc[j] += w * p[j];
        }
        int32_t* out = side == 0 ? sums.a[o][c] : sums.b[o][c];
        for (int j = 0; j < kTile; ++j) out[j] = acc[j];
      }
    }
  }
}

}  // namespace

void tileSumsPortable(const int16_t* const planes[3], const TileSteps& st, TileSums& sums) {
  portableSums(planes, st, sums);
}

void tileSumsPortable(const uint8_t* const planes[3], const TileSteps& st, TileSums& sums) {
  portableSums(planes, st, sums);
}

namespace {

template <typename Sample, TileSumsFn<Sample> sumTile>
void tilesOneByOne(const Sample* const planes[3], const TileSteps& st, TileSums pair[2]) {
  sumTile(planes, st, pair[0]);
  const Sample* next[3] = {planes[0] + kTile, planes[1] + kTile, planes[2] + kTile};
  sumTile(next, st, pair[1]);
}

template <typename Sample, TilePairSumsFn<Sample> sumPair>
void pairsOneByOne(const Sample* const planes[3], const TileSteps& st, TileSums run[kTileRun]) {
  static_assert(kTileRun % 2 == 0, "a run is whole pairs");
  for (int32_t t = 0; t < kTileRun; t += 2) {
    const Sample* next[3] = {planes[0] + t * kTile, planes[1] + t * kTile, planes[2] + t * kTile};
    sumPair(next, st, run + t);
  }
}

}  // namespace

template <typename Sample>
TileSumsFn<Sample> tileSumsFor(KernelForm form) {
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
  return tileSumsPortable;
}

template <typename Sample>
TilePairSumsFn<Sample> tilePairSumsFor(KernelForm form) {
#if defined(__x86_64__) || defined(__i386__)
  switch (form) {
    case KernelForm::sse2:
      return tilesOneByOne<Sample, tileSumsSse2>;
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
  return tilesOneByOne<Sample, tileSumsPortable>;
}

template <typename Sample>
TileRunSumsFn<Sample> tileRunSumsFor(KernelForm form) {
#if defined(__x86_64__) || defined(__i386__)
  switch (form) {
    case KernelForm::sse2:
      return pairsOneByOne<Sample, tilesOneByOne<Sample, tileSumsSse2>>;
    case KernelForm::avx2:
      return pairsOneByOne<Sample, tilePairSumsAvx2>;
    case KernelForm::avx512vnni:
      return tileRunSumsAvx512Vnni;
    case KernelForm::portable:
      break;
  }
#else
  (void)form;
#endif
  return pairsOneByOne<Sample, tilesOneByOne<Sample, tileSumsPortable>>;
}

template TileSumsFn<int16_t> tileSumsFor<int16_t>(KernelForm);
template TileSumsFn<uint8_t> tileSumsFor<uint8_t>(KernelForm);
template TilePairSumsFn<int16_t> tilePairSumsFor<int16_t>(KernelForm);
template TilePairSumsFn<uint8_t> tilePairSumsFor<uint8_t>(KernelForm);
template TileRunSumsFn<int16_t> tileRunSumsFor<int16_t>(KernelForm);
template TileRunSumsFn<uint8_t> tileRunSumsFor<uint8_t>(KernelForm);

}  // namespace lumivex

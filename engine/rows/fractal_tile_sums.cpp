/*
 * Computes weighted sums of samples along each direction for a tile with plain loops, and holds
 * the tables that map a KernelForm to the function for one tile, a pair or a run. The public
 * lookups go through sumsForms, which selects the table set for the sample type. Adapters build
 * the wider calls out of narrower ones, so a run may become three pairs and each pair two tiles,
 * all with the same TileSteps. Every form must fill the same TileSums layout, because callers can
 * receive any of them.
 */
#include "engine/rows/fractal_tile_sums.h"

#include "engine/simd/form_table.h"

namespace lumivex {

namespace {

template <typename Sample>
void portableSums(const Sample* const planes[3], const TileSteps& st, TileSums& sums) {
  for (int o = 0; o < kRaySlots; ++o) {
    for (int side = 0; side < 2; ++side) {
      // Offsets are stored slot after slot, st.steps entries each: with 10 steps, slot 3 starts at
      // entry 30.
      const int32_t* offsets = (side == 0 ? st.forward : st.backward) + o * st.steps;
      for (int c = 0; c < 3; ++c) {
        // Sums start from zero here and overwrite the output at the end, so the caller need not
        // clear sums.
        int32_t acc[kTile] = {};
        for (int32_t s = 0; s < st.steps; ++s) {
          const int32_t w = st.weights[s];
          // An offset is relative to the tile's first pixel, and kTile samples are read from there
          // without a bounds check, so the planes need enough padding for the farthest step.
          const Sample* p = planes[c] + offsets[s];
          // With weights 3 and 2 and samples 10 and 20, a pixel gathers 3 * 10 + 2 * 20 = 70.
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
  // Moving only the plane pointers is enough, since the offsets are relative to them.
  const Sample* next[3] = {planes[0] + kTile, planes[1] + kTile, planes[2] + kTile};
  sumTile(next, st, pair[1]);
}

template <typename Sample, TilePairSumsFn<Sample> sumPair>
void pairsOneByOne(const Sample* const planes[3], const TileSteps& st, TileSums run[kTileRun]) {
  static_assert(kTileRun % 2 == 0, "a run is whole pairs");
  // t counts tiles, not pixels: it takes 0, 2 and 4, so the pairs start at samples 0, 64 and 128
  // and fill run[0] to run[5].
  for (int32_t t = 0; t < kTileRun; t += 2) {
    const Sample* next[3] = {planes[0] + t * kTile, planes[1] + t * kTile, planes[2] + t * kTile};
    sumPair(next, st, run + t);
  }
}

// The forms without a loop of their own for two tiles take them one by one,
// and those without one for a run take it pair by pair: each table names
// what runs.
template <typename Sample>
struct SumsForms {
  FormTable<TileSumsFn<Sample>> tile;
  FormTable<TilePairSumsFn<Sample>> pair;
  FormTable<TileRunSumsFn<Sample>> run;
  // The tileSums names are overloaded for both sample types; the function pointer type of each
  // table or template argument picks the right one.
  SumsForms(const char* tileName, const char* pairName, const char* runName)
      : tile(tileName, tileSumsPortable, LUMIVEX_SSE2_FORM(tileSumsSse2), LUMIVEX_AVX2_FORM(tileSumsAvx2),
             LUMIVEX_AVX512_FORM(tileSumsAvx512Vnni)),
        pair(pairName, tilesOneByOne<Sample, tileSumsPortable>,
             LUMIVEX_SSE2_FORM((tilesOneByOne<Sample, tileSumsSse2>)), LUMIVEX_AVX2_FORM(tilePairSumsAvx2),
             LUMIVEX_AVX512_FORM(tilePairSumsAvx512Vnni)),
        run(runName, pairsOneByOne<Sample, tilesOneByOne<Sample, tileSumsPortable>>,
            LUMIVEX_SSE2_FORM((pairsOneByOne<Sample, tilesOneByOne<Sample, tileSumsSse2>>)),
            LUMIVEX_AVX2_FORM((pairsOneByOne<Sample, tilePairSumsAvx2>)), LUMIVEX_AVX512_FORM(tileRunSumsAvx512Vnni)) {}
};

const SumsForms<int16_t> kSums16("tile sums, 16-bit", "tile pair sums, 16-bit", "tile run sums, 16-bit");
const SumsForms<uint8_t> kSums8("tile sums, 8-bit", "tile pair sums, 8-bit", "tile run sums, 8-bit");

// Only the two specialisations have a body, so a new sample type needs its own table set and
// specialisation.
template <typename Sample>
const SumsForms<Sample>& sumsForms();
template <>
const SumsForms<int16_t>& sumsForms<int16_t>() {
  return kSums16;
}
template <>
const SumsForms<uint8_t>& sumsForms<uint8_t>() {
  return kSums8;
}

}  // namespace

template <typename Sample>
TileSumsFn<Sample> tileSumsFor(KernelForm form) {
  return sumsForms<Sample>().tile[form];
}

template <typename Sample>
TilePairSumsFn<Sample> tilePairSumsFor(KernelForm form) {
  return sumsForms<Sample>().pair[form];
}

template <typename Sample>
TileRunSumsFn<Sample> tileRunSumsFor(KernelForm form) {
  return sumsForms<Sample>().run[form];
}

// The header only declares these templates, so the instantiations other files link against must be
// listed here.
template TileSumsFn<int16_t> tileSumsFor<int16_t>(KernelForm);
template TileSumsFn<uint8_t> tileSumsFor<uint8_t>(KernelForm);
template TilePairSumsFn<int16_t> tilePairSumsFor<int16_t>(KernelForm);
template TilePairSumsFn<uint8_t> tilePairSumsFor<uint8_t>(KernelForm);
template TileRunSumsFn<int16_t> tileRunSumsFor<int16_t>(KernelForm);
template TileRunSumsFn<uint8_t> tileRunSumsFor<uint8_t>(KernelForm);

}  // namespace lumivex

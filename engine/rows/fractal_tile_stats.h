#pragma once
// The statistics of the fractal kernels over the 16 directions, for every
// pixel of a tile at once, in 32-bit lanes: extremes, their first positions,
// totals and the most symmetric slot. Exact where no sum of the 16 slots can
// leave int32 (see tileStatsExact); the forms differ only in vector width.
#include <cstdint>

#include "engine/rows/fractal_tile_sums.h"

namespace lumivex {

struct TileStats {
  // [channel][pixel of the tile]
  int32_t minA[3][kTile], maxA[3][kTile], minB[3][kTile], maxB[3][kTile], minS[3][kTile], maxS[3][kTile];
  int32_t total[3][kTile], lowSum[3][kTile], highSum[3][kTile];
  int32_t argminA[3][kTile], argmaxA[3][kTile], argmaxB[3][kTile], argminS[3][kTile], argmaxS[3][kTile];
  int32_t argsym[3][kTile];
};

// True when 32 sums of |sample| <= maxAbs weighted by totalWeight stay in int32.
inline bool tileStatsExact(int32_t maxAbs, int32_t totalWeight) {
  return int64_t{32} * maxAbs * totalWeight <= INT32_MAX;
}

using TileStatsFn = void (*)(const TileSums& sums, TileStats& stats);
// Without `slots` the slots of the extremes (argminA .. argsym), which only
// some textures read, may be left as they were.
TileStatsFn tileStatsFor(KernelForm form, bool slots);

}  // namespace lumivex

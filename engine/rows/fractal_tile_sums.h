#pragma once
// The directional sums of the fractal kernels for a tile of neighbouring
// pixels of one row, in 32-bit integers. Integer sums are the same in any
// order, so every form (plain loop, SSE2, AVX2, AVX-512 VNNI) gives the same
// values; the vector forms multiply and add two steps at a time.
//
// Exact when the kernel's total weight is at most 65535 and every step
// weight fits in 16 bits: then no partial sum of 16-bit samples leaves int32.
#include <cstdint>

#include "engine/ops/ray_kernel.h"  // kRaySlots
#include "engine/simd/kernel_dispatch.h"

namespace lumivex {

constexpr int32_t kTile = 32;

struct TileSums {
  // [slot][channel][pixel of the tile]: forward (A) and backward (B) sums.
  int32_t a[kRaySlots][3][kTile];
  int32_t b[kRaySlots][3][kTile];
};

struct TileSteps {
  const int32_t* forward;   // 16 x steps offsets from the tile's first pixel
  const int32_t* backward;
  const int32_t* weightPairs;  // steps / 2 entries: w[2p] in the low half, w[2p + 1] in the high half
  const int16_t* weights;      // steps entries
  int32_t steps;               // even
};

// Sample: the padded planes' element, int16_t or uint8_t. The sums multiply
// 16-bit values either way; bytes halve the memory that the far steps pull in.
template <typename Sample>
using TileSumsFn = void (*)(const Sample* const planes[3], const TileSteps& steps, TileSums& sums);
// Two neighbouring tiles in one pass over the rays: pixels 0..kTile - 1 in
// pair[0], kTile..2 kTile - 1 in pair[1]. At large radii a tile's samples do
// not stay in the first-level cache, and one unaligned run of 2 kTile samples
// spans three cache lines where two runs of kTile span four.
template <typename Sample>
using TilePairSumsFn = void (*)(const Sample* const planes[3], const TileSteps& steps, TileSums pair[2]);
// kTileRun neighbouring tiles in one pass over the rays, run[t] from pixel
// t kTile on. At large radii the samples come from hundreds of rows and
// stay in no cache for long; a long run reads each sample line for more
// pixels, one channel at a time.
constexpr int32_t kTileRun = 6;
template <typename Sample>
using TileRunSumsFn = void (*)(const Sample* const planes[3], const TileSteps& steps, TileSums run[kTileRun]);

void tileSumsPortable(const int16_t* const planes[3], const TileSteps& steps, TileSums& sums);
void tileSumsPortable(const uint8_t* const planes[3], const TileSteps& steps, TileSums& sums);
#if defined(__x86_64__) || defined(__i386__)
void tileSumsSse2(const int16_t* const planes[3], const TileSteps& steps, TileSums& sums);
void tileSumsSse2(const uint8_t* const planes[3], const TileSteps& steps, TileSums& sums);
void tileSumsAvx2(const int16_t* const planes[3], const TileSteps& steps, TileSums& sums);
void tileSumsAvx2(const uint8_t* const planes[3], const TileSteps& steps, TileSums& sums);
void tileSumsAvx512Vnni(const int16_t* const planes[3], const TileSteps& steps, TileSums& sums);
void tileSumsAvx512Vnni(const uint8_t* const planes[3], const TileSteps& steps, TileSums& sums);
void tilePairSumsAvx2(const int16_t* const planes[3], const TileSteps& steps, TileSums pair[2]);
void tilePairSumsAvx2(const uint8_t* const planes[3], const TileSteps& steps, TileSums pair[2]);
void tilePairSumsAvx512Vnni(const int16_t* const planes[3], const TileSteps& steps, TileSums pair[2]);
void tilePairSumsAvx512Vnni(const uint8_t* const planes[3], const TileSteps& steps, TileSums pair[2]);
void tileRunSumsAvx512Vnni(const int16_t* const planes[3], const TileSteps& steps, TileSums run[kTileRun]);
void tileRunSumsAvx512Vnni(const uint8_t* const planes[3], const TileSteps& steps, TileSums run[kTileRun]);
#endif

template <typename Sample>
TileSumsFn<Sample> tileSumsFor(KernelForm form);
// The forms without a loop of their own for two tiles take them one by one,
// and those without one for a run take it pair by pair.
template <typename Sample>
TilePairSumsFn<Sample> tilePairSumsFor(KernelForm form);
template <typename Sample>
TileRunSumsFn<Sample> tileRunSumsFor(KernelForm form);

}  // namespace lumivex

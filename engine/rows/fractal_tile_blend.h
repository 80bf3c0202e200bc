#pragma once
// The lines' blend of the fractal kernels for every pixel of a tile at once,
// in double lanes: the quotients by the total weight, the bright and dark
// weights (two powers x^2.5) and the blended core of each channel.
//
// The per-pixel code computes the quotients in 64-bit integers; here they
// are whole doubles, which is exact: every operand stays below 2^53 when the
// statistics are exact in 32 bits (tileStatsExact), and for integers n, d
// with d != 0 and |n| < 2^53 the correctly rounded n / d truncates to the
// integer quotient (n / d lies at least 1/|d| from the next integer in the
// direction of truncation, the rounding moves it by at most half an ulp of
// n / d, which is below 2^-53 |n / d| < 1/|d|). Everything in doubles runs
// the per-pixel code's operations in its order, without contraction, so the
// lanes hold its values bit for bit.
#include <cstddef>
#include <cstdint>

#include "engine/rows/fractal_tile_stats.h"

namespace lumivex {

struct TileBlendSettings {
  double keep;         // 100 - mix
  double side;         // 2 mix
  double totalWeight;  // never 0
  double smoothness;   // the blend's weight of the mean
  bool noBright, noDark;
};

struct TileBlend {
  // Whole numbers: the quotients of the per-pixel code; the last four are
  // the terms only the textures use.
  double hi[3][kTile], lo[3][kTile], mean[3][kTile];
  double side[3][kTile], bmin[3][kTile], avgHigh[3][kTile], avgLow[3][kTile];
  int32_t core[3][kTile];
};

// Fills `blend` for all kTile pixels: the cores, and the quotients only
// when `keepTerms`.
using TileBlendFn = void (*)(const TileBlendSettings& settings, const TileStats& stats, bool keepTerms,
                             TileBlend& blend);
// The vector form for `form`, or nullptr where the per-pixel code runs
// (the portable form, builds without SSE2). The AVX forms fall back to the
// SSE2 lanes on processors without fused multiply-add.
TileBlendFn tileBlendFor(KernelForm form);

// exactPow(x[i], 2.5) for n values, through the lanes of `form` (its fast
// path in vectors, the lanes it cannot decide through exactPow); the plain
// exactPow where `form` has no lanes. The same bits in every form.
void powTwoAndAHalf(KernelForm form, const double* x, double* result, size_t n);

}  // namespace lumivex

#pragma once
// Pixel operation of the fractal kernels: directional sums along 16 rays,
// their extremes pulling the mean towards bright or dark lines, and an
// optional texture blended into the result.
#include <cstdint>

#include "engine/ops/ray_kernel.h"
#include "engine/rows/fractal_tile_stats.h"
#include "engine/rows/padded_input.h"
#include "engine/simd/kernel_dispatch.h"

namespace lumivex {

// Reads 8-bit-scale triplets from `input` (rows of k.width pixels) and writes
// the 15-bit-scale result of pixel (row, column) to `output`. Returns 0 and
// writes nothing when the kernel is clean, else 1. Reads only the kernel, so
// several threads may run it for different pixels at once.
int fractalPixel(const RayKernel& k, int32_t row, int32_t column, const int16_t* input,
                 int16_t* output);

// fractalPixel for every pixel of one row, reading the samples from `in`
// (a padded copy of the input, margin at least R): same bytes, same return.
// `output` is the whole output buffer (rows of in.width() pixels).
int fractalRow(const RayKernel& k, const PaddedInput& in, int32_t row, int16_t* output);

// The same result computed the plain way (clamped addressing everywhere, no
// fast paths): the reference that the fast form is checked against.
int fractalPixelReference(const RayKernel& k, int32_t row, int32_t column,
                          const int16_t* input, int16_t* output);

// The step after the statistics for pixels 0..count - 1 of a tile, as the
// row form takes it in `form` (the textures also read `sums`); writes count
// triplets to `out`. Every form gives the same bytes for any statistics.
void fractalFinishTile(const RayKernel& k, KernelForm form, const TileStats& stats, const TileSums& sums,
                       int32_t count, int16_t* out);

}  // namespace lumivex

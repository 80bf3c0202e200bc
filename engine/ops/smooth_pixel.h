#pragma once
// Pixel operation of the width kernels: an edge-preserving average along eight
// rays through the pixel, each walked outward on an energy budget.
#include <cstdint>

#include "engine/ops/ray_kernel.h"
#include "engine/rows/padded_input.h"

namespace lumivex {

// Reads 8-bit-scale triplets from `input` (rows of k.width pixels) and writes
// the 15-bit-scale result of pixel (row, column) to `output`. Returns 0 and
// writes nothing when the kernel is clean, else 1. Reads only the kernel, so
// several threads may run it for different pixels at once.
int smoothPixel(const RayKernel& k, int32_t row, int32_t column, const int16_t* input,
                int16_t* output);

// smoothPixel for every pixel of one row, reading the samples from `in` (a
// padded copy of the input, margin at least R): same bytes, same return.
// `output` is the whole output buffer (rows of in.width() pixels).
int smoothRow(const RayKernel& k, const PaddedInput& in, int32_t row, int16_t* output);
// The same with the row's results in `outRow` (in.width() triplets), which
// may be the row of the padded copy's source: each pixel's centre is read
// before its result is written.
int smoothRowInto(const RayKernel& k, const PaddedInput& in, int32_t row, int16_t* outRow);

// The same result computed the plain way (clamped addressing everywhere, no
// fast paths): the reference that the fast form is checked against.
int smoothPixelReference(const RayKernel& k, int32_t row, int32_t column,
                         const int16_t* input, int16_t* output);

}  // namespace lumivex

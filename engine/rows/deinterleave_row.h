#pragma once
// Interleaved triplets of a working buffer into three planes, as the padded
// copy lays them out, with the smallest and largest sample seen.
#include <cstdint>

#include "engine/simd/kernel_dispatch.h"

namespace lumivex {

// planes[c][x] = in[3 x + c] for x < pixels; lo and hi are lowered and raised
// to take in every sample copied.
void deinterleaveRow(KernelForm form, const int16_t* in, int32_t pixels, int16_t* const planes[3], int32_t& lo,
                     int32_t& hi);

}  // namespace lumivex

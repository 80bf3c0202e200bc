#pragma once
// The sharpening after each width kernel: a 15-bit sample pushed away from
// its smoothed value by gain / 20 of their difference, limited to 15 bits
// and taken to 8-bit scale.
#include <cstdint>

#include "engine/ops/saturate.h"
#include "engine/simd/kernel_dispatch.h"

namespace lumivex {

inline int16_t sharpen(int32_t s, int32_t smoothed, int32_t gain) {
  const int64_t x = s + ((static_cast<int64_t>(s) - smoothed) * gain) / 20;
  return static_cast<int16_t>(limitTo<int64_t>(x, 0, kSampleMax) / kByteStep);
}

// out[k] = sharpen(s[k], smoothed[k], gain) for k < n; every form gives
// the same values.
void sharpenRun(KernelForm form, const int32_t* s, const int16_t* smoothed, int32_t n, int32_t gain, int16_t* out);

// Pass 1's row: the samples are the source's at 15-bit scale, of the pixel
// at column sx[i] (i when `identity`) of `source`, `planes` samples per
// pixel, two bytes each when `read16`; width pixels.
void sharpenSourceRow(KernelForm form, const uint8_t* source, const int64_t* sx, bool identity, int32_t planes,
                      bool read16, const int16_t* smoothed, int32_t width, int32_t gain, int16_t* out);
// Pass 3's row: the samples are the kernel's 8-bit input times 128; width
// pixels. `out` may be `input`: each stretch is read before it is written.
void sharpenOwnRow(KernelForm form, const int16_t* input, const int16_t* smoothed, int32_t width, int32_t gain,
                   int16_t* out);

}  // namespace lumivex

#pragma once
// One source pixel at 15-bit scale: 8-bit samples times 128, 16-bit ones
// (little-endian) limited to 32767; alpha 32767 when there is none.
#include <algorithm>
#include <cstdint>

#include "engine/ops/sample_scale.h"

namespace lumivex {

template <bool k16>
inline void readPixel(const uint8_t* row, int64_t sx, int32_t planes, int32_t s[4]) {
  if (k16) {
    const uint8_t* px = row + planes * sx * 2;
    for (int c = 0; c < 3; ++c) s[c] = std::min(px[2 * c] | (px[2 * c + 1] << 8), kSampleMax);
    s[3] = planes > 3 ? std::min(px[6] | (px[7] << 8), kSampleMax) : kSampleMax;
  } else {
    const uint8_t* px = row + planes * sx;
    for (int c = 0; c < 3; ++c) s[c] = px[c] * kByteStep;
    s[3] = planes > 3 ? px[3] * kByteStep : kSampleMax;
  }
}

}  // namespace lumivex

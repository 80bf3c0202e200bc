#pragma once
// The integer HSV conversions of hsv_int.h for a block of pixels at once, in
// the vector lanes of a kernel form: the same values as rgbToHsvInt and
// hsvToRgbInt for every input in the ranges below.
#include <cstdint>

#include "engine/simd/kernel_dispatch.h"

namespace lumivex {

constexpr int32_t kHsvBlock = 32;

// x / 32767 for 0 <= x <= 32767^2. With x = 32767 q + r, 0 <= r < 32767,
// and y = x + 1 = 2^15 q + (r + 1 - q): where r + 1 >= q, y >> 15 = q and
// y + q = 2^15 q + r + 1 with r + 1 < 2^15; else (q > r + 1, q <= 32767)
// y >> 15 = q - 1 and y + q - 1 = 2^15 q + r. Both shift down to q.
inline int32_t div32767(int32_t x) {
  const int32_t y = x + 1;
  return (y + (y >> 15)) >> 15;
}

// Planes of kHsvBlock values: red, green, blue or hue, saturation, value.
struct HsvPlanes {
  int32_t c[3][kHsvBlock];
};

// rgbToHsvInt for every pixel; each channel must be 0..32767 (the range of
// the fractal kernels' cores).
void rgbToHsvBlock(KernelForm form, const HsvPlanes& rgb, HsvPlanes& hsv);
// hsvToRgbInt for every pixel; hues must lie in -196608..393215 (one turn
// either side of the circle: every hue rgbToHsvInt gives), saturation and
// value may be any int32.
void hsvToRgbBlock(KernelForm form, const HsvPlanes& hsv, HsvPlanes& rgb);

// The textures' last step on the same blocks: for every pixel i and channel
// c, (amount[i] colour + (100 - amount[i]) core) / 100 as int64 division
// gives it, limited to 0..32767. Amounts must lie in -2^21..2^21, colours
// and cores in 0..32767.
void blendBlock(KernelForm form, const int32_t* amount, const HsvPlanes& colour, const HsvPlanes& core,
                HsvPlanes& out);

}  // namespace lumivex

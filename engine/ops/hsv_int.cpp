/*
 * Converts between RGB and hue, saturation and value with truncating integer divisions, so a round
 * trip can land slightly low. Hue spans six sectors of 32768: the forward direction places it by
 * the largest channel, and the inverse picks its channel order from the sector.
 */
#include "engine/ops/hsv_int.h"

#include <algorithm>

#include "engine/ops/kernel_math.h"

namespace lumivex {

namespace {
constexpr int32_t kHueCircle = 196608;  // 0x30000
}

// Intermediates in 64 bits: equal to int32 arithmetic for 15-bit inputs and
// defined for any others.
void rgbToHsvInt(int32_t r, int32_t g, int32_t b, int32_t& h, int32_t& s, int32_t& v) {
  const int64_t V = std::max({r, g, b});
  const int64_t m = std::min({r, g, b});
  v = static_cast<int32_t>(V);
  // Black and grey leave here because the divisions below are by V and d, which would be zero.
  if (V == 0 || V == m) {
    h = 0;
    s = 0;
    return;
  }
  const int64_t d = V - m;
  s = saturateToInt32(d * 32767 / V);
  const int64_t rr = (V - r) * 32767 / d;
  const int64_t gg = (V - g) * 32767 / d;
  const int64_t bb = (V - b) * 32767 / d;
  int64_t hue;
  if (r == V) {
    // Negative when blue exceeds green: (100, 0, 50) gives 16383 - 32767 = -16384, which
    // hsvToRgbInt turns into 180224 by adding a full circle.
    hue = bb - gg;
  } else if (g == V) {
    hue = rr - bb + 65536;
  } else {
    hue = gg - rr + 131072;
  }
  h = static_cast<int32_t>(hue);
}

void hsvToRgbInt(int32_t h, int32_t s, int32_t v, int32_t& r, int32_t& g, int32_t& b) {
  int64_t H = h;
  if (H < 0) H += kHueCircle;
  if (H >= kHueCircle) H -= kHueCircle;
  // Hues more than one turn away (never produced by rgbToHsvInt) wrap fully.
  if (H < 0 || H >= kHueCircle) H = ((H % kHueCircle) + kHueCircle) % kHueCircle;
  const int64_t S = clampInt64(s, 0, 32767);
  const int64_t V = clampInt64(v, 0, 32767);
  const int64_t sector = H / 32768;
  const int64_t f = H - sector * 32768;
  // p is the lowest channel; as f grows through the sector, q falls and t rises.
  const int32_t p = static_cast<int32_t>(((32767 - S) * V) / 32767);
  const int32_t q = static_cast<int32_t>(((32767 - (f * S) / 32767) * V) / 32767);
  const int32_t t = static_cast<int32_t>(((32767 - ((32767 - f) * S) / 32767) * V) / 32767);
  const int32_t val = static_cast<int32_t>(V);
  switch (sector) {
    case 0: r = val, g = t, b = p; break;
    case 1: r = q, g = val, b = p; break;
    case 2: r = p, g = val, b = t; break;
    case 3: r = p, g = q, b = val; break;
    case 4: r = t, g = p, b = val; break;
    default: r = val, g = p, b = q; break;
  }
}

}  // namespace lumivex

#pragma once
// Integer HSV at 15-bit scale: value and saturation 0..32767, hue 0..196607
// with 65536 per third of the colour circle.
#include <cstdint>

namespace lumivex {

void rgbToHsvInt(int32_t r, int32_t g, int32_t b, int32_t& h, int32_t& s, int32_t& v);
void hsvToRgbInt(int32_t h, int32_t s, int32_t v, int32_t& r, int32_t& g, int32_t& b);

}  // namespace lumivex

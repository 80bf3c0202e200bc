/*
 * Both conversions ignore their three inputs and set each output to zero.
 */
#include "engine/hsv_int.h"

namespace lumivex {

void rgbToHsvInt(int32_t, int32_t, int32_t, int32_t& h, int32_t& s, int32_t& v) { h = s = v = 0; }
void hsvToRgbInt(int32_t, int32_t, int32_t, int32_t& r, int32_t& g, int32_t& b) { r = g = b = 0; }

}  // namespace lumivex

#include "engine/smooth_pixel.h"

namespace lumivex {

int smoothPixelReference(const RayKernel& k, int32_t, int32_t, const int16_t*, int16_t*) {
  return k.dirty ? 1 : 0;
}

int smoothPixel(const RayKernel& k, int32_t row, int32_t column, const int16_t* input,
                int16_t* output) {
  return smoothPixelReference(k, row, column, input, output);
}

}  // namespace lumivex

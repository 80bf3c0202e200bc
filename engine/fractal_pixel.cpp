#include "engine/fractal_pixel.h"

namespace lumivex {

int fractalPixelReference(const RayKernel& k, int32_t, int32_t, const int16_t*, int16_t*) {
  return k.dirty ? 1 : 0;
}

int fractalPixel(const RayKernel& k, int32_t row, int32_t column, const int16_t* input,
                int16_t* output) {
  return fractalPixelReference(k, row, column, input, output);
}

}  // namespace lumivex

/*
 * Maps setting fields to radii, tolerances and gains; doubles that become integers go through
 * truncToInt32, so extreme values saturate.
 */
#include "engine/ops/kernel_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/exactmath/exact_math.h"
#include "engine/ops/saturate.h"

namespace lumivex {

int32_t widthRadius(int32_t lineWidth) {
  const int32_t draft = std::max(firstKnob(lineWidth), 30);
  return ((draft - 7) * 150) / 100;
}

int32_t widthShape(int32_t lineWidth) {
  const int32_t lo = std::max(firstKnob(lineWidth), 30);
  const double ratio = static_cast<double>(secondKnob(lineWidth)) / lo;
  // Knobs 30 and 15 give ratio 0.5, v 0.25 and a tolerance of 10 + 125 = 135.
  const double v = ratio * ratio;
  // 10 - trunc(...) cannot overflow: the truncated term is at most ~1.5e5.
  return 10 - truncToInt32(lo * v * (-500) / lo);
}

int32_t fractalRadius(int32_t fractalRadiusSetting) { return fractalRadiusSetting / 3 + 2; }

int32_t scaleRadius(int32_t radius, double t) { return truncToInt32(static_cast<double>(radius) * t); }

double fractalBase(int32_t scaled, int32_t unscaled) {
  // The negative sign selects the linear branch of buildStepEnds: 20 over 4 gives -3, so steps end
  // at 3, 6, 9. unscaled must not be zero.
  return -static_cast<double>(std::max(1, scaled / unscaled - 2));
}

double twist(int32_t diffusion) {
  const int32_t d = diffusion - 50;
  const double sign = d > 0 ? 1.0 : (d < 0 ? -1.0 : 0.0);
  // The sign is kept apart because a negative number has no real power 1.5; a diffusion of 50
  // gives no twist.
  return sign * exactPow(std::abs(d) / 50.0, 1.5) * 50;
}

double textureAmount(int32_t noise) { return exactPow(noise / 100.0, 1.5) * 100; }

int32_t sharpenGain(int32_t sharpness, int32_t shape, int32_t lineWidth) {
  const int32_t draft = firstKnob(lineWidth);  // no lower limit here
  return truncToInt32(100 * exactPow(sharpness / 100.0, 1.5) * (8 / (shape / 20.0 + 1) + 1) *
                      (2 / (draft / 20.0 + 1) + 1));
}

}  // namespace lumivex

#include "dialog/random_settings.h"

#include <algorithm>

namespace lumivex {

int32_t randomDraw(int32_t r, int32_t low, int32_t high, int32_t limit, int32_t substitute) {
  const double f = std::min(r / 32767.0, 1.0);
  const int32_t v = low + static_cast<int32_t>((high - low) * f + 0.4999);
  return v > limit ? substitute : v;
}

namespace {

int32_t noiseModeFor(int32_t d) {
  static const int32_t kThresholds[] = {80, 60, 50, 40, 30, 20, 10};
  for (int i = 0; i < 7; ++i)
    if (d > kThresholds[i]) return 7 - i;
  return 0;
}

}  // namespace

DialogSettings randomSettings(RandomSource next) {
  auto draw = [next](int32_t low, int32_t high, int32_t limit = kNoLimit, int32_t substitute = 0) {
    return randomDraw(next(), low, high, limit, substitute);
  };
  DialogSettings s = {};
  s.linesMode[0] = draw(0, 100) / 34;
  s.linesMode[1] = draw(0, 100) / 34;
  s.sharpness[0] = draw(10, 90);
  s.sharpness[1] = draw(10, 90);
  for (int c = 0; c < 2; ++c) {
    s.lineWidth[c] = draw(60, 100);
    s.lineWidthFine[c] = draw(0, s.lineWidth[c] - 12);
  }
  s.radius[0] = draw(15, 75);
  s.radius[1] = draw(15, 75);
  s.diffusion[0] = draw(0, 200, 100, 50);
  s.diffusion[1] = draw(0, 200, 100, 50);
  s.scarify[0] = draw(0, 150, 50, 0);
  s.scarify[1] = draw(0, 150, 50, 0);
  for (int c = 0; c < 2; ++c) {
    // Black and white lines need a deeper curve.
    s.depth[c] = draw(12, 70) + (s.linesMode[c] == 1 ? 30 : 0);
    s.depthSecond[c] = draw(0, std::min(s.depth[c], 30) - 12);
  }
  const double n = draw(0, 1000) / 1000.0;
  s.noise = static_cast<int32_t>(n * n * 50);
  s.noiseMode = noiseModeFor(draw(0, 100));
  // The textured modes show nothing without much noise.
  if (s.noiseMode >= 5) s.noise = draw(70, 100);
  s.mix = draw(70, 100);
  s.blur = draw(0, 150, 100, 20);
  s.colorize = -1;
  return s;
}

DialogSettings resetSettings() {
  DialogSettings s = {};
  for (int c = 0; c < 2; ++c) {
    s.linesMode[c] = 0;
    s.sharpness[c] = 30;
    s.lineWidth[c] = 82;
    s.lineWidthFine[c] = 50;
    s.radius[c] = 30;
    s.diffusion[c] = 50;
    s.scarify[c] = 0;
    s.depth[c] = 12;
    s.depthSecond[c] = 0;
  }
  s.noise = 0;
  s.noiseMode = 0;
  s.mix = 100;
  s.colorize = 50;
  s.blur = 20;
  return s;
}

}  // namespace lumivex

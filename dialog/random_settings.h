#pragma once
// The random settings generator and the reset values of the filter dialog,
// as plain values for the widgets. Portable: the draws come from a function
// that returns what the C library's rand() would (0..32767).
#include <cstdint>

namespace lumivex {

constexpr int32_t kNoLimit = 0xFFFFFF;

// low + round((high - low) * r / 32767), or substitute above limit.
int32_t randomDraw(int32_t r, int32_t low, int32_t high, int32_t limit = kNoLimit, int32_t substitute = 0);

// Both columns: [0] left (first cycle), [1] right (second cycle).
struct DialogSettings {
  int32_t linesMode[2];
  int32_t sharpness[2];
  int32_t lineWidth[2];  // draft knob
  int32_t lineWidthFine[2];
  int32_t radius[2];
  int32_t diffusion[2];
  int32_t scarify[2];
  int32_t depth[2];  // first knob
  int32_t depthSecond[2];
  int32_t noise;
  int32_t noiseMode;
  int32_t mix;
  int32_t blur;
  int32_t colorize;  // not drawn by the generator: -1 keeps the widget's value
};

using RandomSource = int (*)();

// The draws in the generator's fixed order.
DialogSettings randomSettings(RandomSource next);

// What Reset puts into the widgets.
DialogSettings resetSettings();

}  // namespace lumivex

#pragma once
// The tone curve over a row segment of a 15-bit buffer (three channels per
// pixel), with the curve of each level taken from a table where there is one.
// The vector forms run ToneCurve::mapWithCurves's operations in its order in
// double lanes, without contraction, its branches as blends: every form
// gives the portable form's values bit for bit.
#include <cstdint>

#include "engine/ops/sample_scale.h"
#include "engine/ops/tone_curve.h"
#include "engine/simd/kernel_dispatch.h"

namespace lumivex {

// The curve's input for a 15-bit level (inverted where the mode inverts).
inline double toneInput(const ToneCurve& curve, int32_t level) {
  const double x = level / double{kSampleMax};
  return curve.inverted() ? 1 - x : x;
}

// The tone of one pixel: `table` (null for none) holds the curve of the
// levels 0..32767; other levels go through the curve itself.
Rgb toneOfPixel(const ToneCurve& curve, const double* table, const int16_t* px);

// out[3 i + c] = the tone of px[3 i ..] channel c times `scale`, truncated
// towards zero into the output type (saturated at its range, NaN as 0), for
// i < count. The eight-bit form is pass 2's (scale 255), the level form
// pass 5's (scale 32767). `out` may be `px`: each stretch of pixels is read
// before it is written.
void toneRow(KernelForm form, const ToneCurve& curve, const double* table, const int16_t* px, int32_t count,
             double scale, int16_t* out);
void toneRow(KernelForm form, const ToneCurve& curve, const double* table, const int16_t* px, int32_t count,
             double scale, int32_t* out);
// The tone values themselves, unscaled (for checking the forms).
void toneRowValues(KernelForm form, const ToneCurve& curve, const double* table, const int16_t* px, int32_t count,
                   double* out);

}  // namespace lumivex

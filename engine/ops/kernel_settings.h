#pragma once
// How the settings become kernel parameters: radii, cost-table tolerance,
// twist, texture amount and the sharpening gain. Pure functions of field values.
#include <cstdint>

namespace lumivex {

// The two 9-bit knobs of a line width or depth field.
inline int32_t firstKnob(int32_t field) { return field & 0x1FF; }
inline int32_t secondKnob(int32_t field) { return (field >> 9) & 0x1FF; }

// Radius of a width kernel from a line width field (draft knob, at least 30).
int32_t widthRadius(int32_t lineWidth);
// Cost-table tolerance of a width kernel from a line width field.
int32_t widthShape(int32_t lineWidth);
int32_t fractalRadius(int32_t fractalRadiusSetting);
// Radius scaled to the target: trunc(radius x t).
int32_t scaleRadius(int32_t radius, double t);
// Step spacing of a fractal kernel: linear, widening with the scaling.
double fractalBase(int32_t scaled, int32_t unscaled);
double twist(int32_t diffusion);
double textureAmount(int32_t noise);
// Gain of the sharpening after a width kernel pass.
int32_t sharpenGain(int32_t sharpness, int32_t shape, int32_t lineWidth);

}  // namespace lumivex

#pragma once
// The tone curve that follows each fractal cycle, and the double-precision
// HSV conversions it is built on. Hue is measured in sixths of the circle.
#include <cstdint>

namespace lumivex {

struct Rgb {
  double c[3];
};

struct Hsv {
  double h, s, v;
};

Hsv rgbToHsv(double r, double g, double b);
Rgb hsvToRgb(double h, double s, double v);

// Everything of the curve that depends only on the settings, computed once
// per render: line creation mode, the depth field (two 9-bit knobs) and colorize.
struct ToneCurve {
  int32_t mode = 0;
  double col = 0;  // colorize / 100
  // black and white lines
  double e = 0, k = 0;
  // white-only and black-only lines
  double m = 0, q = 0;

  ToneCurve(int32_t mode, int32_t depth, int32_t colorize);

  bool inverted() const { return mode != 1 && mode != 0; }
  // The curve itself, for a channel value or a brightness y (already inverted
  // where the mode inverts).
  double curve(double y) const;
  // The whole mapping of one pixel, given its (possibly inverted) channel
  // values y and their curve values cy. Lets callers take cy from a table.
  Rgb mapWithCurves(const double y[3], const double cy[3]) const;
  // x_c nominally 0..1.
  Rgb apply(double x0, double x1, double x2) const;
};

Rgb toneCurve(double x0, double x1, double x2, int32_t mode, int32_t depth, int32_t colorize);

}  // namespace lumivex

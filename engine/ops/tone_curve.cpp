/*
 * Bends a pixel's brightness along a power curve while keeping its hue, then blends that with the
 * channels curved one by one. ToneCurve unpacks the settings once; apply inverts the channels
 * where the mode asks, takes their curve values and passes both to mapWithCurves, which goes
 * through HSV and back and undoes the inversion. A built ToneCurve is only read, so one object can
 * serve many pixels.
 */
#include "engine/ops/tone_curve.h"

#include <algorithm>

#include "engine/exactmath/exact_math.h"

namespace lumivex {

Hsv rgbToHsv(double r, double g, double b) {
  const double max = std::max(r, std::max(g, b));
  const double min = std::min(r, std::min(g, b));
  if (max == 0) return {0, 0, 0};
  if (max - min == 0) return {0, 0, max};
  const double d = max - min;
  const double s = d / max;
  const double rc = (max - r) / d;
  const double gc = (max - g) / d;
  const double bc = (max - b) / d;
  double h;
  if (r == max) {
    // Gives -1..1, so it can be negative: for (1, 0, 0.5), bc is 0.5 and gc is 1, h is -0.5, and
    // hsvToRgb wraps it to 5.5.
    h = bc - gc;
  } else if (g == max) {
    h = 2 + rc - bc;
  } else {
    h = 4 + gc - rc;
  }
  return {h, s, max};
}

Rgb hsvToRgb(double h, double s, double v) {
  if (h < 0) h += 6;
  if (h >= 6) h -= 6;
  s = std::min(std::max(s, 0.0), 1.0);
  v = std::min(std::max(v, 0.0), 1.0);
  // Only a hue far outside the circle (never produced by rgbToHsv) or NaN
  // misses 0..6 here; it is read as hue 0 rather than off the table.
  if (!(h >= 0 && h < 6)) h = 0;
  const int i = static_cast<int>(h);
  const double f = h - i;
  const double p = v * (1 - s);
  const double q = v * (1 - s * f);
  const double t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {{v, t, p}};
    case 1: return {{q, v, p}};
    case 2: return {{p, v, t}};
    case 3: return {{p, q, v}};
    case 4: return {{t, p, v}};
    default: return {{v, p, q}};
  }
}

ToneCurve::ToneCurve(int32_t lineMode, int32_t depth, int32_t colorize)
    : mode(lineMode), col(colorize / 100.0) {
  // The low field is neutral at 12, where e and m are both 0; at 100, e is 3 and m is 3.52.
  const int32_t a = depth & 0x1FF;
  const int32_t b = (depth >> 9) & 0x1FF;
  const double d = (a - 12) / 88.0;
  e = 3 * (d * d * d);
  k = 6 * std::min(b / 88.0, 0.6);
  m = (a - 12) / 25.0;
  q = b / 100.0 * 4;
}

// In mode 1 both exponents are 1 at y = 0.5, so the two halves meet without a jump.
double ToneCurve::curve(double y) const {
  if (mode == 1) {
    // Highlights lifted by the first knob, shadows pressed by the second.
    return y > 0.5 ? exactPow(y, 1 - (y - 0.5) * e) : exactPow(y, 1 - (y - 0.5) * k);
  }
  // With m = 1 and q = 1, a y of 0.5 is raised to 1.5 and gives about 0.354.
  return exactPow(y, exactPow(y, q) * m + 1);
}

Rgb ToneCurve::mapWithCurves(const double y[3], const double cy[3]) const {
  const Hsv hsv = rgbToHsv(y[0], y[1], y[2]);
  // The brightness is the largest channel, so its curve value is already known.
  double cv;
  // Exact comparison works because rgbToHsv hands back the largest channel unrounded.
  if (hsv.v == y[0]) {
    cv = cy[0];
  } else if (hsv.v == y[1]) {
    cv = cy[1];
  } else if (hsv.v == y[2]) {
    cv = cy[2];
  } else {
    cv = curve(hsv.v);
  }
  Rgb out;
  if (mode == 1) {
    // Colorize 50 keeps the saturation; 0 halves it.
    const Rgb x = hsvToRgb(hsv.h, hsv.s * (col + 0.5), cv);
    for (int c = 0; c < 3; ++c) out.c[c] = x.c[c] * (1 - col) + col * cy[c];
    return out;
  }
  const Rgb x = hsvToRgb(hsv.h, hsv.s, cv);
  for (int c = 0; c < 3; ++c) out.c[c] = cy[c] * col + x.c[c] * (1 - col);
  if (inverted()) {
    for (double& v : out.c) v = 1 - v;
  }
  return out;
}

Rgb ToneCurve::apply(double x0, double x1, double x2) const {
  double y[3] = {x0, x1, x2};
  if (inverted()) {
    for (double& v : y) v = 1 - v;
  }
  const double cy[3] = {curve(y[0]), curve(y[1]), curve(y[2])};
  return mapWithCurves(y, cy);
}

Rgb toneCurve(double x0, double x1, double x2, int32_t mode, int32_t depth, int32_t colorize) {
  return ToneCurve(mode, depth, colorize).apply(x0, x1, x2);
}

}  // namespace lumivex

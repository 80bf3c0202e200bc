/*
 * Tests the tone curve and its HSV conversions against values worked out by hand and against
 * relations between the modes. The curve takes two knobs packed by depth, a mode (0 white only, 1
 * black and white, 2 black only) and a colorize percentage. Most comparisons allow a small
 * rounding error; exact equality is asked where two routes must end in the same doubles.
 */
#include "engine/ops/tone_curve.h"

#include <cmath>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

constexpr double kEps = 1e-9;

// The first knob has nine bits and must stay within 0..511 to keep clear of the second: depth(37,
// 25) is 37 + 25 * 512 = 12837.
int32_t depth(int32_t first, int32_t second) { return first | (second << 9); }

TEST(ToneCurveHsv, KnownColoursConvertBothWays) {
  struct Case {
    double r, g, b, h, s, v;
  } cases[] = {
      {1, 0, 0, 0, 1, 1},      {0, 1, 0, 2, 1, 1},   {0, 0, 1, 4, 1, 1},
      {1, 1, 0, 1, 1, 1},      {0.5, 0.5, 0.5, 0, 0, 0.5},
      {0, 0, 0, 0, 0, 0},      {1, 0, 0.5, 5.5, 1, 1},  // magenta-red: hue below 0 before wrapping
      {0.2, 0.4, 0.8, 4 - 1.0 / 3, 0.75, 0.8},
  };
  for (const Case& c : cases) {
    const Hsv hsv = rgbToHsv(c.r, c.g, c.b);
    // Hue counts sixths of the circle and may come back below 0: for 1, 0, 0.5 it is -0.5,
    // compared as 5.5. The conversion back below gets the unwrapped hue, so hsvToRgb has to accept
    // it.
    const double h = hsv.h < 0 ? hsv.h + 6 : hsv.h;
    EXPECT_NEAR(h, c.h, kEps) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(hsv.s, c.s, kEps);
    EXPECT_NEAR(hsv.v, c.v, kEps);
    const Rgb back = hsvToRgb(hsv.h, hsv.s, hsv.v);
    EXPECT_NEAR(back.c[0], c.r, kEps);
    EXPECT_NEAR(back.c[1], c.g, kEps);
    EXPECT_NEAR(back.c[2], c.b, kEps);
  }
}

TEST(ToneCurveHsv, HueWrapsAndSaturationAndValueAreLimited) {
  const Rgb wrapped = hsvToRgb(-0.5, 0.6, 0.7);
  const Rgb direct = hsvToRgb(5.5, 0.6, 0.7);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(wrapped.c[c], direct.c[c]);
  const Rgb limited = hsvToRgb(1.5, 2.0, 3.0);
  const Rgb inRange = hsvToRgb(1.5, 1.0, 1.0);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(limited.c[c], inRange.c[c]);
  // A hue far outside the circle still picks a sector.
  const Rgb far = hsvToRgb(40, 0.5, 0.5);
  for (double v : far.c) EXPECT_TRUE(v >= 0 && v <= 0.5);
}

TEST(ToneCurve, GreyFollowsTheCurveOfEachMode) {
  struct Case {
    double x;
    int32_t mode, a, b;
    double expected;
  } cases[] = {
      // white only, M = 1, q = 1: y^(y + 1)
      {0.5, 0, 37, 25, std::pow(0.5, 1.5)},
      {0.8, 0, 37, 25, std::pow(0.8, 1.8)},
      // black only works on the inverted value
      {0.2, 2, 37, 25, 1 - std::pow(0.8, 1.8)},
      // black and white: a = 100 lifts highlights (e = 3), b = 88 presses shadows (k = 3.6)
      {0.75, 1, 100, 88, std::pow(0.75, 0.25)},
      {0.25, 1, 100, 88, std::pow(0.25, 1.9)},
      // b above 52.8 is limited to k = 3.6 as well
      {0.25, 1, 100, 300, std::pow(0.25, 1.9)},
  };
  for (const Case& c : cases) {
    // A grey has no saturation and its channels all equal its brightness, so mapping by channel or
    // by brightness gives the same result and colorize must not matter.
    for (int32_t colorize : {0, 50, 100}) {
      const Rgb out = toneCurve(c.x, c.x, c.x, c.mode, depth(c.a, c.b), colorize);
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(out.c[ch], c.expected, 1e-12) << "x " << c.x << " mode " << c.mode << " colorize " << colorize;
    }
  }
}

TEST(ToneCurve, FirstKnobAt12IsNearlyTheIdentity) {
  const double x[3] = {0.2, 0.55, 0.9};
  for (int32_t mode : {0, 2}) {
    for (int32_t b : {0, 50, 100}) {
      for (int32_t colorize : {0, 40, 100}) {
        const Rgb out = toneCurve(x[0], x[1], x[2], mode, depth(12, b), colorize);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(out.c[c], x[c], 1e-12);
      }
    }
  }
  // Black and white: colorize 50 keeps the colour, colorize 0 halves its saturation.
  const Rgb same = toneCurve(x[0], x[1], x[2], 1, depth(12, 0), 50);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(same.c[c], x[c], 1e-12);
  // The value stays at 0.9, while halving the saturation of 0.7 / 0.9 lifts the smallest channel
  // from 0.2 to 0.55. The hue of 3.5 lies far from the wrap, so it can be compared directly.
  const Rgb halved = toneCurve(x[0], x[1], x[2], 1, depth(12, 0), 0);
  const Hsv in = rgbToHsv(x[0], x[1], x[2]);
  const Hsv out = rgbToHsv(halved.c[0], halved.c[1], halved.c[2]);
  EXPECT_NEAR(out.v, in.v, 1e-12);
  EXPECT_NEAR(out.s, in.s / 2, 1e-12);
  EXPECT_NEAR(out.h, in.h, 1e-12);
}

TEST(ToneCurve, ColorizeBlendsBrightnessMappingWithPerChannelMapping) {
  // White only, M = 1, q = 1.
  const double x[3] = {0.2, 0.5, 0.8};
  auto curve = [](double y) { return std::pow(y, y + 1); };
  const Rgb perChannel = toneCurve(x[0], x[1], x[2], 0, depth(37, 25), 100);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(perChannel.c[c], curve(x[c]), 1e-12);
  // Colorize 0 maps the brightness and keeps hue and saturation.
  const Rgb brightness = toneCurve(x[0], x[1], x[2], 0, depth(37, 25), 0);
  const Hsv in = rgbToHsv(x[0], x[1], x[2]);
  const Hsv out = rgbToHsv(brightness.c[0], brightness.c[1], brightness.c[2]);
  // Only the largest channel goes through the curve: 0.8 becomes 0.8^1.8, about 0.669, and the
  // other two scale with it.
  EXPECT_NEAR(out.v, curve(0.8), 1e-12);
  EXPECT_NEAR(out.s, in.s, 1e-12);
  EXPECT_NEAR(out.h, in.h, 1e-12);
  // Colorize 50 must be the plain mean of the two results above, channel by channel.
  const Rgb half = toneCurve(x[0], x[1], x[2], 0, depth(37, 25), 50);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(half.c[c], (perChannel.c[c] + brightness.c[c]) / 2, 1e-12);
}

// Mode 2 must equal inverting the input, applying mode 0 and inverting the result, with the same
// knobs and colorize. A change to one of these modes has to be matched in the other.
TEST(ToneCurve, BlackOnlyIsWhiteOnlyOfTheNegative) {
  const double x[3] = {0.1, 0.45, 0.7};
  for (int32_t colorize : {0, 30, 100}) {
    const Rgb black = toneCurve(x[0], x[1], x[2], 2, depth(60, 40), colorize);
    const Rgb white = toneCurve(1 - x[0], 1 - x[1], 1 - x[2], 0, depth(60, 40), colorize);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(black.c[c], 1 - white.c[c], 1e-12);
  }
}

TEST(ToneCurve, CurveValuesFromOutsideGiveTheSameDoubles) {
  // The pipeline feeds table values of the curve; they must reproduce apply() exactly.
  const ToneCurve curve(1, depth(80, 30), 70);
  // The levels include black, where the saturation would divide by zero, and ties for the largest
  // channel, where the choice of hue sector must agree on both routes.
  const int16_t levels[][3] = {{0, 0, 0}, {32767, 100, 5000}, {16000, 16000, 300}, {12, 30000, 30000}};
  for (const auto& l : levels) {
    double y[3], cy[3];
    for (int c = 0; c < 3; ++c) {
      y[c] = l[c] / 32767.0;
      cy[c] = curve.curve(y[c]);
    }
    const Rgb viaCurves = curve.mapWithCurves(y, cy);
    const Rgb direct = curve.apply(y[0], y[1], y[2]);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(viaCurves.c[c], direct.c[c]);
  }
}

}  // namespace
}  // namespace lumivex

/*
 * Checks the fractal pixel kernel and the integer HSV conversion that goes with it. A test fills a
 * KernelSetup, turns it into a RayKernel for one image size, runs that over an image and compares
 * the whole output; the kernel is built again whenever the setup or the size changes. The
 * per-pixel reference is the yardstick for the fast pixel form and for the row forms, while pinned
 * hashes hold the texture modes to fixed bytes. Simple pictures with results that can be worked
 * out by hand cover the meaning of the modes. The BadInput tests feed extreme parameters and
 * samples, and mostly check the range of the results instead of exact values.
 */
#include "engine/ops/fractal_pixel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "engine/ops/hsv_int.h"
#include "kernel_fixtures.h"

namespace lumivex {
namespace {

// Runs the fast or the reference form over the image one pixel at a time. The output starts at -7,
// so a pixel the kernel leaves alone stays recognisable.
Image fractalAll(const RayKernel& k, const Image& in, bool reference = false) {
  Image out(in.width, in.height, -7);
  for (int32_t r = 0; r < in.height; ++r) {
    for (int32_t c = 0; c < in.width; ++c) {
      const int done = reference
                           ? fractalPixelReference(k, r, c, in.data.data(), out.data.data())
                           : fractalPixel(k, r, c, in.data.data(), out.data.data());
      // The return value is part of the contract: 1 for a pixel that was written, 0 when the
      // kernel is not dirty. Checking it here covers the tests that go through this helper.
      EXPECT_EQ(done, k.dirty ? 1 : 0);
    }
  }
  return out;
}

// A weighted mean of equal samples is that sample, whatever the weights. So lines mode, blur and
// side mix must all cancel out and leave 93 * 128 = 11904; a sum divided by the wrong total weight
// would show here.
TEST(FractalPixel, UniformInputGivesScaledValue) {
  for (double lines : {0.0, 1.0, 2.0}) {
    for (double blur : {0.0, 80.0}) {
      KernelSetup s = fractalSetup(18);
      s.linesMode = lines;
      s.blur = blur;
      s.sideMix = 40;
      const RayKernel k = makeKernel(s, 40, 40);
      EXPECT_EQ(fractalAll(k, Image(40, 40, 93)).data, Image(40, 40, 93 * 128).data)
          << lines << " " << blur;
    }
  }
}

// At radius 2 the kernel only scales its input by 128, even with a texture requested. An 8-bit
// sample of 255 becomes 32640, which still fits int16.
TEST(FractalPixel, SmallRadiusPassesThrough) {
  KernelSetup s = fractalSetup(2);
  s.textureAmount = 60;
  s.textureMode = 3;
  const RayKernel k = makeKernel(s, 9, 7);
  const Image in = randomImage(9, 7, 3);
  Image expected = in;
  for (int16_t& v : expected.data) v = int16_t(v * 128);
  EXPECT_EQ(fractalAll(k, in).data, expected.data);
}

TEST(FractalPixel, CleanKernelWritesNothing) {
  RayKernel k = makeKernel(fractalSetup(12), 20, 20);
  // Set on the finished kernel, not on the setup. With dirty at 0 the output must keep its -7 fill
  // throughout.
  k.dirty = 0;
  EXPECT_EQ(fractalAll(k, randomImage(20, 20, 2)).data, Image(20, 20, -7).data);
}

// A dark vertical line, three pixels wide, on a bright background.
int16_t darkLineCentre(double linesMode) {
  Image img(60, 60, 200);
  // Columns 29 to 31 are dark, so the centre at column 30 has a dark neighbour on both sides and
  // lies inside the line, not on its edge.
  for (int32_t r = 0; r < 60; ++r)
    for (int32_t c = 29; c <= 31; ++c) img.set(r, c, 50, 50, 50);
  KernelSetup s = fractalSetup(12);
  s.linesMode = linesMode;
  const RayKernel k = makeKernel(s, 60, 60);
  Image out(60, 60);
  // One pixel is enough here, and the rest of the output is not looked at.
  fractalPixel(k, 30, 30, img.data.data(), out.data.data());
  return out.px(30, 30)[0];
}

TEST(FractalPixel, DarkLineFadesInWhiteModeAndStaysInBlackMode) {
  const int16_t white = darkLineCentre(0), black = darkLineCentre(2), both = darkLineCentre(1);
  EXPECT_GT(white, 100 * 128);
  EXPECT_LT(black, 52 * 128);
  EXPECT_GE(black, 50 * 128);
  EXPECT_LT(both, white);
}

TEST(FractalPixelTexture, ModesAboveSevenGiveCore) {
  KernelSetup s = fractalSetup(9);
  s.sideMix = 30;
  const Image img = randomImage(30, 25, 4);
  // Rendered before textureAmount is raised, so this is the untextured result the modes below are
  // held against.
  const Image core = fractalAll(makeKernel(s, 30, 25), img);
  s.textureAmount = 70;
  // Besides modes above 7, a fractional or negative mode selects no texture: 2.5 is not rounded to
  // a neighbouring mode.
  for (double mode : {8.0, 9.0, 15.0, 2.5, -1.0}) {
    s.textureMode = mode;
    EXPECT_EQ(fractalAll(makeKernel(s, 30, 25), img).data, core.data) << mode;
  }
  for (double mode : {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}) {
    s.textureMode = mode;
    EXPECT_NE(fractalAll(makeKernel(s, 30, 25), img).data, core.data) << mode;
  }
}

TEST(FractalPixelTexture, BlackNeighbourhoodWaves) {
  struct Case {
    double mode, lines;
    // Integer divisions drop their remainders on the way: 100 / 30 is 3, 3 * 32767 is 98301, and
    // 98301 / 21844 is 4. The first case then expects 4 * 32767 / 100 = 1310.
    int16_t expected;
  };
  // Hs = 0 makes the wave 0. Amount 100 on a grey (Sat 0) core gives
  // l = ((100 / 30) * 32767) / 21844 = 4.
  const Case cases[] = {
      {3, 2, 4 * 32767 / 100},  // inverted: white texture
      {3, 0, 0},
      {3, 1, 0},
      {4, 2, 0},  // inverted, then damped to 0 by V = 0
      {4, 0, 0},
  };
  for (const Case& c : cases) {
    KernelSetup s = fractalSetup(8);
    s.textureAmount = 100;
    s.textureMode = c.mode;
    s.linesMode = c.lines;
    const Image out = fractalAll(makeKernel(s, 20, 20), Image(20, 20, 0));
    EXPECT_EQ(out.data, Image(20, 20, c.expected).data) << c.mode << " " << c.lines;
  }
}

TEST(FractalPixelTexture, LinesModeThreeBlendsAsOne) {
  const Image img = randomImage(28, 26, 8);
  for (double mode : {0.0, 1.0, 5.0, 6.0, 7.0}) {
    KernelSetup s = fractalSetup(10);
    s.textureAmount = 45;
    s.textureMode = mode;
    s.linesMode = 1;
    const Image one = fractalAll(makeKernel(s, 28, 26), img);
    // Lines mode 3 must take the same branch as 1 in the texture blend, so the two renders have to
    // be identical, not merely close.
    s.linesMode = 3;
    EXPECT_EQ(fractalAll(makeKernel(s, 28, 26), img).data, one.data) << mode;
  }
}

TEST(FractalPixelBitExact, FastFormMatchesReference) {
  struct Case {
    int32_t width, height, radius;
    double base, lines, twist, mix, amount, mode, blur;
  };
  const Case cases[] = {
      {1, 1, 12, -1, 1, 0, 0, 0, 0, 0},        {1, 15, 7, -1, 0, 10, 20, 30, 3, 40},
      {15, 1, 7, -1, 2, -10, 50, 30, 4, 80},   {2, 3, 5, -1, 1, 0, 100, 50, 7, 10},
      {40, 33, 18, -1, 0, 0, 0, 35, 0, 20},    {40, 33, 18, -2, 2, 17, 60, 35, 1, 0},
      {50, 44, 9, -1, 1, -50, 0, 80, 2, 100},  {50, 44, 9, -1, 3, 50, 30, 80, 5, 60},
      {37, 52, 11, -1, 0, 5, 70, 20, 6, 30},   {37, 52, 11, -1, 2, 0, 10, 20, 6, 30},
      {45, 45, 14, -3, 1, 0, 0, 100, 7, 50},   {45, 45, 14, -1, 0, 0, 90, 100, 5, 0},
  };
  // Counts up per case, which gives each case its own picture and still the same pictures on each
  // run.
  uint32_t seed = 11;
  for (const Case& c : cases) {
    KernelSetup s = fractalSetup(c.radius, c.base);
    s.linesMode = c.lines;
    s.twist = c.twist;
    s.sideMix = c.mix;
    s.textureAmount = c.amount;
    s.textureMode = c.mode;
    s.blur = c.blur;
    const RayKernel k = makeKernel(s, c.width, c.height);
    const Image img = randomImage(c.width, c.height, seed++);
    EXPECT_EQ(fractalAll(k, img).data, fractalAll(k, img, true).data)
        << c.width << "x" << c.height << " mode " << c.mode;
  }
}

TEST(FractalPixelBitExact, RowsMatchReferenceInEveryKernelForm) {
  struct Case {
    int32_t width, height, radius;
    double base, amount, mode;
  };
  const Case cases[] = {
      {1, 1, 6, -1, 0, 0},      {1, 9, 6, -1, 30, 3},    {9, 1, 6, -1, 30, 4},   {70, 40, 9, -1, 0, 0},
      {83, 41, 12, -2, 35, 7},  {90, 50, 18, -1, 80, 6}, {64, 30, 5, -1, 20, 1}, {120, 36, 4, -1, 50, 2},
      {60, 60, 3, -1, 50, 2},   {33, 7, 11, -3, 10, 0},
      // Rows long enough for runs of tiles, then a pair and a last single tile.
      {450, 8, 9, -1, 30, 7},   {415, 5, 21, -2, 0, 0},
      // Total weight above 65535: the 64-bit sums instead of the tiles.
      {40, 3, 1400, -1, 0, 0},
  };
  uint32_t seed = 41;
  for (const Case& c : cases) {
    KernelSetup s = fractalSetup(c.radius, c.base);
    s.textureAmount = c.amount;
    s.textureMode = c.mode;
    s.sideMix = 35;
    s.blur = 15;
    const RayKernel k = makeKernel(s, c.width, c.height);
    const Image img = randomImage(c.width, c.height, seed++);
    // Computed once, outside the loop over forms, from the per-pixel reference. Each kernel form
    // is then compared with it for both kinds of plane samples, so a difference points at the row
    // code and not at the input.
    const Image expected = fractalAll(k, img, true);
    forEachKernelForm([&] {
      for (const PlaneSamples samples : kBothPlaneSamples)
        EXPECT_EQ(byRows(k, img, fractalRow, samples).data, expected.data)
            << c.width << "x" << c.height << " R" << c.radius << " bytes " << (samples != PlaneSamples::int16);
    });
  }
  // The row path must respect a clean kernel as well and leave the output at its fill value.
  RayKernel clean = makeKernel(fractalSetup(6), 20, 20);
  clean.dirty = 0;
  EXPECT_EQ(byRows(clean, randomImage(20, 20, 1), fractalRow).data, Image(20, 20, -7).data);
}

// Results of every texture mode and lines mode on a fixed image, pinned so
// that every build gives the same bytes (pow and cos come from its C library).
TEST(FractalPixelGolden, EveryTextureMode) {
  const Image img = randomImage(40, 36, 77);
  const uint64_t expected[8] = {0x987b99b5460d0e34, 0xa5de096ce5a0a90b, 0xa7026f64c18030ca,
                                0xbd99c34dfb8a06aa, 0x613428b37f85c1c9, 0xa224741426488ae6,
                                0x8c5c7c234fd6b35c, 0x8326058ca89e5939};
  for (int mode = 0; mode < 8; ++mode) {
    // The hash starts afresh for each texture mode and runs on through the three lines modes.
    // Start value and loop order are therefore part of the pinned numbers, and a mismatch tells
    // the texture mode but not the lines mode.
    uint64_t h = 1469598103934665603ull;
    for (double lines : {0.0, 1.0, 2.0}) {
      KernelSetup s = fractalSetup(10);
      s.linesMode = lines;
      s.twist = 17.68;
      s.sideMix = 30;
      s.blur = 25;
      s.textureAmount = 35.36;
      s.textureMode = mode;
      h = fnv1a(fractalAll(makeKernel(s, 40, 36), img).data, h);
    }
    EXPECT_EQ(h, expected[mode]) << mode;
  }
}

TEST(HsvInt, KnownColours) {
  struct Case {
    // Hue runs 65536 per third of the circle, with red at 0, green at 65536 and blue at 131072;
    // magenta lies below red at -32767. Saturation is the spread over the maximum: for 16000,
    // 8000, 4000 it is 12000 * 32767 / 16000 = 24575.
    int32_t r, g, b, h, s, v;
  };
  const Case cases[] = {
      {32767, 0, 0, 0, 32767, 32767},           {0, 32767, 0, 65536, 32767, 32767},
      {0, 0, 32767, 131072, 32767, 32767},      {32767, 32767, 0, 32767, 32767, 32767},
      {32767, 0, 32767, -32767, 32767, 32767},  {1000, 1000, 1000, 0, 0, 1000},
      {0, 0, 0, 0, 0, 0},                       {16000, 8000, 4000, 10923, 24575, 16000},
  };
  for (const Case& c : cases) {
    int32_t h, s, v;
    rgbToHsvInt(c.r, c.g, c.b, h, s, v);
    EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(v, c.v);
  }
}

TEST(HsvInt, RoundTripWithinOneStep) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> dist(0, 32767);
  for (int i = 0; i < 2000; ++i) {
    const int32_t r = dist(rng), g = dist(rng), b = dist(rng);
    int32_t h, s, v, r2, g2, b2;
    rgbToHsvInt(r, g, b, h, s, v);
    hsvToRgbInt(h, s, v, r2, g2, b2);
    // Hue, saturation and value are whole numbers, so the way back cannot restore each colour
    // exactly. A channel may be off by up to 2.
    ASSERT_LE(std::abs(r2 - r), 2) << r << "," << g << "," << b;
    ASSERT_LE(std::abs(g2 - g), 2) << r << "," << g << "," << b;
    ASSERT_LE(std::abs(b2 - b), 2) << r << "," << g << "," << b;
  }
  // Hues wrap once either way; saturation and value are limited.
  int32_t r, g, b;
  // One turn is 196608, so this hue equals 163841, close to magenta; blue comes out one short of
  // full.
  hsvToRgbInt(-32767, 32767, 32767, r, g, b);
  EXPECT_EQ(r, 32767);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 32766);
  // One turn too many: 262144 - 196608 = 65536, pure green. Saturation and value of 40000 are
  // limited to 32767.
  hsvToRgbInt(196608 + 65536, 40000, 40000, r, g, b);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 32767);
  EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace lumivex

namespace lumivex {
namespace {

// Runs all 16 by 16 combinations of the two modes, including numbers that select no texture. The
// results have no expected values; they only go through the written-samples check.
TEST(BadInputFractalPixel, EveryModeAndLinesModeOnTinyImages) {
  const int32_t sizes[][2] = {{1, 1}, {1, 5}, {5, 1}, {4, 3}};
  uint32_t seed = 200;
  for (int mode = 0; mode < 16; ++mode) {
    for (int lines = 0; lines < 16; ++lines) {
      KernelSetup s = fractalSetup(9);
      s.linesMode = lines;
      s.textureMode = mode;
      s.textureAmount = 1155;  // noise 511
      s.sideMix = 511;
      s.blur = 127;
      s.twist = 1400;
      // The sum of both modes picks the size, so each texture mode meets all four sizes as lines
      // runs from 0 to 15.
      const auto& size = sizes[(mode + lines) % 4];
      const RayKernel k = makeKernel(s, size[0], size[1]);
      expectWrittenSamples(fractalAll(k, randomImage(size[0], size[1], seed++)));
      // The same kernel again with samples over the whole int16 range, negative ones included.
      expectWrittenSamples(fractalAll(k, randomImage(size[0], size[1], seed++, -32768, 32767)));
    }
  }
}

// Pairs radii far larger than the image with parameters that are huge, negative or not a number.
// Images of at most 5 by 4 pixels keep even the largest radius affordable.
TEST(BadInputFractalPixel, ExtremeRadiiAndParameters) {
  const double nan = std::nan("");
  struct Case {
    int32_t radius;
    double base, mix, amount, mode, blur, twist;
  };
  const Case cases[] = {
      {86000, -498, 511, 1155, 4, 511, 1400},  // fractal radius 511 at fit factor 500
      {516, -1, 127, 1155, 7, 127, -1400},
      {378000, 1.9, 0, 50, 3, 0, 0},           // a width kernel's tables
      {40, -1, 1e12, 1e12, 5, 1e12, 1e12},
      {40, -1, -1e12, -1e12, 6, -1e12, -1e12},
      {40, -1, nan, nan, nan, nan, nan},
      {40, 1e300, 50, 50, 7, 10, 0},           // steps without weight
      {40, -1e300, 50, 50, 2, 10, 0},          // no steps at all
      {40, 1e-9, 50, 50, 6, 10, 0},            // weights beyond int32
  };
  const int32_t sizes[][2] = {{1, 1}, {1, 6}, {6, 1}, {5, 4}};
  uint32_t seed = 300;
  for (const Case& c : cases) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(c.radius);
      KernelSetup s = fractalSetup(c.radius, c.base);
      s.sideMix = c.mix;
      s.textureAmount = c.amount;
      s.textureMode = c.mode;
      s.blur = c.blur;
      s.twist = c.twist;
      for (double lines : {0.0, 1.0, 2.0}) {
        s.linesMode = lines;
        const RayKernel k = makeKernel(s, size[0], size[1]);
        expectWrittenSamples(fractalAll(k, randomImage(size[0], size[1], seed++, -32768, 32767)));
      }
    }
  }
}

TEST(BadInputFractalPixel, RowsWithExtremeValuesMatchReference) {
  // Interior tiles sum 16-bit values in int32: full-range samples must still
  // give the per-pixel result.
  for (double mode : {0.0, 4.0, 6.0}) {
    KernelSetup s = fractalSetup(9);
    s.textureAmount = 1155;
    s.textureMode = mode;
    s.sideMix = 511;
    const RayKernel k = makeKernel(s, 52, 24);
    const Image img = randomImage(52, 24, 7, -32768, 32767);
    // Compared with the reference instead of checked for range, because an overflowed sum could
    // still land on a plausible sample.
    const Image expected = fractalAll(k, img, true);
    forEachKernelForm([&] {
      for (const PlaneSamples samples : kBothPlaneSamples)
        EXPECT_EQ(byRows(k, img, fractalRow, samples).data, expected.data) << mode;
    });
  }
}

// The same 512 triples are read once as RGB and once as HSV. Differences such as INT32_MAX -
// INT32_MIN do not fit int32, so neither conversion may rely on its inputs being in range. Only
// the RGB results are checked, and they must lie in 0 to 32767.
TEST(BadInputHsvInt, AnyIntegers) {
  const int32_t values[] = {INT32_MIN, -40000, -1, 0, 1, 32767, 40000, INT32_MAX};
  for (int32_t a : values)
    for (int32_t b : values)
      for (int32_t c : values) {
        int32_t h, s, v, r, g, bl;
        rgbToHsvInt(a, b, c, h, s, v);
        hsvToRgbInt(a, b, c, r, g, bl);
        for (int32_t x : {r, g, bl}) {
          ASSERT_GE(x, 0);
          ASSERT_LE(x, 32767);
        }
      }
}

}  // namespace
}  // namespace lumivex

#include "dialog/random_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace lumivex {
namespace {

TEST(RandomDraw, RoundsTheScaledDrawAndSubstitutesAboveTheLimit) {
  struct Case {
    int r, low, high, limit, substitute, expected;
  } cases[] = {
      {0, 10, 90, kNoLimit, 0, 10},
      {32767, 10, 90, kNoLimit, 0, 90},
      {16384, 0, 100, kNoLimit, 0, 50},     // 50.0015 + 0.4999 truncates to 50
      {16384, 0, 1, kNoLimit, 0, 0},        // 0.500015 + 0.4999 is still below 1
      {16387, 0, 1, kNoLimit, 0, 1},
      {32767, 0, 200, 100, 50, 50},         // above the limit: the substitute
      {16384, 0, 200, 100, 50, 100},        // at the limit: kept
      {16384, 0, 150, 50, 0, 0},
      {40000, 0, 100, kNoLimit, 0, 100},    // a generator beyond 32767 is capped at 1.0
  };
  for (const Case& c : cases)
    EXPECT_EQ(randomDraw(c.r, c.low, c.high, c.limit, c.substitute), c.expected)
        << "r " << c.r << " range " << c.low << ".." << c.high;
}

int constantDraw;
int constantSource() { return constantDraw; }

// Constant generators pin the order of the draws: every field takes its own
// range's low end, middle or high end, and the dependent draws (fine width,
// second depth knob, noise for the textured modes) follow the first ones.
TEST(RandomSettings, DrawsEachFieldInItsOrderAndRange) {
  struct Expected {
    int r;
    int linesMode, sharpness, width, fine, radius, diffusion, scarify, depth, depthSecond, noise, noiseMode, mix,
        blur;
  } cases[] = {
      {0, 0, 10, 60, 0, 15, 0, 0, 12, 0, 0, 0, 70, 0},
      {16384, 1, 50, 80, 34, 45, 100, 0, 71, 9, 12, 4, 85, 75},
      {32767, 2, 90, 100, 88, 75, 50, 0, 70, 18, 100, 7, 100, 20},
  };
  for (const Expected& e : cases) {
    constantDraw = e.r;
    const DialogSettings s = randomSettings(constantSource);
    SCOPED_TRACE(e.r);
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(s.linesMode[c], e.linesMode);
      EXPECT_EQ(s.sharpness[c], e.sharpness);
      EXPECT_EQ(s.lineWidth[c], e.width);
      EXPECT_EQ(s.lineWidthFine[c], e.fine);
      EXPECT_EQ(s.radius[c], e.radius);
      EXPECT_EQ(s.diffusion[c], e.diffusion);
      EXPECT_EQ(s.scarify[c], e.scarify);
      EXPECT_EQ(s.depth[c], e.depth);
      EXPECT_EQ(s.depthSecond[c], e.depthSecond);
    }
    EXPECT_EQ(s.noise, e.noise);
    EXPECT_EQ(s.noiseMode, e.noiseMode);
    EXPECT_EQ(s.mix, e.mix);
    EXPECT_EQ(s.blur, e.blur);
    EXPECT_EQ(s.colorize, -1) << "colorize keeps its value";
  }
}

int libraryRand() { return std::rand(); }

TEST(RandomSettings, EveryDrawStaysInItsRange) {
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    std::srand(seed);
    const DialogSettings s = randomSettings(libraryRand);
    SCOPED_TRACE(seed);
    for (int c = 0; c < 2; ++c) {
      ASSERT_GE(s.linesMode[c], 0);
      ASSERT_LE(s.linesMode[c], 2);
      ASSERT_GE(s.sharpness[c], 10);
      ASSERT_LE(s.sharpness[c], 90);
      ASSERT_GE(s.lineWidth[c], 60);
      ASSERT_LE(s.lineWidth[c], 100);
      ASSERT_GE(s.lineWidthFine[c], 0);
      ASSERT_LE(s.lineWidthFine[c], s.lineWidth[c] - 12);
      ASSERT_GE(s.radius[c], 15);
      ASSERT_LE(s.radius[c], 75);
      ASSERT_GE(s.diffusion[c], 0);
      ASSERT_LE(s.diffusion[c], 100);
      ASSERT_GE(s.scarify[c], 0);
      ASSERT_LE(s.scarify[c], 50);
      if (s.linesMode[c] == 1) {
        ASSERT_GE(s.depth[c], 42);
        ASSERT_LE(s.depth[c], 100);
      } else {
        ASSERT_GE(s.depth[c], 12);
        ASSERT_LE(s.depth[c], 70);
      }
      ASSERT_GE(s.depthSecond[c], 0);
      ASSERT_LE(s.depthSecond[c], std::min(s.depth[c], 30) - 12);
    }
    ASSERT_GE(s.noiseMode, 0);
    ASSERT_LE(s.noiseMode, 7);
    if (s.noiseMode >= 5) {
      ASSERT_GE(s.noise, 70);
      ASSERT_LE(s.noise, 100);
    } else {
      ASSERT_GE(s.noise, 0);
      ASSERT_LE(s.noise, 50);
    }
    ASSERT_GE(s.mix, 70);
    ASSERT_LE(s.mix, 100);
    ASSERT_GE(s.blur, 0);
    ASSERT_LE(s.blur, 100);
  }
}

}  // namespace
}  // namespace lumivex

#include "dialog/random_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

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

// A generator that hands out a fixed sequence and counts its calls: each
// draw gets its own value, so two draws taken in the wrong order, or one too
// many, change the result. The expected settings are worked by hand from the
// sequence in the documented order of the draws.
constexpr int kSequence[] = {0,     16384, 32767, 8000,  20000, 3000,  31000, 12345, 500,   30000, 29000, 4000,
                             32000, 9000,  16000, 25000, 7000,  32767, 22000, 27000, 10000, 26000, 31500};
int drawsTaken;
int sequenceSource() {
  const int r = drawsTaken < int(std::size(kSequence)) ? kSequence[drawsTaken] : 0;
  ++drawsTaken;
  return r;
}

TEST(RandomSettings, DrawsEachFieldInItsOrder) {
  drawsTaken = 0;
  const DialogSettings s = randomSettings(sequenceSource);
  EXPECT_EQ(drawsTaken, 23) << "a textured noise mode draws the noise again";
  // Left, right: lines mode r 0 and 16384 (50 / 34); sharpness r 32767 and
  // 8000; width and fine in turn, left then right; the right depth has 30
  // added for lines mode 1, and its second knob reaches min(54, 30) - 12.
  const int expected[][2] = {{0, 1}, {90, 30}, {84, 98}, {7, 32}, {16, 70}, {50, 24}, {0, 41}, {40, 54}, {14, 18}};
  const int32_t* const got[] = {s.linesMode, s.sharpness, s.lineWidth, s.lineWidthFine, s.radius,
                                s.diffusion, s.scarify,  s.depth,     s.depthSecond};
  for (size_t field = 0; field < std::size(expected); ++field)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(got[field][c], expected[field][c]) << "field " << field << " column " << c;
  EXPECT_EQ(s.noiseMode, 7);  // d = 82
  EXPECT_EQ(s.noise, 79);     // drawn again in 70..100 with r 10000
  EXPECT_EQ(s.mix, 94);
  EXPECT_EQ(s.blur, 20);      // 121 is above the limit 100
  EXPECT_EQ(s.colorize, -1) << "colorize keeps its value";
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

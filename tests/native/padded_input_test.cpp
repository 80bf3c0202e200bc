#include "engine/rows/padded_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/rows/deinterleave_row.h"
#include "kernel_fixtures.h"

namespace lumivex {
namespace {

// Three planes' worth of memory that no copy has written yet.
struct SpareMemory {
  std::vector<int16_t> memory[3];
  int16_t* planes[3];
  explicit SpareMemory(size_t elements) {
    for (int c = 0; c < 3; ++c) {
      memory[c].assign(elements, -1);
      planes[c] = memory[c].data();
    }
  }
};

// A final render puts the padded copy into working buffers that are free at
// the time; the row forms must find exactly the samples of the copy's own
// memory there, margins and overhang included.
TEST(PaddedInput, CopyInSpareMemoryEqualsTheOwnCopy) {
  const Image in = randomImage(61, 37, 7, -40, 300);
  const int32_t margin = 9;
  PaddedInput own;
  own.build(in.data.data(), in.width, in.height, margin);
  const size_t plane = static_cast<size_t>(own.stride()) * in.height;

  const SpareMemory spare(plane);
  PaddedInput placed;
  ASSERT_TRUE(placed.buildInto(in.data.data(), in.width, in.height, margin, spare.planes, plane));
  EXPECT_EQ(placed.maxAbs(), own.maxAbs());
  EXPECT_EQ(placed.stride(), own.stride());
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(placed.at(c, 0) - placed.margin(), spare.planes[c]);
    for (int32_t row = 0; row < in.height; ++row)
      for (int32_t x = -margin; x < in.width + margin + kRowOverhang; ++x)
        ASSERT_EQ(placed.at(c, row)[x], own.at(c, row)[x]) << c << " " << row << " " << x;
  }

  // Too little room: refused, nothing left half built.
  EXPECT_FALSE(placed.buildInto(in.data.data(), in.width, in.height, margin, spare.planes, plane - 1));
  EXPECT_EQ(placed.width(), 0);
  EXPECT_EQ(placed.source(), nullptr);
}

// Bytes only where every sample is 0..255, with the 16-bit copy's samples in
// every place a row form may read, in own and in spare memory alike.
TEST(PaddedInput, BytePlanesHoldTheSamplesOrFallBackToSixteenBits) {
  struct Case {
    int32_t width, height, lo, hi;
    bool bytes;
  };
  const Case cases[] = {{61, 37, 0, 255, true}, {1, 3, 0, 255, true}, {40, 9, 0, 256, false}, {40, 9, -1, 255, false}};
  uint32_t seed = 3;
  for (const Case& c : cases) {
    Image extreme = randomImage(c.width, c.height, seed++, 0, 255);
    extreme.set(c.height / 2, c.width / 2 - (c.width > 2), static_cast<int16_t>(c.lo), static_cast<int16_t>(c.hi),
                static_cast<int16_t>(c.lo));
    const int32_t margin = 7;
    PaddedInput plain;
    plain.build(extreme.data.data(), c.width, c.height, margin);
    const size_t plane = static_cast<size_t>(plain.stride()) * c.height;
    const SpareMemory spare(plane);
    PaddedInput own, placed;
    own.build(extreme.data.data(), c.width, c.height, margin, PlaneSamples::bytesWhenInRange);
    ASSERT_TRUE(placed.buildInto(extreme.data.data(), c.width, c.height, margin, spare.planes, plane,
                                 PlaneSamples::bytesWhenInRange));
    for (const PaddedInput* copy : {&own, &placed}) {
      ASSERT_EQ(copy->bytes(), c.bytes) << c.lo << ".." << c.hi;
      EXPECT_EQ(copy->maxAbs(), plain.maxAbs());
      EXPECT_EQ(copy->within(0, 255), c.bytes);
      for (int ch = 0; ch < 3; ++ch)
        for (int32_t row = 0; row < c.height; ++row)
          for (int32_t x = -margin; x < c.width + margin + kRowOverhang; ++x) {
            const int32_t got = copy->bytes() ? copy->bytesAt(ch, row)[x] : copy->at(ch, row)[x];
            ASSERT_EQ(got, plain.at(ch, row)[x]) << ch << " " << row << " " << x;
          }
    }
  }
}

}  // namespace
}  // namespace lumivex

namespace lumivex {
namespace {

// Every form splits the triplets the same way and sees the same extremes,
// whatever the row's length against the vector width.
TEST(DeinterleaveRow, EveryFormGivesThePlainPlanesAndExtremes) {
  std::mt19937 rng(5);
  for (int32_t pixels : {0, 1, 31, 32, 33, 64, 95, 130}) {
    std::vector<int16_t> in(3 * static_cast<size_t>(pixels) + 1);
    for (int16_t& v : in) v = static_cast<int16_t>(static_cast<int32_t>(rng() % 65536) - 32768);
    if (pixels >= 32) in[3 * 31 + 2] = INT16_MAX, in[3 * 30 + 1] = INT16_MIN;  // in the third vector
    in.back() = 12345;  // past the row: never read into the planes or extremes
    std::vector<int16_t> expected[3];
    int32_t lo = 0, hi = 0;
    for (int c = 0; c < 3; ++c)
      for (int32_t x = 0; x < pixels; ++x) {
        expected[c].push_back(in[3 * x + c]);
        lo = std::min<int32_t>(lo, in[3 * x + c]);
        hi = std::max<int32_t>(hi, in[3 * x + c]);
      }
    forEachKernelForm([&] {
      std::vector<int16_t> planes[3];
      for (auto& p : planes) p.assign(static_cast<size_t>(pixels), -7);
      int16_t* const out[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
      int32_t gotLo = 0, gotHi = 0;
      deinterleaveRow(activeKernelForm(), in.data(), pixels, out, gotLo, gotHi);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(planes[c], expected[c]) << pixels << " pixels, channel " << c;
      EXPECT_EQ(gotLo, lo) << pixels;
      EXPECT_EQ(gotHi, hi) << pixels;
    });
  }
}

}  // namespace
}  // namespace lumivex

#include "engine/padded_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel_fixtures.h"

namespace lumivex {
namespace {

// A final render puts the padded copy into working buffers that are free at
// the time; the row forms must find exactly the samples of the copy's own
// memory there, margins and overhang included.
TEST(PaddedInput, CopyInSpareMemoryEqualsTheOwnCopy) {
  const Image in = randomImage(61, 37, 7, -40, 300);
  const int32_t margin = 9;
  PaddedInput own;
  own.build(in.data.data(), in.width, in.height, margin);
  const size_t plane = static_cast<size_t>(own.stride()) * in.height;

  std::vector<int16_t> memory[3];
  for (auto& m : memory) m.assign(plane, -1);
  int16_t* const spare[3] = {memory[0].data(), memory[1].data(), memory[2].data()};
  PaddedInput placed;
  ASSERT_TRUE(placed.buildInto(in.data.data(), in.width, in.height, margin, spare, plane));
  EXPECT_EQ(placed.maxAbs(), own.maxAbs());
  EXPECT_EQ(placed.stride(), own.stride());
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(placed.at(c, 0) - placed.margin(), spare[c]);
    for (int32_t row = 0; row < in.height; ++row)
      for (int32_t x = -margin; x < in.width + margin + kRowOverhang; ++x)
        ASSERT_EQ(placed.at(c, row)[x], own.at(c, row)[x]) << c << " " << row << " " << x;
  }

  // Too little room: refused, nothing left half built.
  EXPECT_FALSE(placed.buildInto(in.data.data(), in.width, in.height, margin, spare, plane - 1));
  EXPECT_EQ(placed.width(), 0);
  EXPECT_EQ(placed.source(), nullptr);
}

}  // namespace
}  // namespace lumivex

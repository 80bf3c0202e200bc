#include "engine/pipeline/preview_geometry.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

TEST(PreviewGeometry, WorkedTable) {
  struct Case {
    int32_t width, height;
    int16_t previous;
    int16_t previewWidth;
    double fitFactor;
  };
  const Case cases[] = {
      {3000, 2000, 600, 900, 3000.0 / 900},
      {1000, 800, 600, 748, 1000.0 / 748},  // candidate 750 cleared to a multiple of 4
      {500, 400, 600, 600, 1.0},            // raised to 600, fit never below 1
      {2000, 3000, 600, 600, 5.0},          // portrait keeps the previous width
      {8000, 1000, 600, 900, 8000.0 / 900},
      {10, 10, 600, 600, 1.0},              // tiny image
      {2000, 3000, 900, 900, 5.0},          // portrait after a wide image keeps 900
      {700, 1000, 900, 700, 1000.0 / 600},  // min(W, 900) = 700
      {601, 600, 600, 600, 601.0 / 600},    // candidate 601 -> 600
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " after " << c.previous);
    const PreviewGeometry g = computePreviewGeometry(c.width, c.height, c.previous);
    EXPECT_EQ(g.previewWidth, c.previewWidth);
    EXPECT_DOUBLE_EQ(g.fitFactor, c.fitFactor);
  }
}

}  // namespace
}  // namespace lumivex

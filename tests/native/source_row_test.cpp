// The source into buffer 0 a row at a time against the pixel by pixel
// reading: 8 and 16 bits (16-bit samples above 32767 too), three to five
// planes, columns in order and mapped, and whether a row changed.
#include "engine/rows/source_row.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/ops/source_pixel.h"

namespace lumivex {
namespace {

TEST(SourceRow, RowsEqualThePixelByPixelSamplesAndTellChanges) {
  constexpr int32_t kWidth = 37;
  std::mt19937 rng(9);
  std::vector<uint8_t> source(2 * 5 * kWidth);
  for (uint8_t& b : source) b = static_cast<uint8_t>(rng());
  std::vector<int64_t> identity(kWidth), mapped(kWidth);
  for (int32_t i = 0; i < kWidth; ++i) {
    identity[i] = i;
    mapped[i] = (i * 5 / 3) % kWidth;
  }
  for (int32_t planes : {3, 4, 5}) {
    for (bool read16 : {false, true}) {
      for (bool inOrder : {true, false}) {
        SCOPED_TRACE(testing::Message() << "planes " << planes << " read16 " << read16 << " in order " << inOrder);
        const int64_t* sx = inOrder ? identity.data() : mapped.data();
        std::vector<int16_t> expected(3 * kWidth);
        for (int32_t i = 0; i < kWidth; ++i) {
          int32_t s[4];
          read16 ? readPixel<true>(source.data(), sx[i], planes, s) : readPixel<false>(source.data(), sx[i], planes, s);
          for (int c = 0; c < 3; ++c) expected[3 * i + c] = static_cast<int16_t>(s[c] / 128);
        }
        std::vector<int16_t> out(3 * kWidth, -5);
        EXPECT_TRUE(sourceRow(source.data(), sx, inOrder, kWidth, planes, read16, true, out.data()));
        EXPECT_EQ(out, expected);
        EXPECT_FALSE(sourceRow(source.data(), sx, inOrder, kWidth, planes, read16, true, out.data()));
        out.back() = -5;
        EXPECT_TRUE(sourceRow(source.data(), sx, inOrder, kWidth, planes, read16, true, out.data()));
        std::vector<int16_t> written(3 * kWidth, -5);
        EXPECT_TRUE(sourceRow(source.data(), sx, inOrder, kWidth, planes, read16, false, written.data()));
        EXPECT_EQ(written, expected);
      }
    }
  }
}

}  // namespace
}  // namespace lumivex

#include "tests/support/preview_reference.h"

#include <gtest/gtest.h>

#include <vector>

#include "dialog/preview/preview_math.h"
#include "engine/pipeline/render_state.h"
#include "engine/presets/factory_presets.h"
#include "engine/settings/settings_record.h"

namespace lumivex {
namespace {

struct Picture {
  int32_t width, height;
  std::vector<uint8_t> pixels;
  HostImage host;
  Picture(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 3) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = static_cast<uint8_t>(x * 7 + y);
        p[1] = static_cast<uint8_t>(y * 5);
        p[2] = static_cast<uint8_t>((x ^ y) * 3);
      }
    host.inData = pixels.data();
    host.width = w;
    host.height = h;
    host.inRowBytes = w * 3;
  }
};

std::vector<uint8_t> recordWithToggle(int32_t toggle) {
  std::vector<uint8_t> record(kWorkingBlockBytes);
  factoryPresetRecord(kDefaultPresetIndex, record.data());
  int32_t values[kParameterCount] = {};
  unpackRecord(record.data(), values);
  values[0] = toggle;
  packRecord(values, record.data());
  return record;
}

const uint8_t* at(const ReferencePreview& p, int32_t x, int32_t y) {
  return &p.bgr[(static_cast<size_t>(y) * p.width + x) * 3];
}

TEST(ReferencePreview, ToggleOffShowsTheReducedSourceAtFitAndTheViewAt100) {
  Picture picture(1500, 1000);
  const PreviewGeometry geometry = computePreviewGeometry(picture.width, picture.height, 600);
  const std::vector<uint8_t> off = recordWithToggle(0);

  const ReferencePreview fit = referencePreview(picture.host, 3, false, off.data(), geometry, {});
  ASSERT_EQ(fit.width, 900);
  ASSERT_EQ(fit.height, 600);
  EXPECT_EQ(fit.imageColumns, 900);
  EXPECT_EQ(fit.imageRows, 600);
  std::vector<uint8_t> reduced(900 * 600 * 3, 0);
  reduceHostImage(picture.host, 3, false, static_cast<float>(geometry.fitFactor),
                  {reduced.data(), nullptr, 900, 900, 600});
  convertForDisplay(reduced.data(), 3, 900, 600, 900, 600);
  framePreview(reduced.data(), 900, 600);
  EXPECT_EQ(fit.bgr, reduced);

  // At 100 % the view moved to thumbnail (50, 40) shows the image from the
  // origin it stands for, pixel for pixel.
  const ReferencePreview moved = referencePreview(picture.host, 3, false, off.data(), geometry, {100, 50, 40});
  EXPECT_EQ(moved.originX, 375);  // 2500 ten-thousandths of 1500
  EXPECT_EQ(moved.originY, 303);  // 3030 ten-thousandths of 1000
  EXPECT_EQ(moved.imageColumns, 900);
  for (const auto& [x, y] : {std::pair{5, 5}, {400, 300}, {897, 597}}) {
    const uint8_t* source = &picture.pixels[(static_cast<size_t>(y + moved.originY) * 1500 + x + moved.originX) * 3];
    const uint8_t* shown = at(moved, x, y);
    EXPECT_EQ((std::vector<int>{shown[2], shown[1], shown[0]}), (std::vector<int>{source[0], source[1], source[2]}))
        << x << "," << y;
  }

  // At 50 % every second pixel.
  const ReferencePreview half = referencePreview(picture.host, 3, false, off.data(), geometry, {50, 0, 0});
  const uint8_t* shown = at(half, 10, 20);
  const uint8_t* source = &picture.pixels[(static_cast<size_t>(40 + half.originY) * 1500 + 20 + half.originX) * 3];
  EXPECT_EQ(shown[2], source[0]);
}

TEST(ReferencePreview, EffectIsRepeatableAndLeavesTheBackgroundBeyondTheImage) {
  Picture picture(120, 90);
  const PreviewGeometry geometry = computePreviewGeometry(picture.width, picture.height, 600);
  const std::vector<uint8_t> on = recordWithToggle(2);
  const ReferencePreview first = referencePreview(picture.host, 3, false, on.data(), geometry, {});
  const ReferencePreview second = referencePreview(picture.host, 3, false, on.data(), geometry, {});
  EXPECT_EQ(first.bgr, second.bgr);
  EXPECT_EQ(first.imageColumns, 120);
  EXPECT_EQ(first.imageRows, 90);
  const ReferencePreview off = referencePreview(picture.host, 3, false, recordWithToggle(0).data(), geometry, {});
  EXPECT_NE(first.bgr, off.bgr);
  const uint8_t* beyond = at(first, 300, 300);
  EXPECT_EQ((std::vector<int>{beyond[0], beyond[1], beyond[2]}), (std::vector<int>{203, 217, 227}));
}

}  // namespace
}  // namespace lumivex

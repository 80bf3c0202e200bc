/*
 * Pins the arithmetic behind the navigator: thumbnail size, the view rectangle on it, the image
 * origin that follows from the rectangle, and the thumbnail's pixels. The view tests share one
 * path: at() builds a view and syncs it once, a test then changes the scale or drags the view, and
 * another syncView carries the change into ViewState. Dragging moves only the rectangle, so the
 * origins are read after a sync. The expected numbers depend on integer division that drops
 * remainders.
 */
#include "dialog/preview/navigator_math.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumivex {
namespace {

// The short side is scaled, then cut to a multiple of four: 400 x 300 gives 150 and so 148. For
// 6000 x 100 it would be 3, cut to 0, so the minimum of 4 applies.
TEST(NavigatorSize, LongSide200ShortSideMultipleOfFourAtLeastFour) {
  struct Case {
    int32_t imageWidth, imageHeight, width, height;
  };
  const Case cases[] = {
      {400, 300, 200, 148}, {6000, 4000, 200, 132}, {2000, 3000, 132, 200}, {1, 1, 200, 200},
      {6000, 100, 200, 4},  {2, 200, 4, 200},       {200, 2, 200, 4},       {30000, 1, 200, 4},
  };
  for (const Case& c : cases) {
    const NavigatorSize size = navigatorSize(c.imageWidth, c.imageHeight);
    EXPECT_EQ(size.width, c.width) << c.imageWidth << "x" << c.imageHeight;
    EXPECT_EQ(size.height, c.height) << c.imageWidth << "x" << c.imageHeight;
  }
}

TEST(NavigatorSize, SmallImageLevel) {
  // Level 2 needs both sides below the smaller limit, here 660, which is 1.1 times the preview
  // width of 600.
  EXPECT_EQ(smallImageLevel(400, 300, 600), 2);
  EXPECT_EQ(smallImageLevel(1000, 800, 748), 1);  // 1000 < 1645, 800 < 1320
  EXPECT_EQ(smallImageLevel(3000, 2000, 900), 0);
  EXPECT_EQ(smallImageLevel(600, 660, 600), 1);  // 660 is not below 660
}

struct Synced {
  NavigatorView view;
  ViewState state{99, 1, 0, 0};
};

// Runs the first syncView here, so that a test's later calls report only its own changes.
Synced at(int32_t imageWidth, int32_t imageHeight, int32_t previewWidth) {
  Synced s;
  s.view = makeNavigatorView(navigatorSize(imageWidth, imageHeight), previewWidth, imageWidth, imageHeight);
  syncView(s.view, s.state);
  return s;
}

TEST(NavigatorView, ScaleSizesTheViewAndTheMovedViewGivesTheOrigin) {
  Synced s = at(3000, 2000, 900);
  EXPECT_EQ(s.view.viewWidth, 60);  // 200 x 900 / 3000
  EXPECT_EQ(s.view.viewHeight, 39);
  EXPECT_EQ(s.state.originX, 0);

  // Unchanged scale and position: nothing counts.
  const int32_t before = s.state.changeCounter;
  EXPECT_FALSE(syncView(s.view, s.state));
  EXPECT_EQ(s.state.changeCounter, before);

  s.state.previewScale = 100;
  // The view works out to 60 x 39 again, yet the sync returns true and raises the counter: an
  // equal size does not hide a change of scale.
  EXPECT_TRUE(syncView(s.view, s.state));
  EXPECT_GT(s.state.changeCounter, before);
  EXPECT_EQ(s.view.viewWidth, 900 * 200 * 100 / 3000 / 100);
  EXPECT_EQ(s.view.viewHeight, 600 * 132 * 100 / 2000 / 100);

  // Giving the view's own position as the drag start makes the end point, 50 and 40, its new
  // position.
  ASSERT_TRUE(dragView(s.view, s.view.viewX, s.view.viewY, 50, 40));
  // Read after the drag, so that the difference below comes from syncView alone.
  const int32_t moved = s.state.changeCounter;
  syncView(s.view, s.state);
  EXPECT_EQ(s.state.changeCounter, moved + 2);  // both fractions changed
  EXPECT_EQ(s.state.originX, 750);  // 50 of 200: 2500 ten-thousandths of 3000
  EXPECT_EQ(s.state.originY, 606);  // 40 of 132: 3030 ten-thousandths of 2000

  // Scale 50 doubles the view and keeps it inside the thumbnail.
  s.view.viewX = 190;
  s.state.previewScale = 50;
  syncView(s.view, s.state);
  EXPECT_EQ(s.view.viewWidth, 120);
  // That is 78: the view is pulled back from 190 so that its right edge ends two pixels inside the
  // thumbnail.
  EXPECT_EQ(s.view.viewX, 200 - 120 - 2);
}

TEST(NavigatorView, DragStopsTwoPixelsInsideAndReportsNoMoveAtTheLimit) {
  Synced s = at(3000, 2000, 900);
  s.state.previewScale = 100;
  syncView(s.view, s.state);
  EXPECT_TRUE(dragView(s.view, 0, 0, 5000, 5000));
  EXPECT_EQ(s.view.viewX, 200 - s.view.viewWidth - 2);
  EXPECT_EQ(s.view.viewY, 132 - s.view.viewHeight - 2);
  // The view already sits at its limit of 138 and 91, so a longer drag ends at the same place and
  // counts as no move.
  EXPECT_FALSE(dragView(s.view, 0, 0, 6000, 6000));
  EXPECT_TRUE(dragView(s.view, 10, 10, -100, -100));
  EXPECT_EQ(s.view.viewX, 2);
  EXPECT_EQ(s.view.viewY, 2);
  // The x position takes the low nine bits, room for 0 to 511, and the second value sits above
  // them: 300 x 512 + 2 = 153602.
  EXPECT_EQ(packNavigatorView(s.view.viewX, 300), (300 << 9) | 2);
}

// Beyond 50:1 a side of 0 made the fractions divide by zero.
TEST(BadInputNavigator, ExtremeAspectsKeepTheViewDefined) {
  // For 6000 x 100 the thumbnail is 200 x 4, where the two-pixel margins use up the whole short
  // side.
  const std::pair<int32_t, int32_t> sizes[] = {{6000, 100}, {100, 6000}, {30000, 1}, {1, 1}, {2, 200}};
  for (const auto& [w, h] : sizes) {
    for (int32_t scale : {99, 100, 50}) {
      Synced s = at(w, h, 600);
      s.state.previewScale = scale;
      syncView(s.view, s.state);
      // The end point lies beyond the 200-pixel thumbnail, which pushes the view to its limits
      // before the origins are derived.
      dragView(s.view, s.view.viewX, s.view.viewY, 300, 300);
      syncView(s.view, s.state);
      EXPECT_GE(s.state.originX, 0) << w << "x" << h << " at " << scale;
      // The origin must be a valid pixel index, so a side of 1 allows only 0.
      EXPECT_LT(s.state.originX, w) << w << "x" << h << " at " << scale;
      EXPECT_GE(s.state.originY, 0) << w << "x" << h << " at " << scale;
      EXPECT_LT(s.state.originY, h) << w << "x" << h << " at " << scale;
    }
  }
}

TEST(NavigatorThumbnail, TintsUnselectedAndCheckersTransparent) {
  // 8 x 8 RGBA, 8-bit: opaque red except a transparent pixel at (0, 0) and
  // (4, 0); a mask of 0 on column 7.
  const int32_t w = 8, h = 8;
  std::vector<uint8_t> image(static_cast<size_t>(w) * h * 4);
  std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 255);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &image[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = 250, p[1] = 10, p[2] = 0, p[3] = 255;
      if (x == 7) mask[static_cast<size_t>(y) * w + x] = 0;
    }
  image[3] = 0;
  image[4 * 4 + 3] = 0;
  HostImage host;
  host.inData = image.data();
  host.inRowBytes = w * 4;
  host.maskData = mask.data();
  host.maskRowBytes = w;
  host.haveMask = true;
  host.width = w;
  host.height = h;
  std::vector<uint8_t> thumb(static_cast<size_t>(w) * h * 3);
  // The thumbnail has the size of the source, so each pixel can be checked at its own coordinates.
  fillThumbnail(host, 4, false, {w, h}, thumb.data());
  auto px = [&](int x, int y) {
    const uint8_t* p = &thumb[(static_cast<size_t>(y) * w + x) * 3];
    // The thumbnail stores blue first; reversing the order lets the expectations read as red,
    // green, blue.
    return std::vector<int>{p[2], p[1], p[0]};  // as red, green, blue
  };
  EXPECT_EQ(px(0, 0), (std::vector<int>{192, 192, 192}));
  // Transparent pixels four columns apart get different greys, because the checker squares are 4
  // pixels wide.
  EXPECT_EQ(px(4, 0), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(px(1, 0), (std::vector<int>{250, 10, 0}));
  // Column 7 has mask 0, so its red is tinted, while column 1 above keeps the source colour.
  EXPECT_EQ(px(7, 3), (std::vector<int>{227, 217, 203}));

  // 16-bit: colours >> 7 capped at 255, alpha 2 x (a >> 8) capped.
  const uint16_t wide[4] = {32768, 256, 12800, 16384};  // alpha 128
  std::vector<uint8_t> bytes(8);
  // Writes the low byte first, the order in which the 16-bit samples are read.
  for (int c = 0; c < 4; ++c) bytes[2 * c] = wide[c] & 0xFF, bytes[2 * c + 1] = wide[c] >> 8;
  HostImage one;
  one.inData = bytes.data();
  one.inRowBytes = 8;
  one.width = one.height = 1;
  uint8_t out[4 * 4 * 3] = {};
  fillThumbnail(one, 4, true, {4, 4}, out);
  // Alpha 128 leaves 127 parts of the checker grey: (24384 + 32640) / 255 = 223. Red is 32768 >> 7
  // = 256, capped to 255.
  EXPECT_EQ(out[2], (127 * 192 + 128 * 255) / 255);  // red 255 over grey 192
  EXPECT_EQ(out[1], (127 * 192 + 128 * 2) / 255);
  EXPECT_EQ(out[0], (127 * 192 + 128 * 100) / 255);
}

}  // namespace
}  // namespace lumivex

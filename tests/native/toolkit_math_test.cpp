#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/skin_math.h"
#include "toolkit/text_math.h"

namespace lumivex {
namespace {

struct TileCase {
  int left, top, right, bottom, tileWidth, tileHeight;
};

// Applies a plan to a surface of tile coordinates and checks that every
// pixel of the rectangle got its bitmap pixel (x mod w, y mod h) exactly once
// and nothing outside was touched.
void checkPlan(const TileCase& c) {
  const int margin = 3;
  const int x0 = c.left - margin, y0 = c.top - margin;
  const int w = c.right - c.left + 2 * margin, h = c.bottom - c.top + 2 * margin;
  std::vector<int> hits(static_cast<size_t>(w) * h, 0);
  std::vector<int> source(static_cast<size_t>(w) * h, -1);
  for (const TileBlit& b : tilePlan(c.left, c.top, c.right, c.bottom, c.tileWidth, c.tileHeight)) {
    ASSERT_GT(b.width, 0);
    ASSERT_GT(b.height, 0);
    ASSERT_LE(b.sourceX + b.width, c.tileWidth);
    ASSERT_LE(b.sourceY + b.height, c.tileHeight);
    for (int j = 0; j < b.height; ++j)
      for (int i = 0; i < b.width; ++i) {
        const int x = b.x + i - x0, y = b.y + j - y0;
        ASSERT_TRUE(x >= 0 && x < w && y >= 0 && y < h);
        ++hits[static_cast<size_t>(y) * w + x];
        source[static_cast<size_t>(y) * w + x] = (b.sourceY + j) * c.tileWidth + (b.sourceX + i);
      }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = x + x0, sy = y + y0;
      const bool inside = sx >= c.left && sx < c.right && sy >= c.top && sy < c.bottom;
      const size_t k = static_cast<size_t>(y) * w + x;
      ASSERT_EQ(hits[k], inside ? 1 : 0) << "at " << sx << "," << sy;
      if (inside) {
        ASSERT_EQ(source[k], wrap(sy, c.tileHeight) * c.tileWidth + wrap(sx, c.tileWidth));
      }
    }
}

TEST(TilePlan, EveryPixelGetsTheTilePixelOfItsSurfacePosition) {
  const TileCase cases[] = {
      {0, 0, 1, 1, 300, 300},          // one pixel
      {37, 53, 341, 320, 300, 300},    // odd offsets across a tile seam
      {299, 299, 301, 301, 300, 300},  // four tiles meet
      {0, 0, 600, 640, 300, 300},      // whole tiles
      {5, 621, 455, 637, 300, 300},    // a hint line
      {-7, -3, 20, 9, 11, 5},          // negative coordinates wrap the same way
      {3, 1, 40, 2, 1, 1},             // 1 x 1 tile
      {10, 10, 11, 50, 7, 3},          // one column
  };
  for (const TileCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom << " tile "
                                      << c.tileWidth << "x" << c.tileHeight);
    checkPlan(c);
  }
}

TEST(TilePlan, NothingForEmptyRectanglesOrTilesWithoutArea) {
  EXPECT_TRUE(tilePlan(5, 5, 5, 20, 300, 300).empty());
  EXPECT_TRUE(tilePlan(5, 20, 30, 10, 300, 300).empty());
  EXPECT_TRUE(tilePlan(0, 0, 10, 10, 0, 300).empty());
  EXPECT_TRUE(tilePlan(0, 0, 10, 10, 300, 0).empty());
}

TEST(TilePlan, WholeTileIsOneBlit) {
  const auto plan = tilePlan(300, 600, 600, 900, 300, 300);
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].sourceX, 0);
  EXPECT_EQ(plan[0].sourceY, 0);
}

TEST(BlankSkin, SizeComesFromTheIdBits) {
  EXPECT_EQ(blankSkinSize((7u << 16) | 9u).width, 9);
  EXPECT_EQ(blankSkinSize((7u << 16) | 9u).height, 7);
  EXPECT_EQ(blankSkinSize(130).height, 0);              // an id below 65536 has no height
  EXPECT_EQ(blankSkinSize(0xFFFFFFFFu).width, 0x3FF);   // bits above 9 and 25 are ignored
  EXPECT_EQ(blankSkinSize(0xFFFFFFFFu).height, 0x3FF);
}

constexpr size_t kHintLimit = 200;

std::string hint(const char* caption, uint32_t state) {
  char out[kHintLimit + 1];
  hintText(caption, state, out, kHintLimit);
  return out;
}

TEST(HintText, PartsOfACaption) {
  const std::string long201(201, 'x');
  const std::string at201 = std::string(200, 'a') + "@second";
  const std::string at199 = std::string(199, 'a') + "@second";
  struct Case {
    std::string caption;
    uint32_t state;
    std::string expected;
  } cases[] = {
      {"Line Width Draft@Line Width Fine", 1, "Line Width Draft"},
      {"Line Width Draft@Line Width Fine", 2, "Line Width Fine"},
      {"Line Width Draft@Line Width Fine", 0, ""},
      {"Sharpness/Contrast", 1, "Sharpness/Contrast"},
      {"Sharpness/Contrast", 2, ""},  // no second part: the line is cleared
      {"A@B@C", 2, "B@C"},            // only the first '@' splits
      {"@B", 1, ""},
      {"", 1, ""},
      {long201, 1, std::string(200, 'x')},  // at most 200 characters
      {at201, 2, ""},                        // '@' beyond the first 200 characters does not count
      {at199, 2, "second"},
      {"x@y", 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(hint(c.caption.c_str(), c.state), c.expected) << c.caption << " " << c.state;
}

TEST(CopyBounded, CutsOverlongTextAndReadsNullAsEmpty) {
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  copyBounded(buffer, 5, "abcdefgh");
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(buffer[5], '#');  // nothing written past the given size
  copyBounded(buffer, sizeof buffer, nullptr);
  EXPECT_STREQ(buffer, "");
  copyBounded(buffer, 1, "abc");
  EXPECT_STREQ(buffer, "");
  copyBounded(buffer, sizeof buffer, "1234567");
  EXPECT_STREQ(buffer, "1234567");
}

TEST(CutToFolder, KeepsThePathUpToTheLastBackslash) {
  struct Case {
    const char* path;
    const char* folder;
  } cases[] = {
      {"C:\\Hosts\\Plug-ins\\Lumivex2(x64).8bf", "C:\\Hosts\\Plug-ins\\"},
      {"Lumivex2.8bf", "Lumivex2.8bf"},  // no backslash: whole
      {"\\module.8bf", "\\module.8bf"},  // only the first character is a backslash: whole
      {"a\\", "a\\"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.path);
    cutToFolder(buffer);
    EXPECT_STREQ(buffer, c.folder) << c.path;
  }
}

TEST(MouseMessages, RangeOfTheLowWord) {
  EXPECT_FALSE(isMouseMessage(0x1FF));
  EXPECT_TRUE(isMouseMessage(0x200));   // WM_MOUSEMOVE
  EXPECT_TRUE(isMouseMessage(0x20E));   // WM_MOUSEHWHEEL
  EXPECT_FALSE(isMouseMessage(0x20F));
  EXPECT_TRUE(isMouseMessage(0x10201)); // only the low 16 bits count
  EXPECT_FALSE(isMouseMessage(0x000F)); // WM_PAINT
}

}  // namespace
}  // namespace lumivex

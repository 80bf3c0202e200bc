/*
 * Converts between image pixels, thumbnail pixels and ten-thousandths of the thumbnail.
 * makeNavigatorView sets up a view, dragView moves it in thumbnail pixels, and syncView resizes it
 * for a new scale and publishes its corner as the origin in image pixels. Products are formed in
 * 64 bits, because image sides times these factors can exceed 32.
 */
#include "dialog/preview/navigator_math.h"

#include <algorithm>

namespace lumivex {

// An image of 6000 x 4000 gives 4000 * 200 / 6000 = 133, cut to 132, so the navigator is 200 x
// 132.
NavigatorSize navigatorSize(int32_t imageWidth, int32_t imageHeight) {
  const int64_t w = std::max(imageWidth, 1);
  const int64_t h = std::max(imageHeight, 1);
  NavigatorSize size{kNavigatorLongSide, kNavigatorLongSide};
  if (h < w)
    size.height = static_cast<int32_t>((h * kNavigatorLongSide / w) & ~int64_t{3});
  else
    size.width = static_cast<int32_t>((w * kNavigatorLongSide / h) & ~int64_t{3});
  // Beyond 50:1 the short side would be 0, and the view fractions divide by it.
  size.width = std::max(size.width, kNavigatorMinSide);
  size.height = std::max(size.height, kNavigatorMinSide);
  return size;
}

int32_t smallImageLevel(int32_t imageWidth, int32_t imageHeight, int32_t previewWidth) {
  const int64_t c = previewWidth;
  // The smaller level is tested first, as such an image meets both conditions. For a preview width
  // of 800 the limits are 880 and 1760: a 900 x 500 image gives 1.
  if (imageWidth < (c * 11) / 10 && imageHeight < 660) return 2;
  if (imageWidth < (c * 22) / 10 && imageHeight < 1320) return 1;
  return 0;
}

namespace {
int32_t limitSide(int64_t side, int32_t thumbnailSide, int32_t border) {
  side = std::max<int64_t>(side, kViewMinSide);
  // The upper limit is applied last and wins: a thumbnail side of 12 with border 4 gives 8,
  // although kViewMinSide is 10.
  return static_cast<int32_t>(std::min<int64_t>(side, thumbnailSide - border));
}
}  // namespace

NavigatorView makeNavigatorView(NavigatorSize thumbnail, int32_t previewWidth, int32_t imageWidth,
                                int32_t imageHeight) {
  NavigatorView view;
  view.width = thumbnail.width;
  view.height = thumbnail.height;
  view.previewWidth = previewWidth;
  view.imageWidth = std::max(imageWidth, 1);
  view.imageHeight = std::max(imageHeight, 1);
  // The size for 100 %: a 600 pixel preview of a 6000 pixel image covers 200 * 600 / 6000 = 20
  // thumbnail pixels.
  view.viewWidth = limitSide(int64_t{view.width} * previewWidth / view.imageWidth, view.width, 4);
  view.viewHeight = limitSide(int64_t{view.height} * view.previewHeight / view.imageHeight, view.height, 4);
  return view;
}

bool syncView(NavigatorView& view, ViewState& state) {
  bool redraw = false;
  if (state.previewScale != view.scale) {
    view.scale = state.previewScale;
    ++state.changeCounter;
    const int64_t scale = std::max(view.scale, 1);
    // At scale 50 the same image gives 600 * 200 * 100 / 6000 / 50 = 40, twice the width at 100.
    view.viewWidth =
        limitSide(int64_t{view.previewWidth} * view.width * 100 / view.imageWidth / scale, view.width, 2);
    view.viewHeight =
        limitSide(int64_t{view.previewHeight} * view.height * 100 / view.imageHeight / scale, view.height, 2);
    // Needs the new view size: a view at 175 that grows to 40 moves back to 200 - 40 - 2 = 158.
    view.viewX = std::min(std::max(view.viewX, 0), view.width - view.viewWidth - 2);
    view.viewY = std::min(std::max(view.viewY, 0), view.height - view.viewHeight - 2);
    redraw = true;
  }
  const int32_t xFraction = static_cast<int32_t>(int64_t{view.viewX} * 10000 / std::max(view.width, 1));
  const int32_t yFraction = static_cast<int32_t>(int64_t{view.viewY} * 10000 / std::max(view.height, 1));
  // The last fractions start at -1, so the first call counts as a change in both directions.
  if (xFraction != view.lastXFraction) ++state.changeCounter;
  if (yFraction != view.lastYFraction) ++state.changeCounter;
  view.lastXFraction = xFraction;
  view.lastYFraction = yFraction;
  // A view at 50 of 200 has the fraction 2500, which in a 6000 pixel image is column 1500.
  state.originX = static_cast<int32_t>(int64_t{view.imageWidth} * xFraction / 10000);
  state.originY = static_cast<int32_t>(int64_t{view.imageHeight} * yFraction / 10000);
  return redraw;
}

bool dragView(NavigatorView& view, int32_t grabX, int32_t grabY, int32_t dx, int32_t dy) {
  // In a 200 pixel thumbnail a 20 pixel view stops at 178, however far the mouse goes.
  const int32_t x = std::min(std::max(grabX + dx, 2), view.width - view.viewWidth - 2);
  const int32_t y = std::min(std::max(grabY + dy, 2), view.height - view.viewHeight - 2);
  if (x == view.viewX && y == view.viewY) return false;
  view.viewX = x;
  view.viewY = y;
  return true;
}

int32_t packNavigatorView(int32_t viewX, int32_t viewY) {
  return static_cast<int32_t>(((static_cast<uint32_t>(viewY) << 9) & 0x3FFFF) | (static_cast<uint32_t>(viewX) & 0x1FF));
}

void fillThumbnail(const HostImage& host, int32_t planes, bool sixteenBit, NavigatorSize size, uint8_t* bgr) {
  if (!bgr || !host.inData || host.width < 1 || host.height < 1) return;
  const bool masked = host.haveMask && host.maskData;
  const int32_t bytes = sixteenBit ? 2 : 1;
  auto sample = [&](const uint8_t* at) -> int32_t { return sixteenBit ? (at[0] | (at[1] << 8)) : at[0]; };
  static const int32_t tint[3] = {227, 217, 203};
  for (int32_t j = 0; j < size.height; ++j) {
    // Takes one host pixel per thumbnail pixel, without averaging; since j stays below
    // size.height, sy stays below host.height.
    const int64_t sy = int64_t{j} * host.height / size.height;
    for (int32_t i = 0; i < size.width; ++i) {
      const int64_t sx = int64_t{i} * host.width / size.width;
      const int32_t m = masked ? host.maskData[sy * host.maskRowBytes + sx] : 255;
      const uint8_t* pixel = host.inData + sy * host.inRowBytes + sx * planes * bytes;
      int32_t colour[3];
      int32_t alpha = 255;
      for (int c = 0; c < 3; ++c) {
        const int32_t s = sample(pixel + c * bytes);
        // For 16-bit samples 16384 becomes 128, and 32768 becomes 256, which the limit turns into
        // 255.
        colour[c] = sixteenBit ? std::min(s >> 7, 255) : s;
      }
      if (planes == 4) {
        const int32_t s = sample(pixel + 3 * bytes);
        alpha = sixteenBit ? std::min(2 * (s >> 8), 255) : s;
      }
      // Columns 0 to 3 of rows 0 to 3 get 192, the next four columns 255.
      const int32_t k = ((i >> 2) & 1) == ((j >> 2) & 1) ? 192 : 255;
      uint8_t* out = bgr + 3 * (int64_t{j} * size.width + i);
      for (int c = 0; c < 3; ++c) {
        // Mask 255 leaves the colour, mask 0 gives the tint. Alpha then mixes the result over the
        // checkerboard, and 2 - c stores red last.
        const int32_t t = (m * (colour[c] - tint[c]) + 255 * tint[c]) / 255;
        out[2 - c] = static_cast<uint8_t>(((255 - alpha) * k + alpha * t) / 255);
      }
    }
  }
}

}  // namespace lumivex

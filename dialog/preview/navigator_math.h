#pragma once
// The navigator's arithmetic, free of any window: its size and the dialog's
// small-image level, the view rectangle for a scale, the view fractions and
// origin that renders read (syncView), drags, and the thumbnail.
#include <cstdint>

#include "engine/pipeline/render_job.h"

namespace lumivex {

constexpr int32_t kNavigatorLongSide = 200;
constexpr int32_t kNavigatorMinSide = 4;  // however extreme the aspect
constexpr int32_t kViewMinSide = 10;

struct NavigatorSize {
  int32_t width;
  int32_t height;
};

// The long side is 200; the short side follows the aspect, cut to a
// multiple of 4 and at least 4.
NavigatorSize navigatorSize(int32_t imageWidth, int32_t imageHeight);

// 2 for an image that fits the preview box, 1 for one up to twice as large,
// else 0 (which scale selectors the dialog shows).
int32_t smallImageLevel(int32_t imageWidth, int32_t imageHeight, int32_t previewWidth);

// The navigator's view rectangle inside its thumbnail and what it last
// published.
struct NavigatorView {
  int32_t width = 0;  // thumbnail
  int32_t height = 0;
  int32_t viewX = 0;
  int32_t viewY = 0;
  int32_t viewWidth = 0;
  int32_t viewHeight = 0;
  int32_t previewWidth = 0;
  int32_t previewHeight = 600;
  int32_t imageWidth = 1;
  int32_t imageHeight = 1;
  int32_t lastXFraction = -1;
  int32_t lastYFraction = -1;
  int32_t scale = 99;
};

// A new navigator: view at (0, 0), scale Fit, nothing published yet.
NavigatorView makeNavigatorView(NavigatorSize thumbnail, int32_t previewWidth, int32_t imageWidth,
                                int32_t imageHeight);

// Before every preview render: follows a new scale (view size, view kept
// inside), publishes the position in ten-thousandths of the thumbnail and
// the origin in image pixels; every change counts in the change counter.
// True when the view rectangle has to be redrawn.
bool syncView(NavigatorView& view, ViewState& state);

// A drag from the view position at the grab by (dx, dy) mouse pixels: the
// rectangle stays 2 pixels inside the thumbnail. True when it moved.
bool dragView(NavigatorView& view, int32_t grabX, int32_t grabY, int32_t dx, int32_t dy);

// packedValue / setPackedValue of the navigator: view y in bits 9..17, x in 0..8.
int32_t packNavigatorView(int32_t viewX, int32_t viewY);

// The thumbnail of the host image: 3-byte blue-green-red pixels, rows of
// size.width pixels top-down, unselected parts tinted towards the preview's
// background, transparent parts over a 4 x 4 checkerboard.
void fillThumbnail(const HostImage& host, int32_t planes, bool sixteenBit, NavigatorSize size, uint8_t* bgr);

}  // namespace lumivex

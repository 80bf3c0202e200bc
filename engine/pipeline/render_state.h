#pragma once
// A run's render state: the view, the image's geometry and where to read it.
// Whoever runs renders owns it (the module keeps one as long as it is
// loaded) and hands it to the jobs through their context.
#include <cstdint>

namespace lumivex {

constexpr int32_t kScaleFit = 99;
constexpr int32_t kPreviewHeight = 600;
constexpr int32_t kMinPreviewWidth = 600;
constexpr int32_t kMaxPreviewWidth = 900;

// What part of the image the preview shows: the one value the navigator, the
// scale selectors and the renders share.
struct ViewState {
  int32_t previewScale = kScaleFit;  // 99 Fit, else 100 or 50
  int32_t changeCounter = 0;         // moves with every change of the view
  int32_t originX = 0;               // image pixel at the preview's top left
  int32_t originY = 0;
};

struct RenderState {
  ViewState view;
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  int32_t sixteenBit = 0;
  double fitFactor = 1.0;
  int16_t previewWidth = kMinPreviewWidth;
  int32_t fitFlag = 0;
  const uint8_t* readSource = nullptr;
  const uint8_t* readMask = nullptr;
  int32_t readRowBytes = 0;
  int32_t readMaskRowBytes = 0;
  int32_t shape1 = 0;
  int32_t shape2 = 0;
};

// The start selector's reset of the four module-wide ray kernels.
void resetKernelsForRun();

}  // namespace lumivex

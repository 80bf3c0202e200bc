#pragma once
// Module-wide render state: lives as long as the module is loaded, shared by
// the entry, the pass pipeline and the dialog.
#include <cstdint>

namespace lumivex {

constexpr int32_t kScaleFit = 99;
constexpr int32_t kPreviewHeight = 600;
constexpr int32_t kMinPreviewWidth = 600;
constexpr int32_t kMaxPreviewWidth = 900;

struct RenderState {
  int32_t previewScale = kScaleFit;  // 99 Fit, else 100 or 50
  int32_t viewOriginX = 0;
  int32_t viewOriginY = 0;
  int32_t viewChangeCounter = 0;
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

extern RenderState gRenderState;

// The start selector's reset of the four module-wide ray kernels.
void resetKernelsForRun();

}  // namespace lumivex

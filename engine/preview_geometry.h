#pragma once
// Preview width and fit factor of a run, from the image size and the preview
// width kept from the previous run.
#include <cstdint>

namespace lumivex {

struct PreviewGeometry {
  int16_t previewWidth;
  double fitFactor;
};

PreviewGeometry computePreviewGeometry(int32_t imageWidth, int32_t imageHeight, int16_t currentPreviewWidth);

}  // namespace lumivex

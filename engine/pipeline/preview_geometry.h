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

// How much of the preview's buffers an interactive render fills: the whole
// image at Fit (scale 99), else the part a scale of 100 or 50 percent shows;
// never more than previewWidth x 600.
struct PreviewExtent {
  int32_t columns;
  int32_t rows;
};
PreviewExtent previewExtent(int32_t imageWidth, int32_t imageHeight, int32_t previewWidth, int32_t scale);

}  // namespace lumivex

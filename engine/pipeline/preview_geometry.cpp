#include "engine/pipeline/preview_geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/pipeline/render_state.h"

namespace lumivex {

PreviewGeometry computePreviewGeometry(int32_t imageWidth, int32_t imageHeight, int16_t currentPreviewWidth) {
  const double aspect = static_cast<double>(imageWidth) / imageHeight;
  // std::lround rounds halves away from zero; far beyond int32 it saturates below.
  int64_t candidate = currentPreviewWidth;
  if (aspect > 1) candidate = static_cast<int64_t>(std::min(std::round(aspect * kPreviewHeight), 1e9));
  int64_t width = std::min<int64_t>(imageWidth, candidate);
  width = std::clamp<int64_t>(width, kMinPreviewWidth, kMaxPreviewWidth) & ~int64_t{3};

  double fit = aspect > 1 ? static_cast<double>(imageWidth) / width : imageHeight / 600.0;
  if (fit < 1) fit = 1;
  return {static_cast<int16_t>(width), fit};
}

PreviewExtent previewExtent(int32_t imageWidthIn, int32_t imageHeightIn, int32_t previewWidthIn, int32_t scale) {
  const int64_t previewWidth = previewWidthIn;
  const int64_t imageWidth = std::max(imageWidthIn, 1);
  const int64_t imageHeight = std::max(imageHeightIn, 1);
  int64_t width = previewWidth;
  int64_t height = kPreviewHeight;
  if (scale == kScaleFit) {
    if (imageWidth > (previewWidth * imageHeight) / kPreviewHeight) {
      height = (previewWidth * imageHeight) / imageWidth;
    } else {
      width = (imageWidth * kPreviewHeight) / imageHeight;
    }
    if (imageWidth < previewWidth && imageHeight < kPreviewHeight) {
      width = imageWidth;
      height = imageHeight;
    }
  } else {
    const int64_t z = scale;
    if ((z * imageWidth) / 100 < width) width = (z * imageWidth) / 100;
    if ((z * imageHeight) / 100 < kPreviewHeight) height = (z * imageHeight) / 100;
  }
  width = std::clamp<int64_t>(width, 0, std::max<int64_t>(previewWidth, 0));
  height = std::clamp<int64_t>(height, 0, kPreviewHeight);
  return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

}  // namespace lumivex

#include "engine/preview_geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/render_state.h"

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

}  // namespace lumivex

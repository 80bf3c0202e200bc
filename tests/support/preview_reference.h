#pragma once
// The preview bitmap that the filter dialog shows for a settings record, a
// scale and a navigator position, computed without any window: the host
// image reduced as the preview reduces it, one interactive render through
// the engine from fresh kernels, the display conversion and the frame.
// Tests compare the dialog's pixels with it.
#include <cstdint>
#include <vector>

#include "dialog/preview/navigator_math.h"
#include "engine/pipeline/preview_geometry.h"
#include "engine/pipeline/render_job.h"

namespace lumivex {

// The dialog as an interactive render sees it, without widgets: parameters
// come from the record, input never interrupts, the navigator's view is the
// one given. Renders into surface.
class PreviewRenderHost final : public InteractiveHost {
 public:
  PreviewRenderHost(PreviewSurface& surface, const NavigatorView& navigator)
      : surface_(surface), navigator_(navigator) {}
  PreviewSurface& preview() override { return surface_; }
  void renderStarting() override {}
  void advanceProgress(int32_t) override {}
  int pollInput() override { return 0; }
  void renderFinished() override {}
  bool readControls(const uint8_t*, int32_t*) override { return false; }
  void showParameters(const uint8_t*, const int32_t*) override {}
  void syncView(ViewState& view) override;  // the navigator's syncView, as the dialog's
  void allowViewChanges(bool) override {}
  void requestRepaint() override {}
  uint32_t tickCount() override { return 1; }

 private:
  PreviewSurface& surface_;
  NavigatorView navigator_;
};

// The navigator as the user left it: made at Fit, switched to scale, then
// dragged to (viewX, viewY).
NavigatorView navigatorAt(int32_t imageWidth, int32_t imageHeight, int32_t previewWidth, int32_t scale,
                          int32_t viewX, int32_t viewY);

struct ReferenceView {
  int32_t scale = 99;  // 99 Fit, 100 or 50
  // The navigator's view corner in thumbnail pixels after the user moved it
  // at this scale; a new scale first keeps it inside as the navigator does.
  int32_t viewX = 0;
  int32_t viewY = 0;
};

struct ReferencePreview {
  int32_t width = 0;  // the bitmap: previewWidth x 600
  int32_t height = 0;
  std::vector<uint8_t> bgr;  // 3 bytes per pixel, top-down, framed
  int32_t imageColumns = 0;  // the rendered part; beyond it the background
  int32_t imageRows = 0;
  int32_t originX = 0;  // image pixel at the top left (0 at Fit)
  int32_t originY = 0;
};

// record: the 64-byte settings record (its Preview toggle included).
// geometry: the run's preview width and fit factor (computePreviewGeometry).
// Uses and restores the module-wide render state; leaves the kernels reset.
ReferencePreview referencePreview(const HostImage& host, int32_t planes, bool sixteenBit, const uint8_t* record,
                                  PreviewGeometry geometry, ReferenceView view);

}  // namespace lumivex

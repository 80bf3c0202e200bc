/*
 * Renders one preview off screen and returns it as a framed BGR bitmap. The host image is reduced
 * to fit into a source buffer, the global gRenderState is set up for the requested scale, and
 * runRender works through a stub host that owns the surface and a navigator placed beforehand.
 * View origins travel through gRenderState, so they are read before the saved state is put back.
 * Kernels are reset after each of the two state changes, before the render and after the restore.
 */
#include "toolkit/preview_reference.h"

#include <cstring>
#include <memory>

#include "engine/render_state.h"
#include "engine/working_buffers.h"
#include "toolkit/navigator_math.h"
#include "toolkit/preview_math.h"

namespace lumivex {

namespace {

// The dialog as an interactive render sees it, without widgets: the
// parameters come from the record, input never interrupts.
class ReferenceHost final : public InteractiveHost {
 public:
  explicit ReferenceHost(const NavigatorView& navigator) : navigator_(navigator) {}
  PreviewSurface& preview() override { return surface; }
  void advanceProgress(int32_t) override {}
  int pollInput() override { return 0; }
  bool takePreviewOnRequest() override { return false; }
  void setPreviewToggleOn() override {}
  bool hasCanvas() override { return false; }
  int32_t widgetValue(int) override { return 0; }
  void setWidgetValue(int, int32_t) override {}
  void setScaleSelectorsInput(bool) override {}
  // The render keeps its view in gRenderState while the navigator arithmetic takes a ViewState, so
  // the fields are copied in and the counter and origin copied back. The scale is input here and
  // is not written back.
  void syncView() override {
    ViewState state{gRenderState.previewScale, gRenderState.viewChangeCounter, gRenderState.viewOriginX,
                    gRenderState.viewOriginY};
    lumivex::syncView(navigator_, state);
    gRenderState.viewChangeCounter = state.changeCounter;
    gRenderState.viewOriginX = state.originX;
    gRenderState.viewOriginY = state.originY;
  }
  void renderFinished() override {}
  void requestRepaint() override {}
  // A constant clock makes every interval measured with it zero, so elapsed time cannot influence
  // the render.
  uint32_t tickCount() override { return 1; }

  PreviewSurface surface;

 private:
  NavigatorView navigator_;
};

// The navigator as the user left it: made at Fit, switched to the scale,
// then moved.
NavigatorView navigatorAt(const HostImage& host, int32_t previewWidth, const ReferenceView& view) {
  // The order matters: syncView first applies the scale to the fresh navigator, and the move is
  // then measured from the position that leaves. With the navigator at x 10 and a wanted x of 25,
  // dragView gets a displacement of 15.
  NavigatorView navigator =
      makeNavigatorView(navigatorSize(host.width, host.height), previewWidth, host.width, host.height);
  ViewState state{view.scale, 0, 0, 0};
  syncView(navigator, state);
  if (view.viewX != navigator.viewX || view.viewY != navigator.viewY)
    dragView(navigator, navigator.viewX, navigator.viewY, view.viewX - navigator.viewX, view.viewY - navigator.viewY);
  return navigator;
}

}  // namespace

ReferencePreview referencePreview(const HostImage& host, int32_t planes, bool sixteenBit, const uint8_t* record,
                                  PreviewGeometry geometry, ReferenceView view) {
  ReferencePreview result;
  const int32_t width = previewBitmapSide(geometry.previewWidth);
  const int32_t height = previewBitmapSide(kPreviewHeight);
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> source(pixels * planes, 0);
  std::vector<uint8_t> output(pixels * planes, 0);
  // Without a host mask the vector stays empty and null is passed on instead of its data pointer.
  std::vector<uint8_t> mask(host.haveMask ? pixels : 0, 0);

  // The reduction uses the context's single-precision fit factor, as the dialog does.
  const double ratio = static_cast<float>(geometry.fitFactor);
  const PreviewExtent fit = previewExtent(host.width, host.height, width, kScaleFit);
  reduceHostImage(host, planes, sixteenBit, ratio,
                  {source.data(), host.haveMask ? mask.data() : nullptr, width, fit.columns, fit.rows});

  // A full copy, so that whatever the render changes in the global state is undone as well, not
  // just the fields set below.
  const RenderState saved = gRenderState;
  gRenderState.imageWidth = host.width;
  gRenderState.imageHeight = host.height;
  gRenderState.sixteenBit = sixteenBit ? 1 : 0;
  gRenderState.fitFactor = geometry.fitFactor;
  gRenderState.previewWidth = static_cast<int16_t>(width);
  gRenderState.previewScale = view.scale;
  resetKernelsForRun();

  ReferenceHost ui(navigatorAt(host, width, view));
  ui.surface.source = source.data();
  ui.surface.output = output.data();
  ui.surface.mask = host.haveMask ? mask.data() : nullptr;
  ui.surface.width = width;
  ui.surface.imageColumns = fit.columns;
  ui.surface.imageRows = fit.rows;
  ui.surface.dataReady = true;

  auto context = std::make_unique<RenderContext>();
  // The record must hold at least kRecordLength readable bytes.
  std::memcpy(context->workingBlock, record, kRecordLength);
  context->planes = planes;
  context->host = &host;
  context->interactive = &ui;
  auto job = std::make_unique<RenderJob>();
  initRenderJob(*job, context.get());
  // Declared outside the if so the buffers outlive runRender, which reaches them through the job's
  // entries. When allocation fails the render is skipped and the conversion below works on the
  // zero-filled output.
  WorkingBuffers buffers;
  if (buffers.allocate(width, 1, 1)) {
    std::copy(std::begin(buffers.buffers), std::end(buffers.buffers), job->buffers);
    runRender(*job);
  }

  result.width = width;
  result.height = height;
  // Taken from the surface and not from fit, so an extent changed during the render is respected.
  result.imageColumns = ui.surface.imageColumns;
  result.imageRows = ui.surface.imageRows;
  result.originX = gRenderState.viewOriginX;
  result.originY = gRenderState.viewOriginY;
  gRenderState = saved;
  resetKernelsForRun();

  // Conversion happens in place and needs the plane count; framing takes none, so it has to come
  // second. The resize then leaves three bytes per pixel.
  convertForDisplay(output.data(), planes, width, height, result.imageColumns, result.imageRows);
  framePreview(output.data(), width, height);
  output.resize(pixels * 3);
  result.bgr = std::move(output);
  return result;
}

}  // namespace lumivex

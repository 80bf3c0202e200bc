/*
 * Renders a preview without a dialog, to give tests a reference picture. The host image is reduced
 * to the fitted size, the render pipeline runs over that surface with a PreviewRenderHost standing
 * in for the interactive side, and the output is converted and framed for display. The navigator
 * is first moved to the requested view, so that the run sees the same scale and position as the
 * caller asked for.
 */
#include "tests/support/preview_reference.h"

#include <cstring>
#include <memory>

#include "dialog/preview/preview_math.h"
#include "engine/pipeline/render_state.h"
#include "engine/pipeline/working_buffers.h"

namespace lumivex {

// The qualified name is needed: inside the class, plain syncView would find this member instead of
// the free function.
void PreviewRenderHost::syncView(ViewState& view) { lumivex::syncView(navigator_, view); }

NavigatorView navigatorAt(int32_t imageWidth, int32_t imageHeight, int32_t previewWidth, int32_t scale,
                          int32_t viewX, int32_t viewY) {
  NavigatorView navigator =
      makeNavigatorView(navigatorSize(imageWidth, imageHeight), previewWidth, imageWidth, imageHeight);
  ViewState state{scale, 0, 0, 0};
  lumivex::syncView(navigator, state);
  // The drag is given as a displacement from the position syncView left, so it must come after
  // that call. From viewX 40 to a wanted 100 it passes 60.
  if (viewX != navigator.viewX || viewY != navigator.viewY)
    dragView(navigator, navigator.viewX, navigator.viewY, viewX - navigator.viewX, viewY - navigator.viewY);
  return navigator;
}

ReferencePreview referencePreview(const HostImage& host, int32_t planes, bool sixteenBit, const uint8_t* record,
                                  PreviewGeometry geometry, ReferenceView view) {
  ReferencePreview result;
  const int32_t width = previewBitmapSide(geometry.previewWidth);
  const int32_t height = previewBitmapSide(kPreviewHeight);
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> source(pixels * planes, 0);
  std::vector<uint8_t> output(pixels * planes, 0);
  std::vector<uint8_t> mask(host.haveMask ? pixels : 0, 0);

  // The reduction uses the context's single-precision fit factor, as the dialog does.
  const double ratio = static_cast<float>(geometry.fitFactor);
  // The extent is always that of the fitted scale, whatever view.scale asks for; the requested
  // scale reaches the render through state and the navigator.
  const PreviewExtent fit = previewExtent(host.width, host.height, width, kScaleFit);
  reduceHostImage(host, planes, sixteenBit, ratio,
                  {source.data(), host.haveMask ? mask.data() : nullptr, width, fit.columns, fit.rows});

  RenderState state;
  state.imageWidth = host.width;
  state.imageHeight = host.height;
  state.sixteenBit = sixteenBit ? 1 : 0;
  state.fitFactor = geometry.fitFactor;
  state.previewWidth = static_cast<int16_t>(width);
  state.view.previewScale = view.scale;
  resetKernelsForRun();

  PreviewSurface surface;
  surface.source = source.data();
  surface.output = output.data();
  surface.mask = host.haveMask ? mask.data() : nullptr;
  surface.width = width;
  surface.imageColumns = fit.columns;
  surface.imageRows = fit.rows;
  surface.dataReady = true;
  PreviewRenderHost ui(surface, navigatorAt(host.width, host.height, width, view.scale, view.viewX, view.viewY));

  auto context = std::make_unique<RenderContext>();
  // Reads kRecordLength bytes, so record must point to at least that many.
  std::memcpy(context->workingBlock, record, kRecordLength);
  context->planes = planes;
  context->host = &host;
  context->interactive = &ui;
  context->state = &state;
  auto job = std::make_unique<RenderJob>();
  initRenderJob(*job, context.get());
  WorkingBuffers buffers;
  // The job receives copies of the entries in buffers, which therefore has to outlive runRender.
  // If allocation fails the render is skipped and the zero-filled output goes on to the
  // conversion.
  if (buffers.allocate(width, 1, 1)) {
    std::copy(std::begin(buffers.buffers), std::end(buffers.buffers), job->buffers);
    runRender(*job);
  }

  result.width = width;
  result.height = height;
  // Read back from surface after the run, not taken from fit.
  result.imageColumns = surface.imageColumns;
  result.imageRows = surface.imageRows;
  result.originX = state.view.originX;
  result.originY = state.view.originY;
  resetKernelsForRun();

  convertForDisplay(output.data(), planes, width, height, result.imageColumns, result.imageRows);
  framePreview(output.data(), width, height);
  // The buffer was sized for planes bytes per pixel; the result keeps three. With four planes, the
  // last quarter is dropped.
  output.resize(pixels * 3);
  result.bgr = std::move(output);
  return result;
}

}  // namespace lumivex

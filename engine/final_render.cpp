/*
 * Renders one frame from start to finish: it resets the global render state, derives the preview
 * geometry, fills a context and a job, allocates the working buffers and runs the pipeline. Each
 * call overwrites gRenderState, so two renders must not overlap. Missing image data or a failed
 * allocation returns memFullErr.
 */
#include "engine/final_render.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/factory_presets.h"
#include "engine/preview_geometry.h"
#include "engine/render_state.h"
#include "engine/working_buffers.h"

namespace lumivex {

int16_t renderFinal(const FinalRenderInput& input) {
  const HostImage& image = input.image;
  if (!image.inData || !image.outData || (image.haveMask && !image.maskData)) return memFullErr;

  // A freshly loaded module, then the start selector's kernel reset.
  gRenderState = RenderState{};
  resetKernelsForRun();
  gRenderState.imageWidth = image.width;
  gRenderState.imageHeight = image.height;
  gRenderState.sixteenBit = input.sixteenBit ? 1 : 0;
  // The width passed in is the one the reset state carries, and the result then replaces it, so
  // the reset must come first.
  const PreviewGeometry geometry = computePreviewGeometry(image.width, image.height, gRenderState.previewWidth);
  gRenderState.previewWidth = geometry.previewWidth;
  gRenderState.fitFactor = geometry.fitFactor;

  std::unique_ptr<RenderContext> context(new (std::nothrow) RenderContext);
  std::unique_ptr<RenderJob> job(new (std::nothrow) RenderJob);
  if (!context || !job) return memFullErr;
  if (input.record)
    std::memcpy(context->workingBlock, input.record, kRecordLength);
  else
    factoryPresetRecord(kDefaultPresetIndex, context->workingBlock);
  context->planes = input.planes;
  context->host = &input.image;
  context->callbacks = input.callbacks;
  initRenderJob(*job, context.get());

  WorkingBuffers buffers;
  if (!buffers.allocate(gRenderState.previewWidth, image.width, image.height)) return memFullErr;
  // A bytewise copy of the entries, so allocate has to fill them first; buffers stays in scope
  // until runRender returns.
  std::memcpy(job->buffers, buffers.buffers, sizeof job->buffers);
  return runRender(*job, input.pipeline ? *input.pipeline : enginePipeline());
}

}  // namespace lumivex

#include "engine/pipeline/render_run.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>

#include "engine/pipeline/preview_geometry.h"
#include "engine/pipeline/render_state.h"
#include "engine/pipeline/working_buffers.h"

namespace lumivex {

namespace {

void applyPreviewGeometry(RenderState& state, int32_t width, int32_t height) {
  state.imageWidth = width;
  state.imageHeight = height;
  const PreviewGeometry geometry = computePreviewGeometry(width, height, state.previewWidth);
  state.previewWidth = geometry.previewWidth;
  state.fitFactor = geometry.fitFactor;
}

// Takes the host's buffers away from the context and tells the stage, on
// every way out of the run.
class HostLinks {
 public:
  HostLinks(RenderContext& context, const HostImage& image, HostCallbacks* callbacks, RunStage* stage)
      : context_(context), stage_(stage) {
    context.host = &image;
    context.callbacks = callbacks;
  }
  ~HostLinks() {
    context_.host = nullptr;
    context_.callbacks = nullptr;
    if (stage_) stage_->jobEnding();
  }
  HostLinks(const HostLinks&) = delete;
  HostLinks& operator=(const HostLinks&) = delete;

 private:
  RenderContext& context_;
  RunStage* stage_;
};

}  // namespace

bool hostImageFits(const HostImage& image, int32_t planes, bool sixteenBit) {
  if (image.width < 1 || image.height < 1 || planes < 3 || planes > 4) return false;
  const int64_t pixelRow = int64_t{image.width} * planes * (sixteenBit ? 2 : 1);
  if (image.inRowBytes < pixelRow || image.outRowBytes < pixelRow) return false;
  return !image.haveMask || image.maskRowBytes >= image.width;
}

int16_t renderRun(RenderContext& context, const HostImage& image, HostCallbacks* callbacks, RunStage* stage,
                  PassPipeline* pipeline) {
  if (!image.inData || !image.outData || (image.haveMask && !image.maskData) || !context.state) return memFullErr;
  RenderState& state = *context.state;
  if (!hostImageFits(image, context.planes, state.sixteenBit != 0)) return filterBadParameters;
  applyPreviewGeometry(state, image.width, image.height);

  std::unique_ptr<RenderJob> job(new (std::nothrow) RenderJob);
  if (!job) return memFullErr;
  initRenderJob(*job, &context);
  WorkingBuffers buffers;
  if (!buffers.allocate(state.previewWidth, image.width, image.height)) return memFullErr;
  std::copy(std::begin(buffers.buffers), std::end(buffers.buffers), job->buffers);

  const HostLinks links(context, image, callbacks, stage);
  int16_t result = stage ? stage->beforeFinalRender(*job) : noErr;
  if (result == noErr) result = runRender(*job, pipeline ? *pipeline : enginePipeline());
  return result;
}

}  // namespace lumivex

#pragma once
// One filter run once its settings record is in the context's working block:
// preview geometry, render job, the five working buffers, an optional stage
// before the final render (the module's dialog) and the final render over the
// host's buffers. The module's continue selector and the command line both
// run exactly this, so they give the same bytes.
#include <cstdint>

#include "engine/pipeline/render_job.h"

namespace lumivex {

// What a caller adds around the job: the module links the job into its
// context and runs the dialog.
class RunStage {
 public:
  virtual ~RunStage() = default;
  // The job and its buffers exist; noErr goes on to the final render.
  virtual int16_t beforeFinalRender(RenderJob& job) = 0;
  // The job is about to be freed (on every way out, exceptions included).
  virtual void jobEnding() = 0;
};

// True when the image has a size and every row of each buffer holds a whole
// row of pixels: `planes` (3 or 4) samples of 1 or 2 bytes, one mask byte.
bool hostImageFits(const HostImage& image, int32_t planes, bool sixteenBit);

// noErr, userCanceledErr, memFullErr (a buffer missing or not allocated) or
// filterBadParameters (the image does not fit its row strides). Uses and
// updates the context's render state (preview width, fit factor, image
// size), whose sixteenBit says how to read the image. Exceptions
// (std::bad_alloc from a table) pass through after everything is freed.
// pipeline null: the engine's own.
int16_t renderRun(RenderContext& context, const HostImage& image, HostCallbacks* callbacks, RunStage* stage,
                  PassPipeline* pipeline = nullptr);

}  // namespace lumivex

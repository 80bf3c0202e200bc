/*
 * Runs one render without a dialog by building a fresh state and context and handing both to
 * renderRun.
 */
#include "engine/pipeline/final_render.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/pipeline/render_run.h"
#include "engine/pipeline/render_state.h"
#include "engine/presets/factory_presets.h"

namespace lumivex {

int16_t renderFinal(const FinalRenderInput& input) {
  // A freshly loaded module's state, then the start selector's kernel reset.
  RenderState state;
  resetKernelsForRun();
  state.sixteenBit = input.sixteenBit ? 1 : 0;

  // The context only points at state, which is declared first and so outlives it. Failed
  // allocation becomes an error code, not an exception.
  std::unique_ptr<RenderContext> context(new (std::nothrow) RenderContext);
  if (!context) return memFullErr;
  context->state = &state;
  if (input.record)
    std::memcpy(context->workingBlock, input.record, kRecordLength);
  else
    factoryPresetRecord(kDefaultPresetIndex, context->workingBlock);
  context->planes = input.planes;
  return renderRun(*context, input.image, input.callbacks, nullptr, input.pipeline);
}

}  // namespace lumivex

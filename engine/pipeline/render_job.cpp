#include "engine/pipeline/render_job.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/worker_pool.h"

namespace lumivex {

namespace {

constexpr int32_t kPollEveryRows = 8;       // interactive: progress strip and mouse
constexpr int32_t kHostCallEveryRows = 32;  // final: host abort and progress

// Bytes of the working block that belong to the record, within the block.
int32_t recordBytes(const RenderContext& context) {
  return std::clamp(context.recordLength, 6, kWorkingBlockBytes);
}

// One pass with its callback rows; returns false to stop.
bool runPass(RenderJob& job, PassPipeline& pipeline, int32_t pass, int32_t every,
             const std::function<bool(int32_t)>& atCallbackRow) {
  job.pass = pass;
  return pipeline.renderPass(job, pass, every, atCallbackRow);
}

int16_t runFinal(RenderJob& job, PassPipeline& pipeline) {
  RenderContext& context = *job.context;
  if (!context.host) return noErr;
  syncParameters(job, false);

  const HostImage& host = *context.host;
  job.planes = context.planes;
  job.source = host.inData;
  job.destination = host.outData;
  job.mask = host.haveMask ? host.maskData : nullptr;
  job.width = host.width;
  job.height = host.height;
  job.rowBytes = host.inRowBytes;
  job.outRowBytes = host.outRowBytes;
  job.maskRowBytes = host.maskRowBytes;
  pipeline.prepareRender(job);

  HostCallbacks* callbacks = context.callbacks;
  const int64_t height = job.height;
  for (int32_t pass = 0; pass < job.passCount; ++pass) {
    // Within a pass the bar runs from base to height; base grows by pass.
    const int64_t base = ((height / 2) * pass) / job.passCount;
    const bool completed = runPass(job, pipeline, pass, kHostCallEveryRows, [&](int32_t row) {
      if (!callbacks) return true;
      if (callbacks->abortRequested()) return false;
      callbacks->progress(static_cast<int32_t>(base + ((height - base) * row) / height), job.height);
      return true;
    });
    if (!completed) return userCanceledErr;
  }
  return noErr;
}

void setPreviewGeometry(RenderJob& job, const PreviewSurface& preview) {
  const RenderContext& context = *job.context;
  job.planes = context.planes;
  job.source = preview.source;
  job.destination = preview.output;
  job.mask = context.host && context.host->haveMask ? preview.mask : nullptr;
  job.width = preview.imageColumns;
  job.height = preview.imageRows;
  job.rowBytes = preview.width * context.planes;
  job.outRowBytes = job.rowBytes;
  job.maskRowBytes = preview.width;
}

enum class Attempt { unchanged, rendered, interrupted };

// outputStale: an interrupted render left part of the display buffer
// overwritten, so even the last rendered settings must be drawn again.
Attempt renderPreviewOnce(RenderJob& job, PassPipeline& pipeline, InteractiveHost& ui, bool outputStale) {
  RenderContext& context = *job.context;
  if (job.passCount < 1) job.passCount = 1;
  ui.renderStarting();
  syncParameters(job, true);

  const int32_t length = recordBytes(context);
  const bool unchanged = std::memcmp(context.workingBlock + 6, job.lastRendered + 6, length - 6) == 0;
  if (unchanged && !job.forceRender && !outputStale) {
    job.skipHistory = 0;
    return Attempt::unchanged;
  }
  // Back to the last rendered settings: redraw them without a new ring entry.
  if (unchanged && outputStale) job.forceRender = 1;

  PreviewSurface& preview = ui.preview();
  preview.renderStartTime = ui.tickCount();
  setPreviewGeometry(job, preview);
  pipeline.prepareRender(job);
  syncParameters(job, true);

  // The strip moves once per 8 rows and so ends at about seven eighths.
  const int32_t total = (preview.imageRows * job.passCount) / 7;
  for (int32_t pass = 0; pass < job.passCount; ++pass) {
    const bool completed = runPass(job, pipeline, pass, kPollEveryRows, [&](int32_t) {
      ui.advanceProgress(total);
      return ui.pollInput() != 1;
    });
    if (!completed) {
      ui.allowViewChanges(true);
      return Attempt::interrupted;
    }
  }
  preview.bitmapUpToDate = false;
  ui.allowViewChanges(true);
  ui.renderFinished();
  return Attempt::rendered;
}

// What was rendered is what the preview shows: it is always the last
// rendered. A forced render (a new scale or view) and an undo or redo render
// add no ring entry when they show the entry the ring stands at; settings
// that changed while such a render ran are recorded like any change, so undo
// and redo reach them.
void recordRender(RenderJob& job) {
  const int32_t length = recordBytes(*job.context);
  const uint8_t* block = job.context->workingBlock;
  const bool quiet = job.forceRender || job.skipHistory;
  const bool atRingEntry =
      job.undoTop == 0 || std::memcmp(block + 6, job.undoRing.slots[job.undoIndex] + 6, length - 6) == 0;
  std::memcpy(job.lastRendered, block, kWorkingBlockBytes);
  if (!quiet || !atRingEntry) {
    job.undoIndex = nextUndoIndex(job.undoIndex);
    job.undoTop = job.undoIndex;
    std::memcpy(job.undoRing.slots[job.undoIndex], job.lastRendered, kWorkingBlockBytes);
  }
  job.forceRender = 0;
  job.skipHistory = 0;
}

// A widget that took a mouse message during the render changed what to show:
// start again with the widgets' new values.
int16_t runInteractive(RenderJob& job, PassPipeline& pipeline, InteractiveHost& ui) {
  // A preview whose buffers could not be made is never rendered into.
  const PreviewSurface& preview = ui.preview();
  if (!preview.source || !preview.output) return memFullErr;
  Attempt attempt;
  bool outputStale = false;
  do {
    attempt = renderPreviewOnce(job, pipeline, ui, outputStale);
    if (attempt == Attempt::interrupted) outputStale = true;
  } while (attempt == Attempt::interrupted);
  if (attempt == Attempt::rendered) recordRender(job);
  return noErr;
}

}  // namespace

// Rows [begin, end) of the pass, then the callback row. The pipeline may
// spread a chunk over threads; callbacks stay on this thread.
bool PassPipeline::renderPass(RenderJob& job, int32_t pass, int32_t every,
                              const std::function<bool(int32_t)>& atRow) {
  int32_t begin = 0;
  for (int64_t next = every - 1; next < job.height; next += every) {
    const int32_t row = static_cast<int32_t>(next);
    if (begin < row) renderRows(job, pass, begin, row);
    if (!atRow(row)) return false;
    begin = row;
  }
  if (begin < job.height) renderRows(job, pass, begin, job.height);
  return true;
}

void initRenderJob(RenderJob& job, RenderContext* context) {
  // Member by member: a job is too large for a temporary on a host's stack.
  std::fill(std::begin(job.parameters), std::end(job.parameters), 0);
  job.undoIndex = job.undoTop = 0;
  job.forceRender = job.skipHistory = 0;
  job.source = nullptr;
  job.destination = nullptr;
  job.mask = nullptr;
  job.planes = context ? context->planes : 3;
  job.width = job.height = job.rowBytes = job.outRowBytes = job.maskRowBytes = 0;
  job.context = context;
  job.passCount = kPassCount;
  std::memset(job.undoRing.slots, 0, sizeof job.undoRing.slots);
  // The first comparison must always find a difference.
  std::memset(job.lastRendered, 0, sizeof job.lastRendered);
  std::memset(job.lastRendered, 0xFF, static_cast<size_t>(context ? recordBytes(*context) : kRecordLength));
  job.row = job.column = job.pass = 0;
  std::fill(std::begin(job.buffers), std::end(job.buffers), nullptr);
}

int32_t nextUndoIndex(int32_t index) {
  const int32_t next = index + 1;
  return next >= kUndoSlots ? kUndoWrapSlot : next;
}

void syncParameters(RenderJob& job, bool fromWidgets) {
  if (!job.context) return;
  RenderContext& context = *job.context;
  InteractiveHost* ui = fromWidgets ? context.interactive : nullptr;
  if (!ui || !ui->readControls(context.layout, job.parameters)) {
    unpackRecord(context.workingBlock, job.parameters, context.layout);
    return;
  }
  packRecord(job.parameters, context.workingBlock, context.layout);
  context.workingBlock[5] = context.secondVersionByte;
  storeLe32(context.workingBlock, recordChecksum(context.workingBlock, static_cast<size_t>(recordBytes(context))));
}

void restoreUndo(RenderJob& job, bool redo) {
  // Nothing recorded yet: slot 0 was never written.
  if (!job.context || job.undoTop < 1) return;
  int32_t index = job.undoIndex + (redo ? 2 : 0) - 1;
  if (index <= 0) index = 1;
  if (index > job.undoTop) index = job.undoTop;
  job.undoIndex = std::clamp(index, 0, kUndoSlots - 1);

  RenderContext& context = *job.context;
  std::memcpy(context.workingBlock, job.undoRing.slots[job.undoIndex], kWorkingBlockBytes);
  syncParameters(job, false);
  InteractiveHost* ui = context.interactive;
  if (ui) ui->showParameters(context.layout, job.parameters);
  if (ui) ui->preview().renderRequested = true;
  job.skipHistory = 1;
  if (ui) ui->requestRepaint();
}

int16_t runRender(RenderJob& job, PassPipeline& pipeline) {
  if (!job.context) return noErr;
  const RenderThreads threads;
  if (job.passCount < 1) job.passCount = 1;
  if (InteractiveHost* ui = job.context->interactive) return runInteractive(job, pipeline, *ui);
  return runFinal(job, pipeline);
}

}  // namespace lumivex

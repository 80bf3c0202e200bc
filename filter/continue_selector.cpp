#include <memory>
#include <new>

#include "engine/preview_geometry.h"
#include "engine/render_state.h"
#include "engine/working_buffers.h"
#include "filter/dialog_hook.h"
#include "filter/filter_context.h"
#include "filter/host_adapter.h"
#include "filter/module_state.h"
#include "filter/selectors.h"
#include "filter/settings_store.h"
#include "host/plugin_abi.h"

namespace lumivex {

namespace {

void applyPreviewGeometry(FilterContext& context, int32_t width, int32_t height) {
  gRenderState.imageWidth = width;
  gRenderState.imageHeight = height;
  const PreviewGeometry geometry = computePreviewGeometry(width, height, gRenderState.previewWidth);
  gRenderState.previewWidth = geometry.previewWidth;
  gRenderState.fitFactor = geometry.fitFactor;
  context.fitFactor = static_cast<float>(geometry.fitFactor);
}

// Everything between building the context and storing the record: the job
// and the buffers live exactly as long as this call.
int16_t renderRun(FilterContext& context, FilterRecord& record) {
  applyPreviewGeometry(context, record.imageSize.h, record.imageSize.v);

  std::unique_ptr<RenderJob> job(new (std::nothrow) RenderJob);
  if (!job) return memFullErr;
  initRenderJob(*job, &context.render);
  context.renderJob = job.get();

  WorkingBuffers buffers;
  if (!buffers.allocate(gRenderState.previewWidth, record.imageSize.h, record.imageSize.v)) {
    context.renderJob = nullptr;
    return memFullErr;
  }
  for (int i = 0; i < 5; ++i) job->buffers[i] = buffers.buffers[i];

  const HostImage image = hostImageOf(record);
  FilterRecordCallbacks callbacks(record);
  context.render.host = &image;
  context.render.callbacks = &callbacks;

  int16_t result = noErr;
  if (gModule.showDialog || context.dialogRequested) {
    gModule.showDialog = 0;
    result = runFilterDialog(context, gModule.instance, ownerWindow(record.platformData));
    // The previews left the kernels' tables and change detectors made from
    // the 8-bit preview source: the final render starts from scratch, as a
    // run without the dialog does.
    if (result == noErr) resetKernelsForRun();
  }
  if (result == noErr) result = runRender(*job);

  context.render.host = nullptr;
  context.render.callbacks = nullptr;
  buffers.release();
  for (auto& buffer : job->buffers) buffer = nullptr;
  context.renderJob = nullptr;
  job.reset();

  if (result == noErr) {
    // Empty rectangles end the host's continue loop.
    record.inRect = Rect16{0, 0, 0, 0};
    record.outRect = Rect16{0, 0, 0, 0};
    record.maskRect = Rect16{0, 0, 0, 0};
  }
  return result;
}

}  // namespace

int16_t continueSelector(FilterRecord& record) {
  if (!record.inData || !record.outData || (record.haveMask && !record.maskData)) return memFullErr;

  FilterContext context;
  initFilterContext(context, &record, gModule.planeCount);
  loadStartRecord(context);

  int16_t result = memFullErr;
  try {
    result = renderRun(context, record);
  } catch (...) {
    // Reported as a failed allocation; the tear-down below still runs and stores nothing.
    result = memFullErr;
  }
  gModule.runResult = result;
  storeOnTheWayOut(context, result);
  return result;
}

}  // namespace lumivex

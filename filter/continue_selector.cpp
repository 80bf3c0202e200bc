#include "abi/document_geometry.h"
#include "abi/plugin_abi.h"
#include "engine/pipeline/render_run.h"
#include "engine/pipeline/render_state.h"
#include "filter/allocation_limit.h"
#include "filter/dialog_hook.h"
#include "filter/filter_context.h"
#include "filter/host_adapter.h"
#include "filter/module_state.h"
#include "filter/selectors.h"
#include "filter/settings_store.h"

namespace lumivex {

namespace {

// Links the run's job into the context for the dialog, and opens the dialog
// when the parameters selector or the host's descriptor asked for it.
class DialogStage final : public RunStage {
 public:
  DialogStage(FilterContext& context, const FilterRecord& record) : context_(context), record_(record) {}

  int16_t beforeFinalRender(RenderJob& job) override {
    context_.renderJob = &job;
    context_.fitFactor = static_cast<float>(gModule.render.fitFactor);
    if (!gModule.showDialog && !context_.dialogRequested) return noErr;
    gModule.showDialog = 0;
    const int16_t result = runFilterDialog(context_, gModule.instance, ownerWindow(record_.platformData));
    // The previews left the kernels' tables and change detectors made from
    // the 8-bit preview source: the final render starts from scratch, as a
    // run without the dialog does.
    if (result == noErr) resetKernelsForRun();
    return result;
  }
  void jobEnding() override { context_.renderJob = nullptr; }

 private:
  FilterContext& context_;
  const FilterRecord& record_;
};

int16_t renderRunOf(FilterContext& context, FilterRecord& record) {
  const HostImage image = hostImageOf(record);
  FilterRecordCallbacks callbacks(record);
  DialogStage stage(context, record);
  const int16_t result = renderRun(context.render, image, &callbacks, &stage);
  if (result == noErr) {
    // Empty rectangles end the host's continue loop.
    for (DocumentRect which : {DocumentRect::in, DocumentRect::out, DocumentRect::mask})
      setDocumentRect(record, which, VRect{0, 0, 0, 0});
  }
  return result;
}

}  // namespace

int16_t continueSelector(FilterRecord& record) {
  if (!record.inData || !record.outData || (record.haveMask && !record.maskData)) return memFullErr;
  // Every row read or written relies on these: refuse before anything is read.
  const bool sixteenBit = gModule.render.sixteenBit != 0;
  if (!deliveredAsRequested(record, gModule.planeCount, sixteenBit) ||
      !hostImageFits(hostImageOf(record), gModule.planeCount, sixteenBit))
    return filterBadParameters;

  startAllocationCount();
  FilterContext context;
  initFilterContext(context, &record, gModule.planeCount);
  loadStartRecord(context);

  int16_t result = memFullErr;
  // The run's exception barrier: whatever the render throws (std::bad_alloc
  // from a table, or anything else) ends here as memFullErr, after the job and
  // buffers were freed on the way out and before the record could be stored.
  // The entry's own barrier covers the selectors' remaining code.
  try {
    result = renderRunOf(context, record);
  } catch (...) {
    result = memFullErr;
  }
  gModule.runResult = result;
  storeOnTheWayOut(context, result);
  return result;
}

}  // namespace lumivex

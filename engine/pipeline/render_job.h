#pragma once
// One filter run's rendering: the parameter array, the current target, the
// undo ring and the pass driver (runRender). Portable: the host and the
// dialog are reached through the small interfaces below.
#include <cstdint>
#include <functional>

#include "abi/result_codes.h"
#include "engine/pipeline/render_state.h"
#include "engine/settings/settings_record.h"

namespace lumivex {

constexpr int kUndoSlots = 200;
constexpr int kUndoWrapSlot = 50;
constexpr int kPassCount = 6;

struct UndoRing {
  uint8_t slots[kUndoSlots][kWorkingBlockBytes];
};

// The host's buffers of a final render.
struct HostImage {
  const uint8_t* inData = nullptr;
  uint8_t* outData = nullptr;
  const uint8_t* maskData = nullptr;
  bool haveMask = false;
  int32_t width = 0;   // imageSize.h
  int32_t height = 0;  // imageSize.v
  int32_t inRowBytes = 0;
  int32_t maskRowBytes = 0;
  int32_t outRowBytes = 0;
};

// The host's abortProc and progressProc.
class HostCallbacks {
 public:
  virtual ~HostCallbacks() = default;
  virtual bool abortRequested() = 0;
  virtual void progress(int32_t done, int32_t total) = 0;
};

// The preview's buffers and flags, owned by the dialog's preview widget.
struct PreviewSurface {
  const uint8_t* source = nullptr;  // host image reduced to preview size, 8-bit interleaved
  uint8_t* output = nullptr;
  const uint8_t* mask = nullptr;
  int32_t width = 0;  // row length of the buffers in pixels
  int32_t imageColumns = 0;
  int32_t imageRows = 0;
  uint32_t renderStartTime = 0;
  bool bitmapUpToDate = false;
  bool dataReady = false;
  bool renderRequested = false;
};

// What an interactive render needs from the open dialog, which implements
// it: the preview's buffers, word of the render's course, input polling, the
// settings as the controls show them, and the view.
class InteractiveHost {
 public:
  virtual ~InteractiveHost() = default;
  virtual PreviewSurface& preview() = 0;

  // A render begins: progress erased, and the preview switched on where the
  // dialog asked for that.
  virtual void renderStarting() = 0;
  virtual void advanceProgress(int32_t total) = 0;
  virtual int pollInput() = 0;        // 1 when a control took a pending mouse message
  virtual void renderFinished() = 0;  // the dialog shows the result when it is ready

  // The parameters of the layout's fields as the controls show them; false,
  // touching nothing, while there are no controls.
  virtual bool readControls(const uint8_t* layout, int32_t* parameters) = 0;
  // The controls show these parameters (where there are controls).
  virtual void showParameters(const uint8_t* layout, const int32_t* parameters) = 0;

  // The view as the navigator has it now, into `view`.
  virtual void syncView(ViewState& view) = 0;
  // No change of scale while a render prepares the view it reads.
  virtual void allowViewChanges(bool allowed) = 0;

  virtual void requestRepaint() = 0;
  virtual uint32_t tickCount() = 0;
};

// The portable part of the run's context that the job reads and writes.
struct RenderContext {
  const uint8_t* layout = kFieldLayout;
  uint8_t workingBlock[kWorkingBlockBytes] = {};
  int32_t recordLength = kRecordLength;
  int32_t planes = 3;
  uint8_t secondVersionByte = kSecondVersionByte;
  const HostImage* host = nullptr;        // null: no filter record
  HostCallbacks* callbacks = nullptr;
  InteractiveHost* interactive = nullptr;  // non-null while the dialog's preview exists
  RenderState* state = nullptr;            // the run's view and geometry; set before any render
};

struct RenderJob {
  int32_t parameters[kParameterCount] = {};
  int32_t undoIndex = 0;
  int32_t undoTop = 0;
  int32_t forceRender = 0;
  int32_t skipHistory = 0;
  const uint8_t* source = nullptr;
  uint8_t* destination = nullptr;
  const uint8_t* mask = nullptr;
  int32_t planes = 3;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;     // of source
  int32_t outRowBytes = 0;  // of destination
  int32_t maskRowBytes = 0;
  RenderContext* context = nullptr;
  int32_t passCount = kPassCount;
  UndoRing undoRing = {};
  uint8_t lastRendered[kWorkingBlockBytes] = {};
  int32_t row = 0;
  int32_t column = 0;
  int32_t pass = 0;
  int16_t* buffers[5] = {};  // the run's working buffers, owned by whoever allocated them
};

// The render state of a job's run, from its context.
inline RenderState& renderStateOf(const RenderJob& job) { return *job.context->state; }

// The pass pipeline as the driver sees it. Rows of one pass are independent.
class PassPipeline {
 public:
  virtual ~PassPipeline() = default;
  virtual int32_t prepareRender(RenderJob& job) = 0;
  virtual void renderRows(RenderJob& job, int32_t pass, int32_t rowBegin, int32_t rowEnd) = 0;
  // The whole of one pass. The driver's callback runs on this thread at rows
  // every - 1, 2 * every - 1, ... below the height, each once every row
  // before it is done; when it returns false the pass stops there and this
  // returns false. By default, chunks of rows between the callbacks.
  virtual bool renderPass(RenderJob& job, int32_t pass, int32_t every, const std::function<bool(int32_t)>& atRow);
};

PassPipeline& enginePipeline();

// Initial state of a freshly created job.
void initRenderJob(RenderJob& job, RenderContext* context);
// Interactive renders give memFullErr, and render nothing, while the
// preview has no source or output buffer.
int16_t runRender(RenderJob& job, PassPipeline& pipeline = enginePipeline());
void syncParameters(RenderJob& job, bool fromWidgets);
// Undo (redo = false) or redo one step and ask the dialog to repaint.
void restoreUndo(RenderJob& job, bool redo);
// Next slot after index: 1..199, then 50 again.
int32_t nextUndoIndex(int32_t index);

}  // namespace lumivex

#pragma once
// One filter run's rendering: the parameter array, the current target, the
// undo ring and the pass driver (runRender). Portable: the host and the
// dialog are reached through the small interfaces below.
#include <cstdint>
#include <functional>

#include "abi/result_codes.h"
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

// What an interactive render needs from the open dialog. The dialog implements it.
class InteractiveHost {
 public:
  virtual ~InteractiveHost() = default;
  virtual PreviewSurface& preview() = 0;
  virtual void advanceProgress(int32_t total) = 0;  // -1 erases and resets the strip
  virtual int pollInput() = 0;                      // 1 when a widget took a pending mouse message
  virtual bool takePreviewOnRequest() = 0;          // true once after the dialog asked for it
  virtual void setPreviewToggleOn() = 0;            // value 2 and redraw
  virtual bool hasCanvas() = 0;
  virtual int32_t widgetValue(int element) = 0;     // packedValue of canvas element
  virtual void setWidgetValue(int element, int32_t value) = 0;
  virtual void setScaleSelectorsInput(bool enabled) = 0;  // enabling touches visible selectors only
  virtual void syncView() = 0;                            // the navigator's view state
  virtual void renderFinished() = 0;  // timer 1000 / 50 ms; redraw preview when ready and not requested
  virtual void requestRepaint() = 0;  // WM_PAINT to the dialog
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

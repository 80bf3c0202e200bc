#pragma once
// The filter dialog's live preview. It owns the preview's buffers: on its
// first draw it reduces the host image into them, then it has the dialog run
// a render whenever one is requested, converts the result for display and
// copies it to the window with the frame and the drawing time.
#include <windows.h>

#include <cstdint>

#include "engine/pipeline/render_job.h"
#include "toolkit/jelement.h"

namespace lumivex {

// The host image as the preview reads it.
struct PreviewImage {
  HostImage host;
  int32_t planes = 3;
  bool sixteenBit = false;
  float fitFactor = 1.0f;  // host pixels per preview pixel, at least 1
  int32_t previewWidth = 0;  // the run's preview width: the Fit geometry's box
};

// Runs one interactive render into the preview's surface (the dialog runs
// the render job); the preview calls it from its drawing.
class PreviewRenderer {
 public:
  virtual void renderPreview() = 0;
 protected:
  ~PreviewRenderer() = default;
};

constexpr uint64_t kPreviewCommand = 2001;
extern const char kTransferNotice[];  // "DATA TRANSFER ... PLEASE WAIT"

class JPreview : public JElement {
 public:
  // rect: the preview's place on the dialog, cut to multiples of 4;
  // meter: where the drawing time is printed (right 0: nowhere).
  JPreview(CanvasState* canvas, const RECT& rect, const RECT& meter, const PreviewImage& image,
           PreviewRenderer* renderer);
  ~JPreview() override;

  int onMouse(HWND, UINT, WPARAM, LPARAM) override { return 0; }
  void drawOn(HDC dc) override;

  // Bitmap and zeroed buffers for the rectangle; failed() when any of them
  // could not be made. Takes the preview out of the canvas's input.
  void setGeometry(const RECT& rect);
  bool failed() const { return failedFlag != 0; }
  // Reduces the host image into the source and mask buffers.
  void transferImage();

  // Buffers, image extent and flags shared with the render job: source,
  // output and mask (null without the host's mask), width = the buffers'
  // row length, imageColumns/imageRows, renderStartTime, bitmapUpToDate,
  // dataReady, renderRequested.
  PreviewSurface surface;
  uint8_t* sourceBuffer = nullptr;  // owned; surface.source
  uint8_t* maskBuffer = nullptr;    // owned; surface.mask
  int32_t width = 0;
  int32_t height = 0;
  RECT rect = {};
  RECT meterRect = {};
  PreviewImage image;
  PreviewRenderer* renderer = nullptr;
  int32_t failedFlag = 0;
  BITMAPINFO bitmapInfo = {};
  HBITMAP bitmap = nullptr;
  HDC memoryDc = nullptr;

 private:
  void freeBuffers();
  void showTransferNotice(HDC dc);
  void showDrawingTime(HDC dc);
};

}  // namespace lumivex

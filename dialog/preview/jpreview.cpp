/*
 * Owns the preview's pixel buffers and does its work from drawOn. The first draw after setGeometry
 * reduces the host image and renders; later draws render when renderRequested is set, convert the
 * output when bitmapUpToDate is false, and then copy it to the window. These flags live in
 * surface, which the render job shares. When a buffer, the bitmap or its DC cannot be made,
 * failedFlag turns both transfer and drawing off.
 */
#include "dialog/preview/jpreview.h"

#include <algorithm>
#include <new>

#include "dialog/preview/preview_math.h"
#include "engine/pipeline/preview_geometry.h"
#include "engine/pipeline/render_state.h"
#include "toolkit/canvas.h"
#include "toolkit/gdi_holders.h"

namespace lumivex {

const char kTransferNotice[] = "DATA TRANSFER ... PLEASE WAIT";

namespace {

// Zeroed, so that nothing unwritten is ever shown as garbage.
uint8_t* zeroedBuffer(size_t bytes) { return new (std::nothrow) uint8_t[bytes](); }

}  // namespace

JPreview::JPreview(CanvasState* canvas, const RECT& r, const RECT& meter, const PreviewImage& previewImage,
                   PreviewRenderer* previewRenderer)
    : JElement(canvas, ""), meterRect(meter), image(previewImage), renderer(previewRenderer) {
  command = kPreviewCommand;
  // Comes last, since it reads the canvas and the image set by the initializers.
  setGeometry(r);
}

JPreview::~JPreview() {
  freeBuffers();
  if (memoryDc) DeleteDC(memoryDc);
  if (bitmap) DeleteObject(bitmap);
}

// Each buffer is deleted through one pointer only: surface.source and surface.mask are second
// names for sourceBuffer and maskBuffer. Everything is nulled, so a repeated call does nothing.
void JPreview::freeBuffers() {
  delete[] sourceBuffer;
  delete[] surface.output;
  delete[] maskBuffer;
  sourceBuffer = nullptr;
  maskBuffer = nullptr;
  surface.source = nullptr;
  surface.output = nullptr;
  surface.mask = nullptr;
}

void JPreview::setGeometry(const RECT& r) {
  failedFlag = 0;
  // A side of 603 becomes 600. With a width that is a multiple of 4, rows of 3-byte pixels (1800
  // bytes here) end on the 4-byte boundary that DIB rows need, without padding.
  width = previewBitmapSide(r.right - r.left);
  height = previewBitmapSide(r.bottom - r.top);
  rect = {r.left, r.top, r.left + width, r.top + height};

  if (memoryDc) DeleteDC(memoryDc);
  if (bitmap) DeleteObject(bitmap);
  memoryDc = nullptr;
  bitmap = nullptr;
  bitmapInfo = {};
  bitmapInfo.bmiHeader = topDown24(width, height);
  {
    // A DC of its own: the canvas's current DC slot belongs to the paint or
    // dispatch in progress.
    WindowDc dc(canvas->window);
    bitmap = CreateDIBitmap(dc.get(), &bitmapInfo.bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS);
    memoryDc = CreateCompatibleDC(dc.get());
  }
  if (memoryDc && bitmap) SelectObject(memoryDc, bitmap);

  freeBuffers();
  const int32_t planes = std::clamp(image.planes, 3, 4);
  const size_t pixels = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  if (pixels > 0) {
    sourceBuffer = zeroedBuffer(pixels * planes);
    surface.output = zeroedBuffer(pixels * planes);
    if (image.host.haveMask && image.host.maskData) maskBuffer = zeroedBuffer(pixels);
    surface.source = sourceBuffer;
    surface.mask = maskBuffer;
  }
  inputFlag = 0;
  surface.width = width;
  surface.bitmapUpToDate = false;
  // Makes the next drawOn transfer the image and render again, as the new buffers hold only zeros.
  surface.dataReady = false;
  surface.renderRequested = false;
  surface.renderStartTime = 0;
  // The reduction fills exactly what a render at Fit shows.
  const int32_t box = image.previewWidth > 0 ? std::min(image.previewWidth, width) : width;
  const PreviewExtent fit = previewExtent(image.host.width, image.host.height, box, kScaleFit);
  // Cut to the buffer, so that the reduction cannot write past a row or the last line.
  surface.imageColumns = std::min(fit.columns, width);
  surface.imageRows = std::min(fit.rows, height);

  // A host mask without a buffer for it counts as a failure; otherwise the selection would be
  // silently ignored.
  const bool maskMissing = image.host.haveMask && image.host.maskData && !surface.mask;
  if (!bitmap || !memoryDc || !surface.source || !surface.output || maskMissing || pixels == 0) {
    failedFlag = 1;
    freeBuffers();
  }
}

void JPreview::transferImage() {
  if (failedFlag) return;
  reduceHostImage(image.host, std::clamp(image.planes, 3, 4), image.sixteenBit, static_cast<double>(image.fitFactor),
                  {sourceBuffer, maskBuffer, width, surface.imageColumns, surface.imageRows});
}

void JPreview::showTransferNotice(HDC dc) {
  HDC buffer = canvas->backBufferDc;
  // The notice is composed here and copied to the window before drawOn starts the transfer, which
  // runs within the same draw call.
  if (!buffer) return;
  SIZE extent = {};
  GetTextExtentPoint32A(buffer, kTransferNotice, lstrlenA(kTransferNotice), &extent);
  const RECT notice = {rect.left + 20, rect.top + 20, rect.left + 20 + extent.cx, rect.top + 20 + extent.cy};
  tileBackground(buffer, notice);
  SetTextColor(buffer, kBlack);
  textAt(buffer, notice.left, notice.top, kTransferNotice);
  blitRect(dc, buffer, notice);
}

void JPreview::showDrawingTime(HDC dc) {
  if (surface.renderStartTime == 0 || meterRect.right == 0) return;
  char text[16];
  meterText(text, sizeof text, GetTickCount() - surface.renderStartTime);
  // Cleared once printed, so a repaint without a new render does not show an ever longer time.
  surface.renderStartTime = 0;
  HDC buffer = canvas->backBufferDc;
  if (!buffer) return;
  // The box and its text are composed off screen, so the text is drawn once.
  Rectangle(buffer, meterRect.left, meterRect.top, meterRect.right, meterRect.bottom);
  SetTextColor(buffer, kBlack);
  textAt(buffer, meterRect.left + 2, meterRect.top + 1, text);
  blitRect(dc, buffer, meterRect);
}

void JPreview::drawOn(HDC dc) {
  if (failedFlag) return;
  if (!surface.dataReady) {
    showTransferNotice(dc);
    transferImage();
    if (renderer) renderer->renderPreview();
    surface.dataReady = true;
  }
  if (surface.renderRequested) {
    if (renderer) renderer->renderPreview();
    surface.renderRequested = false;
  }
  // The conversion overwrites surface.output, so it may run once per render; the flag keeps a
  // plain repaint from converting the same pixels twice. The frame is drawn afterwards, into the
  // converted pixels.
  if (!surface.bitmapUpToDate) {
    convertForDisplay(surface.output, std::clamp(image.planes, 3, 4), width, height, surface.imageColumns,
                      surface.imageRows);
    framePreview(surface.output, width, height);
    surface.bitmapUpToDate = true;
  }
  SetDIBits(memoryDc, bitmap, 0, height, surface.output, &bitmapInfo, DIB_RGB_COLORS);
  BitBlt(dc, rect.left, rect.top, width, height, memoryDc, 0, 0, SRCCOPY);
  // Comes after the copy, so the printed time includes conversion and display.
  showDrawingTime(dc);
}

}  // namespace lumivex

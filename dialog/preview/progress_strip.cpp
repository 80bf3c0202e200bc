#include "dialog/preview/progress_strip.h"

#include "toolkit/canvas.h"
#include "toolkit/element_skin.h"
#include "toolkit/skin_strip.h"

namespace lumivex {

ProgressStrip::ProgressStrip(CanvasState* canvasState, int32_t left, int32_t top, int32_t width, uint32_t cellSkinId)
    : canvas(canvasState) {
  cellSkin = loadElementSkin(canvas, cellSkinId);
  rect = {left, top, left + width, top + cellSkin->height};
  cells.cellCount = cellSkin->width > 0 ? width / cellSkin->width : 0;
}

ProgressStrip::~ProgressStrip() { dropElementSkin(cellSkin); }

void ProgressStrip::advance(int32_t total) {
  if (total < -1 || !canvas->window || !IsWindow(canvas->window)) return;
  // Outside a paint or a dispatch the strip takes a DC for this call only.
  HDC dc = canvas->currentDc;
  HDC own = dc ? nullptr : GetDC(canvas->window);
  if (!dc) dc = own;
  if (!dc) return;
  if (total == -1) {
    if (canvas->backgroundSkin) canvas->backgroundSkin->tile(dc, rect);
    progressStep(cells, -1);
  } else {
    const int32_t cell = progressStep(cells, total);
    HDC buffer = canvas->backBufferDc;
    if (cell >= 0 && buffer && cellSkin) {
      const int x = rect.left + cell * cellSkin->width;
      const int w = cellSkin->width;
      const int h = rect.bottom - rect.top;
      // Composed over what the screen shows now, not the back buffer's old content.
      BitBlt(buffer, x, rect.top, w, h, dc, x, rect.top, SRCCOPY);
      cellSkin->drawKeyed(buffer, x, rect.top, 0, 0);
      BitBlt(dc, x, rect.top, w, h, buffer, x, rect.top, SRCCOPY);
    }
  }
  if (own) ReleaseDC(canvas->window, own);
}

}  // namespace lumivex

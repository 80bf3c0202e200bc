/*
 * Keeps two skins for the panel's lifetime and, at each draw, composes the whole panel in the
 * canvas's back buffer before copying it to the target in one blit. Without a back buffer nothing
 * is drawn. Mouse moves only switch the hint on or off, and the handler returns 0 so that later
 * elements still get them.
 */
#include "toolkit/gallery/gallery_panel.h"

#include "toolkit/canvas.h"
#include "toolkit/skin_strip.h"

namespace lumivex {

namespace {
SkinStrip* loadSkin(CanvasState* canvas, uint32_t id) {
  auto* strip = new SkinStrip;
  strip->load(canvas->moduleInstance, canvas->currentDc, id);
  return strip;
}
void drop(SkinStrip*& strip) {
  if (!strip) return;
  strip->release();
  delete strip;
  strip = nullptr;
}
}  // namespace

GalleryPanel::GalleryPanel(CanvasState* canvas, const RECT& r, const char* caption)
    : JElement(canvas, caption), rect(r) {
  frames = loadSkin(canvas, 250);
  icons = loadSkin(canvas, 258);
}

GalleryPanel::~GalleryPanel() {
  drop(frames);
  drop(icons);
}

int GalleryPanel::onMouse(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_MOUSEMOVE) return 0;
  const int x = LOWORD(lParam), y = HIWORD(lParam);
  const bool inside = rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
  showHint(inside ? 1 : 0);
  return 0;
}

void GalleryPanel::drawOn(HDC dc) {
  HDC buffer = canvas->backBufferDc;
  if (!buffer) return;
  // The double frame lies up to two pixels outside rect, so the refreshed and copied area is two
  // pixels larger on each side.
  const RECT outer = {rect.left - 2, rect.top - 2, rect.right + 2, rect.bottom + 2};
  tileBackground(buffer, outer);
  if (visibleFlag) {
    HBRUSH fill = CreateSolidBrush(RGB(66, 44, 32));
    FillRect(buffer, &rect, fill);
    DeleteObject(fill);
    const int cell = frames->height;
    for (int k = 0; k < 4; ++k) {
      const int x = rect.left + 8 + k * (cell + 6);
      const RECT straight = {x, rect.top + 8, x + cell, rect.top + 8 + cell};
      frames->copyCell(buffer, straight, k * cell, 0);
      const RECT turned = {x, rect.top + 14 + cell, x + cell, rect.top + 14 + 2 * cell};
      frames->copyCellTransposed(buffer, turned, k * cell, 0);
    }
    for (int k = 0; k < 8; ++k) {
      const int x = rect.left + 8 + (k % 4) * 21, y = rect.top + 20 + 2 * cell + (k / 4) * 21;
      const RECT r = {x, y, x + 15, y + 15};
      // The sheet is read five 15-pixel cells to a row but shown four to a row: icon 6 comes from
      // (15, 15) and lands third in the second row.
      icons->copyCell(buffer, r, (k % 5) * 15, (k / 5) * 15);
    }
    drawDoubleFrame(buffer, rect);
  }
  blitRect(dc, buffer, outer);
}

}  // namespace lumivex

#include "toolkit/element_skin.h"

#include "toolkit/canvas.h"
#include "toolkit/skin_strip.h"

namespace lumivex {

SkinStrip* loadElementSkin(CanvasState* canvas, uint32_t id) {
  SkinStrip* skin = new SkinStrip;
  if (canvas->currentDc) {
    skin->load(canvas->moduleInstance, canvas->currentDc, id);
  } else {
    HDC dc = GetDC(canvas->window);
    skin->load(canvas->moduleInstance, dc, id);
    if (dc) ReleaseDC(canvas->window, dc);
  }
  return skin;
}

void dropElementSkin(SkinStrip*& skin) {
  if (!skin) return;
  skin->release();
  delete skin;
  skin = nullptr;
}

}  // namespace lumivex

#pragma once
// A framed panel that shows skin cells as the toolkit copies them: the four
// line-mode frames straight and transposed, and the noise-pattern icons.
#include <windows.h>

#include "toolkit/jelement.h"

namespace lumivex {

class SkinStrip;

class GalleryPanel : public JElement {
 public:
  GalleryPanel(CanvasState* canvas, const RECT& rect, const char* caption);
  ~GalleryPanel() override;
  int onMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void drawOn(HDC dc) override;

  RECT rect;
  SkinStrip* frames = nullptr;
  SkinStrip* icons = nullptr;
};

}  // namespace lumivex

#pragma once
// A hyperlink: underlined text, blue until clicked and purple after, with
// the pointing-hand cursor; a click posts its command.
#include <windows.h>

#include <cstdint>

#include "toolkit/jelement.h"

namespace lumivex {

constexpr int kLinkTextBytes = 60;

class JAncor : public JElement {
 public:
  JAncor(CanvasState* canvas, const char* caption, int x, int y, const char* linkText, uint64_t command);

  int onMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void drawOn(HDC dc) override;

  static constexpr COLORREF kLinkColour = RGB(0, 0, 255);
  static constexpr COLORREF kVisitedColour = RGB(128, 0, 128);

  int32_t visited = 0;
  // right and bottom follow the text's extent, measured at every draw.
  int32_t left, top, right, bottom;
  char linkText[kLinkTextBytes];
};

}  // namespace lumivex

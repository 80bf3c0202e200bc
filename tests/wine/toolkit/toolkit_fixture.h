#pragma once
// A real dialog window with a canvas on it, and probe elements that record
// what the canvas asks of them.
#include <windows.h>

#include <vector>

#include "toolkit/canvas.h"
#include "toolkit/jelement.h"

namespace lumivex {

// A modeless dialog whose procedure hands paints and mouse messages to the
// canvas, as the toolkit's dialogs do.
class CanvasWindow {
 public:
  CanvasWindow(int width, int height, CanvasOwner* owner = nullptr, uint32_t backgroundId = 117);
  ~CanvasWindow();
  HWND window = nullptr;
  CanvasState state;
  Canvas* canvas = nullptr;

  // Runs fn with the canvas's current DC set, as element creation in
  // WM_INITDIALOG does.
  template <typename Fn>
  void withCurrentDc(Fn fn) {
    state.currentDc = toolkitWindowDc(window);
    fn();
    ReleaseDC(window, state.currentDc);
    state.currentDc = nullptr;
  }
  // Repaints the whole client area now.
  void paint();
};

// Dispatches every queued message of this thread.
void pumpMessages();

// An element over a rectangle that records calls and takes messages when told.
class Probe : public JElement {
 public:
  Probe(CanvasState* canvas, const RECT& rect, const char* caption = nullptr, int takes = 0)
      : JElement(canvas, caption), rect(rect), takes(takes) {}
  int onMouse(HWND, UINT message, WPARAM, LPARAM lParam) override {
    messages.push_back(message);
    if (message == WM_MOUSEMOVE) showHint(hintOnMove);
    const int x = LOWORD(lParam), y = HIWORD(lParam);
    const bool inside = rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
    return inside ? takes : 0;
  }
  void drawOn(HDC dc) override {
    ++draws;
    HDC buffer = canvas->backBufferDc;
    tileBackground(buffer, rect);
    if (visibleFlag) {
      HBRUSH brush = CreateSolidBrush(RGB(30, 60, 90));
      FillRect(buffer, &rect, brush);
      DeleteObject(brush);
    }
    blitRect(dc, buffer, rect);
  }
  RECT rect;
  int takes;
  uint32_t hintOnMove = 1;
  std::vector<UINT> messages;
  int draws = 0;
};

// Pixels of a rectangle of a DC, row by row.
std::vector<COLORREF> readPixels(HDC dc, const RECT& rect);

LPARAM clientPoint(int x, int y);

}  // namespace lumivex

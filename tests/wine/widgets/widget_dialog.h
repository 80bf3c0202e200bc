#pragma once
// A modeless dialog built from an in-memory template with a canvas on the
// filter skins, for widget tests: mouse messages are posted to it and pumped
// through the real dialog procedure, and every widget command is recorded.
#include <windows.h>

#include <vector>

#include "toolkit/canvas.h"

namespace lumivex {

class WidgetDialog {
 public:
  WidgetDialog();
  ~WidgetDialog();

  HWND window() const { return window_; }
  CanvasState& state() { return state_; }

  // Elements are made between these two, as a dialog does in WM_INITDIALOG.
  void beginElements();
  void endElements();

  // Posts a mouse message with client coordinates and handles everything
  // that follows in the queue, commands included.
  void post(UINT message, int x, int y, WPARAM keys = 0);
  void pump();
  void paint();  // a full repaint through the canvas, now

  // Commands posted since the last call.
  std::vector<WPARAM> takeCommands();

  // Pixel of the canvas's back buffer and of the window.
  COLORREF bufferPixel(int x, int y) const;
  COLORREF windowPixel(int x, int y) const;

 private:
  static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  CanvasState state_;
  Canvas* canvas_ = nullptr;
  HWND window_ = nullptr;
  std::vector<WPARAM> commands_;
};

// A pixel of a loaded skin strip.
class SkinStrip;
COLORREF skinPixel(const SkinStrip& skin, int x, int y);

}  // namespace lumivex

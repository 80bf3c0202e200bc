#include "toolkit_fixture.h"

namespace lumivex {

namespace {

CanvasWindow* creating = nullptr;

INT_PTR CALLBACK canvasProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CanvasWindow*>(GetWindowLongPtrA(window, DWLP_USER));
  if (message == WM_INITDIALOG) {
    self = creating;
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    self->window = window;
    return FALSE;
  }
  if (!self || !self->canvas) return FALSE;
  if (self->canvas->dispatchMouse(window, message, wParam, lParam)) return TRUE;
  if (message == WM_PAINT) {
    self->canvas->beginPaint();
    self->canvas->drawAll();
    self->canvas->endPaint();
    return TRUE;
  }
  return FALSE;
}

std::vector<WORD> dialogTemplate() {
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  auto* header = reinterpret_cast<DLGTEMPLATE*>(words.data());
  header->style = WS_POPUP | WS_VISIBLE;
  header->cx = 100;
  header->cy = 100;
  words.push_back(0);
  words.push_back(0);
  words.push_back(0);
  return words;
}

}  // namespace

CanvasWindow::CanvasWindow(int width, int height, CanvasOwner* owner, uint32_t backgroundId) {
  canvas = new Canvas(&state, GetModuleHandleA(nullptr), owner);
  creating = this;
  const std::vector<WORD> words = dialogTemplate();
  CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), nullptr,
                             canvasProc, 0);
  creating = nullptr;
  // A pop-up without a frame: the window rectangle is the client area.
  SetWindowPos(window, HWND_TOP, 20, 20, width, height, SWP_SHOWWINDOW);
  const RECT hint = {10, height - 20, width - 10, height - 4};
  canvas->attach(window, backgroundId, 120, &hint);
  pumpMessages();
}

CanvasWindow::~CanvasWindow() {
  canvas->dispose();
  delete canvas;
  DestroyWindow(window);
  pumpMessages();
}

void CanvasWindow::paint() {
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

void pumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

std::vector<COLORREF> readPixels(HDC dc, const RECT& rect) {
  std::vector<COLORREF> pixels;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) pixels.push_back(GetPixel(dc, x, y));
  return pixels;
}

LPARAM clientPoint(int x, int y) { return MAKELPARAM(x, y); }

}  // namespace lumivex

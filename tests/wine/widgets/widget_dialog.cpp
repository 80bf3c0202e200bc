#include "widget_dialog.h"

#include "toolkit/skin_strip.h"

namespace lumivex {

namespace {
constexpr RECT kHintLine = {8, 290, 440, 306};
}

WidgetDialog::WidgetDialog() {
  // Top-left of the screen, well away from the pointer that Xvfb parks in
  // the middle, so no real mouse move reaches the widgets.
  struct alignas(4) Template {
    DLGTEMPLATE dialog;
    WORD menu, windowClass, title;
  } dialogTemplate = {};
  dialogTemplate.dialog.style = WS_POPUP | WS_VISIBLE;
  dialogTemplate.dialog.cx = 300;
  dialogTemplate.dialog.cy = 200;
  window_ = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &dialogTemplate.dialog, nullptr, procedure,
                                       reinterpret_cast<LPARAM>(this));
  pump();
}

WidgetDialog::~WidgetDialog() {
  if (window_) DestroyWindow(window_);
  if (canvas_) {
    canvas_->dispose();
    delete canvas_;
  }
  pump();
}

INT_PTR CALLBACK WidgetDialog::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<WidgetDialog*>(GetWindowLongPtrA(window, DWLP_USER));
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<WidgetDialog*>(lParam);
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    SetWindowPos(window, nullptr, 0, 0, 450, 320, SWP_NOZORDER);
    self->window_ = window;
    self->canvas_ = new Canvas(&self->state_, GetModuleHandleA(nullptr), nullptr);
    self->canvas_->attach(window, 117, 120, &kHintLine);
    return TRUE;
  }
  if (!self || !self->canvas_) return FALSE;
  if (self->canvas_->dispatchMouse(window, message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_PAINT:
      self->canvas_->beginPaint();
      self->canvas_->drawAll();
      self->canvas_->endPaint();
      return TRUE;
    case WM_WIDGET_COMMAND:
      self->commands_.push_back(wParam);
      return TRUE;
    default:
      return FALSE;
  }
}

void WidgetDialog::beginElements() { state_.currentDc = toolkitWindowDc(window_); }

void WidgetDialog::endElements() {
  ReleaseDC(window_, state_.currentDc);
  state_.currentDc = nullptr;
  paint();
}

void WidgetDialog::post(UINT message, int x, int y, WPARAM keys) {
  PostMessageA(window_, message, keys, MAKELPARAM(x, y));
  pump();
}

void WidgetDialog::pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void WidgetDialog::paint() {
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
  pump();
}

std::vector<WPARAM> WidgetDialog::takeCommands() {
  pump();
  std::vector<WPARAM> taken;
  taken.swap(commands_);
  return taken;
}

COLORREF WidgetDialog::bufferPixel(int x, int y) const { return GetPixel(state_.backBufferDc, x, y); }

COLORREF WidgetDialog::windowPixel(int x, int y) const {
  HDC dc = GetDC(window_);
  const COLORREF pixel = GetPixel(dc, x, y);
  ReleaseDC(window_, dc);
  return pixel;
}

COLORREF skinPixel(const SkinStrip& skin, int x, int y) { return GetPixel(skin.memoryDc, x, y); }

}  // namespace lumivex

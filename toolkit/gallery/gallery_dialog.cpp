#include "toolkit/gallery/gallery_dialog.h"

#include <cstdio>
#include <vector>

#include "toolkit/gallery/gallery_panel.h"
#include "toolkit/jancor.h"
#include "toolkit/jbutton.h"
#include "toolkit/jselector.h"
#include "toolkit/jslider.h"

namespace lumivex {

namespace {

constexpr UINT_PTR kAnnounceTimer = 1;
constexpr UINT_PTR kCloseTimer = 2;
const char kTitle[] = "Lumivex toolkit gallery";

struct GalleryRun {
  HINSTANCE module = nullptr;
  GalleryOptions options;
  CanvasHolder canvas;
  GalleryEvents events;
};

GalleryRun& run() {
  static GalleryRun r;
  return r;
}

// Offsets packed as the element constructors take them: x high, y low, both biased.
constexpr uint32_t offsets(int x, int y) {
  return (static_cast<uint32_t>(x + 0x8000) << 16) | static_cast<uint32_t>(y + 0x8000);
}

RECT at(int x, int y) { return {x, y, x, y}; }

void createElements(CanvasState* s) {
  // Settings column: the slider kinds and the two picture selectors.
  new JSelector(s, 70, 44, 22, 22, 250, offsets(26, 0), "", 2,
                "Lines Creation Mode - | White only | Black & White | Black only |", 2000, 0);
  new JSelector(s, 124, 48, 15, 15, 258, offsets(16, 0), "", 7, "Noise Mode", 2000, 0x02);
  auto* sharpness = new JSlider(s, 121, {70, 100, 170, 100}, 0x04, offsets(-28, 7), "Sharpness",
                                offsets(86, 20), "Sharpness/Contrast");
  sharpness->setPackedValue(64);
  auto* width = new JSlider(s, 121, {70, 136, 170, 136}, 0x84, offsets(-28, 0), "Line Width", offsets(86, 20),
                            "Line Width Draft@Line Width Fine");
  width->displayOffset = -12;
  width->secondBoxOffsetY = -12;
  width->setPackedValue((30 << 9) | 72);
  auto* diffusion =
      new JSlider(s, 121, {70, 172, 170, 172}, 0x05, offsets(-28, 7), "Diffusion", offsets(90, 20), "Diffusion");
  diffusion->setPackedValue(65);
  auto* blur = new JSlider(s, 121, {70, 208, 150, 208}, 0x44, offsets(89, 7), "Blur", offsets(16, 20), "Blur");
  blur->setPackedValue(36);

  // Switches.
  new JSelector(s, 300, 44, 80, 13, 128, offsets(21, 0), "Preview", -3, "Preview", 2300, 0);
  auto* fit = new JSelector(s, 300, 72, 60, 13, 128, offsets(16, 0), "Fit", -3, "Scale Selector", 2700, 0x40);
  fit->value = 2;
  new JSelector(s, 300, 92, 60, 13, 128, offsets(16, 0), "100%", -3, "Scale Selector", 2400, 0x40);
  new JSelector(s, 300, 112, 60, 13, 128, offsets(16, 0), "50%", -3, "Scale Selector", 2600, 0x40);

  new GalleryPanel(s, {430, 44, 554, 152}, "Skin cells: straight, transposed and from a grid");

  // Buttons.
  new JButton(s, "Undo Last Operation", at(300, 212), 200, 200, 191);
  new JButton(s, "Redo Last Operation", at(330, 212), 201, 201, 192);
  new JButton(s, "Random Settings Generator", at(364, 208), 211, 211, 196);
  new JButton(s, "Reset All Settings", at(396, 208), 248, 248, 212);
  new JButton(s, "Preset Up", at(430, 204), 208, 208, 331);
  new JButton(s, "Preset Down", at(430, 219), 209, 209, 332);
  new JButton(s, "Help/Tutorial", at(464, 209), 215, 215, 215);
  new JButton(s, "Cancel the filter", at(500, 201), 235, 235, 2);
  new JButton(s, "Apply the filter", at(544, 201), 202, 202, 1);
  new JButton(s, "Cancel", at(300, 258), 203, 203, 203);
  new JButton(s, "Delete", at(366, 258), 204, 204, 204);
  new JButton(s, "Save", at(430, 258), 205, 205, 205);
  new JButton(s, "Export User Presets", at(486, 258), 237, 237, 237);

  // A hint area without skins, and the link.
  new JButton(s, "Performance Meter (drawing time in milliseconds)", {20, 300, 62, 316}, 0, 0, 0);
  new JAncor(s, "Visit Vanterra Plugins Home Page", 456, 300, "www.vanterra.example", 1029);
}

void paintExtras(HDC dc) {
  SetTextColor(dc, RGB(96, 44, 8));
  JElement::textAt(dc, 20, 12, "Lumivex 2 toolkit");
  SetTextColor(dc, RGB(60, 40, 24));
  JElement::textAt(dc, 24, 301, "42");
  SetTextColor(dc, RGB(0, 0, 0));
}

void onInit(HWND window) {
  GalleryRun& r = run();
  RECT frame = {0, 0, kGalleryWidth, kGalleryHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 40, 40, frame.right - frame.left, frame.bottom - frame.top, SWP_NOZORDER);

  CanvasState* s = r.canvas->state;
  {
    const CurrentDcScope measuring(*s, window, DcKind::plain);
    const RECT hint = {70, 301, 440, 317};
    r.canvas->attach(window, 117, 120, &hint);
    createElements(s);
  }

  if (r.options.announceAfterMs > 0) SetTimer(window, kAnnounceTimer, static_cast<UINT>(r.options.announceAfterMs), nullptr);
  if (r.options.closeAfterMs > 0) SetTimer(window, kCloseTimer, static_cast<UINT>(r.options.closeAfterMs), nullptr);
}

INT_PTR CALLBACK galleryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  GalleryRun& r = run();
  if (r.canvas && r.canvas->state->window == window &&
      r.canvas->dispatchMouse(window, message, wParam, lParam))
    return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      onInit(window);
      return FALSE;
    case WM_PAINT: {
      HDC dc = r.canvas->beginPaint();
      r.canvas->drawAll();
      if (dc) paintExtras(dc);
      r.canvas->endPaint();
      return TRUE;
    }
    case WM_WIDGET_COMMAND: {
      ++r.events.commandCount;
      r.events.lastCommand = wParam;
      char title[96];
      std::snprintf(title, sizeof title, "%s - command %u", kTitle, static_cast<unsigned>(wParam));
      SetWindowTextA(window, title);
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == kAnnounceTimer) {
        KillTimer(window, kAnnounceTimer);
        // The pointer over the two-knob slider's first knob fills the hint line for the picture.
        r.canvas->dispatchMouse(window, WM_MOUSEMOVE, 0, MAKELPARAM(142, 136));
        std::printf("ready\n");
        std::fflush(stdout);
      } else if (wParam == kCloseTimer) {
        DestroyWindow(window);
      }
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(window);
      return TRUE;
    case WM_DESTROY:
      KillTimer(window, kAnnounceTimer);
      KillTimer(window, kCloseTimer);
      r.canvas.reset();
      if (r.options.quitOnClose) PostQuitMessage(0);
      return TRUE;
  }
  return FALSE;
}

// A captioned pop-up dialog template; the window is sized in pixels later.
std::vector<WORD> dialogTemplate(bool framed) {
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  auto* header = reinterpret_cast<DLGTEMPLATE*>(words.data());
  header->style = WS_POPUP | WS_VISIBLE;
  if (framed) header->style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME;
  header->cdit = 0;
  header->cx = 300;
  header->cy = 200;
  words.push_back(0);  // no menu
  words.push_back(0);  // the dialog class
  for (const char* c = kTitle; *c; ++c) words.push_back(static_cast<WORD>(*c));
  words.push_back(0);
  return words;
}

}  // namespace

HWND createGallery(HINSTANCE module, const GalleryOptions& options) {
  GalleryRun& r = run();
  if (r.canvas) return nullptr;
  r.module = module;
  r.options = options;
  r.events = {};
  r.canvas.reset(new Canvas(&galleryCanvasState(), module, nullptr));
  const std::vector<WORD> words = dialogTemplate(options.framed);
  HWND window = CreateDialogIndirectParamA(module, reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), nullptr,
                                           galleryProc, 0);
  if (!window) r.canvas.reset();
  return window;
}

CanvasState& galleryCanvasState() {
  static CanvasState state;
  return state;
}

const GalleryEvents& galleryEvents() { return run().events; }

}  // namespace lumivex

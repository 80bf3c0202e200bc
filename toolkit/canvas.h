#pragma once
// A toolkit dialog's drawing and input surface: the ordered element list,
// the back buffer, the tiled background, the hint line and the DC through
// which elements draw while a paint or a mouse message is handled.
#include <windows.h>

#include <cstdint>
#include <memory>

namespace lumivex {

class JElement;
class SkinStrip;
class Canvas;

constexpr int kCanvasCapacity = 150;
// Posted by elements to their dialog: wParam the element's command, lParam 0.
constexpr UINT WM_WIDGET_COMMAND = WM_USER + 256;

// What the canvas needs of the filter run that owns its dialog. The run's
// context implements it; dialogs without a run pass null.
class CanvasOwner {
 public:
  virtual void setCanvasLink(Canvas* canvas) = 0;  // null when the canvas is disposed of
  virtual void previewPaintStarting() = 0;         // a repaint must not print a stale drawing time
 protected:
  ~CanvasOwner() = default;
};

// One per kind of dialog, with static storage duration; elements point to it.
struct CanvasState {
  int32_t elementCount = 0;
  HINSTANCE moduleInstance = nullptr;
  HWND window = nullptr;
  HDC currentDc = nullptr;  // non-null only during a paint or a mouse dispatch
  HDC backBufferDc = nullptr;
  SkinStrip* backgroundSkin = nullptr;  // owned
  JElement* elements[kCanvasCapacity] = {};
  RECT hintRect = {};
  JElement* hintOwner = nullptr;  // the element whose hint the line shows
  CanvasOwner* ownerContext = nullptr;
  int32_t presetListControl = 0;
};

// Process-wide: made at the first attach, deleted when the module unloads.
struct ToolkitResources {
  HFONT normalFont = nullptr;
  HFONT underlinedFont = nullptr;
  HCURSOR linkCursor = nullptr;
  COLORREF hintColour = RGB(0, 0, 0);
  ~ToolkitResources();
};
ToolkitResources& toolkitResources();
// Deletes the fonts (the next attach makes them again). Runs at unload; no
// dialog of the toolkit may be open.
void releaseToolkitResources();

// The faces the toolkit's text may use, in order of preference; the first
// installed one is taken. Each is narrow enough at 13 pixels that a number
// fits its slider box: Tahoma comes with every Windows since 2000, DejaVu
// Sans Condensed with the Linux systems that Wine runs on.
extern const char* const kToolkitFontFaces[2];
// The face the toolkit's fonts use (chosen at the first attach).
const char* toolkitFontFace();


class Canvas {
 public:
  Canvas(CanvasState* state, HINSTANCE module, CanvasOwner* owner);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void attach(HWND window, uint32_t backgroundSkinId, uint32_t linkCursorId, const RECT* hintRect);
  void createBackBuffer(HWND window);

  HDC beginPaint();
  void drawAll();
  void endPaint();

  // 1 when an element took the message.
  int dispatchMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void dispose();

  int32_t presetIndex = 0;
  CanvasState* state;
  PAINTSTRUCT paint = {};
  HDC paintOuterDc = nullptr;  // what the current DC slot held when the paint began
  RECT clientRect = {};
  HBITMAP backBuffer = nullptr;
};

// A window DC prepared as the toolkit draws: normal font, transparent text.
HDC toolkitWindowDc(HWND window);

// A canvas disposed of and freed at scope end (or when reset).
struct CanvasDisposal {
  void operator()(Canvas* canvas) const {
    canvas->dispose();
    delete canvas;
  }
};
using CanvasHolder = std::unique_ptr<Canvas, CanvasDisposal>;

// While it lives, the state's current DC is a DC of `window` (as GetDC gives
// it, or prepared as the toolkit draws), so elements created meanwhile can
// measure text; released at scope end.
enum class DcKind { plain, toolkit };
class CurrentDcScope {
 public:
  CurrentDcScope(CanvasState& state, HWND window, DcKind kind) : state_(state), window_(window) {
    state_.currentDc = kind == DcKind::toolkit ? toolkitWindowDc(window) : GetDC(window);
  }
  ~CurrentDcScope() {
    if (state_.currentDc) ReleaseDC(window_, state_.currentDc);
    state_.currentDc = nullptr;
  }
  CurrentDcScope(const CurrentDcScope&) = delete;
  CurrentDcScope& operator=(const CurrentDcScope&) = delete;

 private:
  CanvasState& state_;
  HWND window_;
};

}  // namespace lumivex

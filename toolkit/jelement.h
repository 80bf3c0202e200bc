#pragma once
// The abstract base of every owner-drawn element. The eight virtual
// operations are declared in their fixed slot order: the canvas, the dialogs
// and the settings transfer talk to elements only through them.
#include <windows.h>

#include <cstdint>

namespace lumivex {

struct CanvasState;

constexpr int kCaptionBytes = 212;  // 211 characters and the terminator
constexpr int kHintChars = 200;     // longest hint text shown

class JElement {
 public:
  // Adds the element at the end of the canvas's list. When the list is full
  // the element is not listed (listIndex() < 0) and its creator keeps it.
  JElement(CanvasState* canvas, const char* caption);
  JElement(const JElement&) = delete;
  JElement& operator=(const JElement&) = delete;

  // Slot 0: lParam holds the client x (low word) and y (high word), unsigned.
  // Nonzero takes the message away from later elements and the dialog.
  virtual int onMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual void drawOn(HDC dc) = 0;             // slot 1
  virtual int valueBits();                     // slot 2
  virtual int packedValue();                   // slot 3
  virtual int valueSpan();                     // slot 4
  virtual int styleFlags();                    // slot 5
  virtual void setPackedValue(int value);      // slot 6, no redraw
  virtual ~JElement();                         // slot 7

  void showHint(uint32_t state);
  void redraw();
  void setShown(bool shown);

  static void textAt(HDC dc, int x, int y, const char* text);
  // The text at (x, y) composed in the back buffer over fresh background and
  // copied to dc, so repeated drawing never thickens smoothed glyphs (straight
  // onto dc without a back buffer). Returns the text's rectangle.
  RECT textThroughBuffer(HDC dc, int x, int y, const char* text);
  static void blitRect(HDC destination, HDC source, const RECT& rect);
  static void drawDoubleFrame(HDC dc, const RECT& rect);

  // Fills rect of dc with the canvas background (nothing without one).
  void tileBackground(HDC dc, const RECT& rect) const;

  int listIndex() const { return listIndex_; }
  // Posts WM_WIDGET_COMMAND with the command when it is nonzero.
  void postCommand() const;

  char caption[kCaptionBytes];
  int32_t inputFlag = 1;
  int32_t visibleFlag = 1;
  int32_t frozenFlag = 0;
  uint32_t hintState = 0;
  uint64_t command = 0;
  CanvasState* canvas;

 private:
  int listIndex_ = -1;
};

// Toolkit colours.
constexpr COLORREF kFrameLight = RGB(255, 244, 227);
constexpr COLORREF kGrooveMiddle = RGB(179, 171, 160);
constexpr COLORREF kGrooveDark = RGB(82, 6, 6);
constexpr COLORREF kBlack = RGB(0, 0, 0);

}  // namespace lumivex

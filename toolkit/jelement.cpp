/*
 * Gives the elements their shared parts: a place in the canvas's list, the hint line, showing and
 * hiding, buffered text, frames and command posting. redraw and showHint use the canvas's current
 * DC when one is set and otherwise fetch a window DC and release it on the spot. The back buffer
 * uses the same coordinates as the window, so a rectangle composed there is copied to the same
 * place. The canvas records which element owns the hint line, which keeps neighbours from wiping
 * each other's hints.
 */
#include "toolkit/jelement.h"

#include "toolkit/canvas.h"
#include "toolkit/skin_strip.h"
#include "toolkit/text_math.h"

namespace lumivex {

JElement::JElement(CanvasState* canvasState, const char* text) : canvas(canvasState) {
  copyBounded(caption, sizeof caption, text);
  if (canvas->elementCount < kCanvasCapacity) {
    listIndex_ = canvas->elementCount;
    canvas->elements[listIndex_] = this;
    ++canvas->elementCount;
  }
}

// elementCount is not lowered, so the indices of the other elements stay valid and whoever walks
// the list must expect null slots.
JElement::~JElement() {
  // An element deleted before the canvas is disposed of leaves its slot empty.
  if (listIndex_ >= 0 && listIndex_ < kCanvasCapacity && canvas->elements[listIndex_] == this)
    canvas->elements[listIndex_] = nullptr;
  if (canvas->hintOwner == this) canvas->hintOwner = nullptr;
}

int JElement::valueBits() { return 0; }
int JElement::packedValue() { return 0; }
int JElement::valueSpan() { return 0; }
int JElement::styleFlags() { return 0; }
void JElement::setPackedValue(int) {}

void JElement::showHint(uint32_t state) {
  // An unchanged state returns early, so a stream of mouse moves over one element paints the hint
  // once.
  if (state == hintState || caption[0] == '\0') return;
  // Leaving an element clears the line only while it shows this element's
  // hint: an earlier neighbour that the pointer entered has written it already.
  if (state == 0 && canvas->hintOwner != this) {
    hintState = 0;
    return;
  }
  HDC buffer = canvas->backBufferDc;
  const RECT& line = canvas->hintRect;
  if (buffer) {
    tileBackground(buffer, line);
    SetTextColor(buffer, toolkitResources().hintColour);
    char text[kHintChars + 1];
    hintText(caption, state, text, kHintChars);
    if (text[0] != '\0') TextOutA(buffer, line.left, line.top, text, lstrlenA(text));
    if (canvas->currentDc) {
      blitRect(canvas->currentDc, buffer, line);
    } else if (HDC dc = toolkitWindowDc(canvas->window)) {
      blitRect(dc, buffer, line);
      ReleaseDC(canvas->window, dc);
    }
  }
  hintState = state;
  canvas->hintOwner = state != 0 ? this : nullptr;
}

// A hidden element is drawn one last time, which lets its drawOn erase it, and is then frozen;
// further calls do nothing until setShown(true) clears the flag.
void JElement::redraw() {
  if (frozenFlag) return;
  if (canvas->currentDc) {
    drawOn(canvas->currentDc);
  } else if (HDC dc = toolkitWindowDc(canvas->window)) {
    drawOn(dc);
    ReleaseDC(canvas->window, dc);
  }
  if (!visibleFlag) frozenFlag = 1;
}

void JElement::setShown(bool shown) {
  if (shown) {
    visibleFlag = 1;
    inputFlag = 1;
    frozenFlag = 0;
  } else {
    visibleFlag = 0;
    inputFlag = 0;
  }
  redraw();
}

void JElement::textAt(HDC dc, int x, int y, const char* text) { TextOutA(dc, x, y, text, lstrlenA(text)); }

RECT JElement::textThroughBuffer(HDC dc, int x, int y, const char* text) {
  HDC buffer = canvas->backBufferDc;
  // Measured on the DC that will hold the text, since the extent depends on the font selected
  // there.
  HDC measure = buffer ? buffer : dc;
  SIZE extent = {};
  GetTextExtentPoint32A(measure, text, lstrlenA(text), &extent);
  const RECT rect = {x, y, x + extent.cx, y + extent.cy};
  if (!buffer) {
    textAt(dc, x, y, text);
    return rect;
  }
  if (extent.cx > 0) {
    tileBackground(buffer, rect);
    textAt(buffer, x, y, text);
    blitRect(dc, buffer, rect);
  }
  return rect;
}

void JElement::blitRect(HDC destination, HDC source, const RECT& rect) {
  BitBlt(destination, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, rect.left,
         rect.top, SRCCOPY);
}

namespace {
void outline(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  for (int x = left; x <= right; ++x) {
    SetPixelV(dc, x, top, colour);
    SetPixelV(dc, x, bottom, colour);
  }
  for (int y = top; y <= bottom; ++y) {
    SetPixelV(dc, left, y, colour);
    SetPixelV(dc, right, y, colour);
  }
}
}  // namespace

// Right and bottom are exclusive in r but inclusive in outline: for {10, 10, 50, 30} the light
// ring runs from 9 to 50 across and the black one from 8 to 51, both wholly outside r.
void JElement::drawDoubleFrame(HDC dc, const RECT& r) {
  outline(dc, r.left - 1, r.top - 1, r.right, r.bottom, kFrameLight);
  outline(dc, r.left - 2, r.top - 2, r.right + 1, r.bottom + 1, kBlack);
}

void JElement::tileBackground(HDC dc, const RECT& rect) const {
  if (canvas->backgroundSkin) canvas->backgroundSkin->tile(dc, rect);
}

// Posted rather than sent, so the window takes the command from its queue and not inside the
// element's mouse handler.
void JElement::postCommand() const {
  if (command != 0 && canvas->window) PostMessageA(canvas->window, WM_WIDGET_COMMAND, static_cast<WPARAM>(command), 0);
}

}  // namespace lumivex

/*
 * Draws the link through the base class's buffered text routine and takes the rectangle it returns
 * as the clickable area, so the area follows the font in use. A left press on it marks the link
 * visited and posts the command at once, without waiting for the release.
 */
#include "toolkit/jancor.h"

#include "toolkit/canvas.h"
#include "toolkit/text_math.h"

namespace lumivex {

JAncor::JAncor(CanvasState* canvas, const char* caption, int x, int y, const char* text, uint64_t cmd)
    : JElement(canvas, caption), left(x), top(y), right(x), bottom(y) {
  copyBounded(linkText, sizeof linkText, text);
  command = cmd;
}

void JAncor::drawOn(HDC dc) {
  HDC target = canvas->backBufferDc ? canvas->backBufferDc : dc;
  // Font and colour must sit on the DC that textThroughBuffer draws on: the back buffer, or dc
  // when there is none.
  HGDIOBJ previous = SelectObject(target, toolkitResources().underlinedFont);
  SetTextColor(target, visited ? kVisitedColour : kLinkColour);
  const RECT drawn = textThroughBuffer(dc, left, top, linkText);
  SetTextColor(target, kBlack);
  SelectObject(target, previous);
  right = drawn.right;
  bottom = drawn.bottom;
}

int JAncor::onMouse(HWND, UINT message, WPARAM, LPARAM lParam) {
  const int x = LOWORD(lParam);
  const int y = HIWORD(lParam);
  if (left <= x && x <= right && top <= y && y <= bottom) {
    if (message == WM_MOUSEMOVE) {
      showHint(1);
      SetCursor(toolkitResources().linkCursor);
      return 1;
    }
    if (message == WM_LBUTTONDOWN) {
      // Purple from the next paint on.
      visited = 1;
      postCommand();
      return 1;
    }
    return 0;
  }
  if (message == WM_MOUSEMOVE) showHint(0);
  return 0;
}

}  // namespace lumivex

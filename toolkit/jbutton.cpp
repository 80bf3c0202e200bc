/*
 * Runs a push button as a small state machine: a press inside draws the pressed image and captures
 * the mouse, moving out lets the button go, and a release while it is still pressed posts the
 * command. The images are normally composed in the back buffer over fresh background and copied
 * out, with the text put on afterwards. Press and release paint at once through the canvas's
 * current DC, while drawOn paints the resting image into the DC it is given.
 */
#include "toolkit/jbutton.h"

#include "toolkit/canvas.h"
#include "toolkit/element_skin.h"
#include "toolkit/skin_strip.h"
#include "toolkit/text_math.h"

namespace lumivex {

JButton::JButton(CanvasState* canvas, const char* caption, const RECT& r, uint32_t normalSkinId,
                 uint32_t pressedSkinId, uint64_t cmd)
    : JElement(canvas, caption) {
  setup(r, normalSkinId, pressedSkinId, cmd);
}

JButton::JButton(CanvasState* canvas, const char* caption, const RECT& r, uint32_t normalSkinId,
                 uint32_t pressedSkinId, uint64_t cmd, const char* buttonText, const TextPlace& place)
    : JElement(canvas, caption) {
  setup(r, normalSkinId, pressedSkinId, cmd);
  copyBounded(text, sizeof text, buttonText);
  textRect = {rect.left + place.x, rect.top + place.y, rect.left + place.x + place.width,
              rect.top + place.y + place.height};
}

void JButton::setup(const RECT& r, uint32_t normalSkinId, uint32_t pressedSkinId, uint64_t cmd) {
  rect = r;
  if (normalSkinId) normalSkin = loadElementSkin(canvas, normalSkinId);
  if (pressedSkinId) pressedSkin = loadElementSkin(canvas, pressedSkinId);
  skinX = rect.left;
  skinY = rect.top;
  // The skin's size replaces the width and height the caller gave; without a normal skin the
  // caller's rectangle stands.
  if (normalSkin) {
    rect.right = rect.left + normalSkin->width;
    rect.bottom = rect.top + normalSkin->height;
  }
  // For example, a 40 by 20 skin at (10, 10) used for both states gives a rectangle up to (51, 31)
  // instead of (50, 30).
  if (normalSkinId == pressedSkinId) {
    // Room for the pressed image, one pixel further right and down.
    rect.right += 1;
    rect.bottom += 1;
    sameSkinFlag = 1;
  }
  pressState = kIdle;
  command = cmd;
}

JButton::~JButton() {
  dropElementSkin(normalSkin);
  dropElementSkin(pressedSkin);
}

bool JButton::inside(LPARAM lParam) const {
  // LOWORD is unsigned, so under capture a point 3 pixels left of the window arrives as 65533,
  // fails the right-edge test and counts as outside.
  const int x = LOWORD(lParam);
  const int y = HIWORD(lParam);
  return rect.left < x && x < rect.right && rect.top < y && y < rect.bottom;
}

void JButton::drawText(HDC dc) {
  HDC buffer = canvas->backBufferDc;
  if (text[0] == '\0' || !buffer) return;
  tileBackground(buffer, textRect);
  textAt(buffer, textRect.left, textRect.top, text);
  blitRect(dc, buffer, textRect);
}

void JButton::drawState(bool pressed) {
  HDC buffer = canvas->backBufferDc;
  HDC dc = canvas->currentDc;
  if (!normalSkin || !pressedSkin || !buffer || !dc) return;
  tileBackground(buffer, rect);
  if (pressed) {
    const int shift = sameSkinFlag ? 1 : 0;
    pressedSkin->drawKeyed(buffer, skinX, skinY, shift, shift);
  } else {
    normalSkin->drawKeyed(buffer, skinX, skinY, 0, 0);
  }
  blitRect(dc, buffer, rect);
  drawText(dc);
}

void JButton::drawOn(HDC dc) {
  HDC buffer = canvas->backBufferDc;
  if (!visibleFlag) {
    tileBackground(dc, rect);
  } else if (normalSkin && buffer) {
    tileBackground(buffer, rect);
    if (directFlag) {
      normalSkin->drawKeyedDirect(dc, skinX, skinY);
    } else {
      normalSkin->drawKeyed(buffer, skinX, skinY, 0, 0);
      blitRect(dc, buffer, rect);
    }
  }
  drawText(dc);
}

int JButton::onMouse(HWND window, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      if (inside(lParam)) {
        showHint(1);
      } else {
        // Leaving while pressed lets the button go: it fires only when
        // pressed and released over it.
        if (pressState == kPressed) {
          drawState(false);
          pressState = kIdle;
        }
        showHint(0);
      }
      return 0;
    // The second click of a double-click is a press like the first.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (inside(lParam)) {
        drawState(true);
        pressState = kPressed;
        // The release reaches the button wherever it happens.
        SetCapture(window);
        captured = 1;
      }
      return 0;
    case WM_LBUTTONUP:
      // Capture is given back here even when the pointer has left and the press was dropped. The
      // GetCapture test spares a capture that another window has taken since.
      if (captured && GetCapture() == window) ReleaseCapture();
      captured = 0;
      // The position is not tested: a move outside has already set kIdle, so the state alone
      // decides whether the button fires.
      if (pressState == kPressed) {
        drawState(false);
        postCommand();
        pressState = kFired;
        return 1;
      }
      pressState = kIdle;
      return 0;
    default:
      return 0;
  }
}

}  // namespace lumivex

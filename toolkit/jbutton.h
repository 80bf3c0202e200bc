#pragma once
// A push button drawn from a skin, posting its command when the left button
// is pressed and released over it. Without skins it is an invisible hint area.
#include <windows.h>

#include <cstdint>

#include "toolkit/jelement.h"

namespace lumivex {

class SkinStrip;

constexpr int kButtonTextBytes = 60;

// Where a button's text sits, relative to the button's top-left corner.
struct TextPlace {
  int x, y, width, height;
};

class JButton : public JElement {
 public:
  // A skin id of 0 leaves that skin out. Equal ids make the pressed image
  // the normal one shifted one pixel right and down.
  JButton(CanvasState* canvas, const char* caption, const RECT& rect, uint32_t normalSkinId,
          uint32_t pressedSkinId, uint64_t command);
  // The same with a text drawn inside the button.
  JButton(CanvasState* canvas, const char* caption, const RECT& rect, uint32_t normalSkinId,
          uint32_t pressedSkinId, uint64_t command, const char* text, const TextPlace& place);
  ~JButton() override;

  int onMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void drawOn(HDC dc) override;

  enum PressState : int32_t { kIdle = 0, kPressed = 1, kFired = 3 };

  SkinStrip* normalSkin = nullptr;
  SkinStrip* pressedSkin = nullptr;
  int32_t pressState = kIdle;
  int32_t skinX = 0, skinY = 0;
  RECT rect;
  char text[kButtonTextBytes] = {};
  RECT textRect = {};
  int32_t directFlag = 0;  // draw the normal skin straight onto the window
  int32_t sameSkinFlag = 0;
  int32_t captured = 0;  // this button took the mouse at its press

 private:
  void setup(const RECT& rect, uint32_t normalSkinId, uint32_t pressedSkinId, uint64_t command);
  bool inside(LPARAM lParam) const;
  void drawState(bool pressed);
  void drawText(HDC dc);
};

}  // namespace lumivex

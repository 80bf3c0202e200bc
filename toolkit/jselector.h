#pragma once
// A multi-state picker drawn from a strip of square frames: a push switch
// (even values at rest, odd while pressed), a cycling selector, or a grid
// selector whose popup lays all choices out five to a row.
#include <windows.h>

#include <cstdint>

#include "toolkit/jelement.h"
#include "toolkit/selector_math.h"

namespace lumivex {

class SkinStrip;

constexpr int kSelectorTextBytes = 44;

class JSelector : public JElement {
 public:
  // rect is x, y, width, height. textOffsets packs dx (high 16 bits) and dy
  // (low 16 bits), each biased by 0x8000. A count of 0 or less makes a push
  // switch with maximum -count; a positive count a cycling selector, or a
  // grid selector with style kSelectorGrid, with maximum count.
  JSelector(CanvasState* canvas, int x, int y, int width, int height, uint32_t skinId, uint32_t textOffsets,
            const char* text, int count, const char* caption, uint64_t command, int32_t style);
  ~JSelector() override;

  int onMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void drawOn(HDC dc) override;
  int packedValue() override { return value - minimum; }
  void setPackedValue(int packed) override;

  SelectorKind kind() const;

  int32_t value = 0;
  RECT hitRect;
  RECT eraseRect;
  int32_t style;
  SkinStrip* frameSkin = nullptr;
  int32_t minimum = 0;
  int32_t maximum;
  int32_t pushFlag;
  int32_t textOffsetX, textOffsetY;
  int32_t pressed = 0;           // a push switch is held down by the mouse
  int32_t valueBeforePress = 0;  // what it goes back to when the mouse leaves it held
  char text[kSelectorTextBytes];

 private:
  SelectorRange range() const { return {minimum, maximum, style}; }
  int runGridPopup();
};

// The grid popup's cell size, shared by the toolkit: 26 until a grid
// selector is made, 15 after.
int gridCellSize();
// The open grid popup's window, or null.
HWND gridPopupWindow();

}  // namespace lumivex

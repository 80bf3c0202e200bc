#pragma once
// A horizontal engraved track with one or two square knobs, number boxes and
// an optional label. Every change by the user posts command 2000 at once so
// the preview follows the drag pixel by pixel.
#include <windows.h>

#include <cstdint>

#include "toolkit/jelement.h"
#include "toolkit/slider_math.h"

namespace lumivex {

class SkinStrip;

constexpr uint64_t kSliderCommand = 2000;
constexpr int kLabelBytes = 60;

class JSlider : public JElement {
 public:
  // track: T = B makes the horizontal track. The offset pairs are packed as
  // x in the high and y in the low 16 bits, each biased by 0x8000; offsets y
  // count upwards from the track.
  JSlider(CanvasState* canvas, uint32_t skinId, const RECT& track, int32_t style, uint32_t valueBoxOffsets,
          const char* label, uint32_t labelOffsets, const char* caption);
  ~JSlider() override;

  int onMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void drawOn(HDC dc) override;
  int valueBits() override { return 8; }
  int packedValue() override;
  int valueSpan() override { return span(); }
  int styleFlags() override { return style; }
  void setPackedValue(int packed) override;

  int span() const { return trackRight - trackLeft; }
  void resetToDefaults();

  int32_t trackLeft, trackTop, trackRight, trackBottom;
  int32_t value = 0;
  int32_t secondValue = 0;
  int32_t secondBoxOffsetY = 0;
  int32_t secondBoxOffsetX = 0;
  SkinStrip* knobSkin = nullptr;
  int32_t minimum = 0;
  int32_t displayOffset = 0;
  int32_t digits = 0;
  int32_t valueBoxOffsetX, labelOffsetX, valueBoxOffsetY, labelOffsetY;
  char label[kLabelBytes];
  RECT dirtyRect;
  RECT valueBoxRect = {};
  RECT secondBoxRect = {};
  int32_t style;
  int32_t dragState = 0;  // 0 none, 1 knob 1, 2 knob 2
  int32_t dragStartValue = 0;
  int32_t dragStartX = 0;

 private:
  bool twoKnobs() const { return (style & kSliderTwoKnobs) != 0; }
  void endDrag(HWND window);
  bool overKnobOne(int x, int y) const;
  bool overSecondPosition(int x, int y) const;
  void hoverHint(int x, int y, bool clearOutside);
};

}  // namespace lumivex

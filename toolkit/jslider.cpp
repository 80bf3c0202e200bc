/*
 * Keeps one or two knob positions as pixel offsets from the track's left edge, so a knob is drawn
 * and hit-tested at trackLeft plus its value. A press on a knob records where the drag began and
 * captures the mouse, and each move hands that record to dragKnobs. A move that changes something
 * redraws the slider and posts its command. The release, or a move without the plain left button,
 * ends the drag. drawOn settles the values before it paints and stores them, so a draw can change
 * them too.
 */
#include "toolkit/jslider.h"

#include "toolkit/canvas.h"
#include "toolkit/element_skin.h"
#include "toolkit/skin_strip.h"
#include "toolkit/text_math.h"

namespace lumivex {

namespace {
constexpr int kHalfKnob = kKnobSize / 2;

RECT toRect(const BoxRect& b) { return {b.left, b.top, b.right, b.bottom}; }
}  // namespace

JSlider::JSlider(CanvasState* canvas, uint32_t skinId, const RECT& track, int32_t styleBits,
                 uint32_t valueBoxOffsets, const char* labelText, uint32_t labelOffsets, const char* caption)
    : JElement(canvas, caption), style(styleBits) {
  knobSkin = loadElementSkin(canvas, skinId);
  command = kSliderCommand;
  copyBounded(label, sizeof label, labelText);
  valueBoxOffsetX = unpackOffsetX(valueBoxOffsets);
  valueBoxOffsetY = unpackOffsetY(valueBoxOffsets);
  labelOffsetX = unpackOffsetX(labelOffsets);
  labelOffsetY = unpackOffsetY(labelOffsets);
  trackLeft = track.left;
  trackTop = track.top;
  trackRight = track.right;
  trackBottom = track.bottom;
  digits = sliderDigits(span(), style);
  // A knob is centred on its position and can stand at either end, so it overhangs the track by
  // half its size; the extra 1 is there because right and bottom are exclusive.
  dirtyRect = {trackLeft - kHalfKnob, trackTop - kHalfKnob, trackRight + kHalfKnob + 1, trackBottom + kHalfKnob + 1};
  resetToDefaults();
}

JSlider::~JSlider() { dropElementSkin(knobSkin); }

void JSlider::resetToDefaults() {
  const SliderValues v = sliderDefaults(span(), style);
  value = v.value;
  secondValue = v.second;
}

int JSlider::packedValue() { return packSliderValue({value, secondValue}, style); }

void JSlider::setPackedValue(int packed) {
  const SliderValues v = unpackSliderValue(packed, span(), style);
  value = v.value;
  secondValue = v.second;
}

void JSlider::drawOn(HDC dc) {
  // This first pass leaves out the style bits and is the only one a hidden slider gets; a visible
  // one is settled again below with its style.
  SliderValues v = settleKnobs({value, secondValue}, span(), 0);
  if (!visibleFlag) {
    value = v.value;
    secondValue = v.second;
    tileBackground(dc, {trackLeft - 4, trackTop - labelOffsetY + 1, trackRight + 5, trackBottom + 6});
    return;
  }
  v = settleKnobs(v, span(), style);
  value = v.value;
  secondValue = v.second;

  HDC buffer = canvas->backBufferDc;
  if (!buffer) return;
  // The order in the buffer matters: background first, then groove and tick, then boxes and
  // numbers, and the knobs last so that they lie on top.
  tileBackground(buffer, dirtyRect);
  for (int x = trackLeft; x < trackRight; ++x) {
    SetPixelV(buffer, x, trackTop - 1, kGrooveDark);
    SetPixelV(buffer, x, trackTop, kGrooveMiddle);
    SetPixelV(buffer, x, trackTop + 1, kFrameLight);
  }
  if (style & (kSliderCentred | kSliderQuarter)) {
    const int tick = trackLeft + sliderZero(span(), style);
    SetPixelV(buffer, tick, trackTop - 2, kGrooveDark);
    SetPixelV(buffer, tick + 1, trackTop - 2, kGrooveDark);
  }

  const BoxRect box = valueBox(trackLeft, trackTop, span(), style, valueBoxOffsetX, valueBoxOffsetY);
  valueBoxRect = toRect(box);
  if (twoKnobs()) secondBoxRect = toRect(secondBox(trackLeft, box, secondBoxOffsetX, secondBoxOffsetY));

  char number[16];
  tileBackground(buffer, valueBoxRect);
  knobOneText(number, sizeof number, value, span(), style, displayOffset);
  textAt(buffer, valueBoxRect.left, trackTop - valueBoxOffsetY, number);
  if (twoKnobs()) {
    tileBackground(buffer, secondBoxRect);
    knobTwoText(number, sizeof number, secondValue, span());
    textAt(buffer, secondBoxRect.left, trackTop - valueBoxOffsetY + secondBoxOffsetY, number);
  }

  if (knobSkin) {
    knobSkin->drawKeyed(buffer, trackLeft + value - kHalfKnob, trackTop - kHalfKnob, 0, 0);
    // Where both knobs overlap the second is drawn on top, but a press there takes the first,
    // which onMouse tests first.
    if (twoKnobs()) knobSkin->drawKeyed(buffer, trackLeft + secondValue - kHalfKnob, trackTop - kHalfKnob, 0, 0);
  }

  blitRect(dc, buffer, dirtyRect);
  // The boxes are placed by their own offsets and may lie outside dirtyRect, so they are copied
  // separately; one with a right edge of 0 is skipped.
  if (valueBoxRect.right != 0) blitRect(dc, buffer, valueBoxRect);
  if (secondBoxRect.right != 0) blitRect(dc, buffer, secondBoxRect);
  // The label lies outside the copied rectangles; drawn over fresh
  // background each time, it never thickens.
  textThroughBuffer(dc, trackLeft + labelOffsetX, trackTop - labelOffsetY, label);
}

// Called at every left release, so it must leave the capture alone when this slider has no drag:
// another element may have taken it.
void JSlider::endDrag(HWND window) {
  if (dragState != 0 && GetCapture() == window) ReleaseCapture();
  dragState = 0;
}

bool JSlider::overKnobOne(int x, int y) const { return knobHit(trackLeft + value, trackTop, x, y); }

bool JSlider::overSecondPosition(int x, int y) const {
  return knobHit(trackLeft + secondValue, trackTop, x, y);
}

// With clearOutside false, a drag keeps its hint although the pointer has run off the knob.
void JSlider::hoverHint(int x, int y, bool clearOutside) {
  if (overKnobOne(x, y))
    showHint(1);
  else if (overSecondPosition(x, y))
    showHint(2);
  else if (clearOutside)
    showHint(0);
}

int JSlider::onMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Signed: while the mouse is captured, points left of the window are negative.
  const int x = static_cast<short>(LOWORD(lParam));
  const int y = static_cast<short>(HIWORD(lParam));
  switch (message) {
    case WM_LBUTTONDOWN:
      if (overKnobOne(x, y)) {
        dragState = 1;
        dragStartValue = value;
      } else if (twoKnobs() && overSecondPosition(x, y)) {
        dragState = 2;
        dragStartValue = secondValue;
      }
      if (dragState != 0) {
        dragStartX = x;
        // The drag follows the mouse, and ends at its release, outside the window too.
        SetCapture(window);
      }
      return 0;
    case WM_MOUSEMOVE: {
      // Ends a drag whose release never arrived. The test wants the left button alone: with Ctrl
      // held too, wParam is 9 instead of 1 and the drag ends as well.
      if (dragState != 0 && wParam != MK_LBUTTON) endDrag(window);
      if (dragState != 0) {
        SliderValues v{value, secondValue};
        const bool moved = dragKnobs({dragState, dragStartValue, dragStartX}, x, span(), style, v);
        value = v.value;
        secondValue = v.second;
        if (moved) {
          redraw();
          hoverHint(x, y, false);
          postCommand();
          return 1;
        }
      }
      hoverHint(x, y, true);
      return 0;
    }
    case WM_LBUTTONUP:
      endDrag(window);
      return 0;
    // The second press of a double-click arrives as this message instead of WM_LBUTTONDOWN, so it
    // starts no drag; on a knob it resets both values.
    case WM_LBUTTONDBLCLK:
      if (overKnobOne(x, y) || (twoKnobs() && overSecondPosition(x, y))) {
        resetToDefaults();
        redraw();
        postCommand();
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace lumivex

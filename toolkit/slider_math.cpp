/*
 * Computes a slider's values, texts and box places in pixels from the track's left end. During a
 * drag, dragKnobs lets dragTo move the grabbed knob and settleKnobs restore the limits, then
 * compares the outcome with the old values. Packed values carry both knobs in one integer, and the
 * number texts are shifted by sliderZero.
 */
#include "toolkit/slider_math.h"

#include <algorithm>
#include <cstdio>

namespace lumivex {

namespace {

int decimalDigits(int n) {
  int digits = 1;
  // Widened before negation, since the smallest int has no positive counterpart.
  for (long long m = n < 0 ? -(long long)n : n; m >= 10; m /= 10) ++digits;
  return digits;
}

int clampTo(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool hasTwoKnobs(int style) { return (style & kSliderTwoKnobs) != 0; }

}  // namespace

int sliderZero(int span, int style) {
  if (style & kSliderCentred) return span / 2;
  if (style & kSliderQuarter) return span / 4;
  return 0;
}

int sliderDigits(int span, int style) {
  if (style & (kSliderCentred | kSliderQuarter)) return decimalDigits(span / 2);
  if (span == 100) return 2;  // "100" still fits the two-digit box layout
  return decimalDigits(span);
}

SliderValues sliderDefaults(int span, int style) {
  if (hasTwoKnobs(style)) return {span, 0};
  return {sliderZero(span, style), 0};
}

// Knob 1 is settled first, so subtracting the gap cannot push knob 2 below 0: values 5 and 3
// become 12 and 0. A two-knob span must be at least kKnobGap for knob 1 to stay on the track.
SliderValues settleKnobs(SliderValues v, int span, int style) {
  v.value = clampTo(v.value, 0, span);
  v.second = clampTo(v.second, 0, span);
  if (hasTwoKnobs(style)) {
    v.value = std::max(v.value, kKnobGap);
    if (v.second + kKnobGap > v.value) v.second = v.value - kKnobGap;
  }
  return v;
}

// Each knob gets 9 bits, so two-knob values must not exceed 511. Knob 1 at 100 and knob 2 at 20
// pack to 20 * 512 + 100 = 10340.
int packSliderValue(SliderValues v, int style) {
  if (!hasTwoKnobs(style)) return v.value;
  return ((v.second & 0x1FF) << 9) | (v.value & 0x1FF);
}

// Limits each knob to the track but does not enforce the gap; settleKnobs does that.
SliderValues unpackSliderValue(int packed, int span, int style) {
  SliderValues v{packed, 0};
  if (hasTwoKnobs(style)) v = {packed & 0x1FF, (packed >> 9) & 0x1FF};
  v.value = clampTo(v.value, 0, span);
  v.second = clampTo(v.second, 0, span);
  return v;
}

void knobOneText(char* out, size_t size, int value, int span, int style, int displayOffset) {
  if (size == 0) return;
  const int shown = value - sliderZero(span, style);
  const int number = shown + displayOffset;
  // The sign test looks at the number before the display offset.
  const char* format = sliderDigits(span, style) == 3 ? "%.3i" : (shown >= 0 ? " %.2i" : "%.2i");
  std::snprintf(out, size, format, number);
}

void knobTwoText(char* out, size_t size, int second, int span) {
  if (size == 0) return;
  std::snprintf(out, size, span < 110 ? "%.2i" : "%.3i", second);
}

bool dragTo(const KnobDrag& drag, int x, int span, SliderValues& v) {
  int position = clampTo(drag.grabValue + (x - drag.grabX), 0, span);
  if (drag.knob == 1) {
    if (position == v.value) return false;
    v.value = position;
    return true;
  }
  if (drag.knob == 2) {
    // Leaves room for knob 1: on a span of 100, knob 2 stops at 88 and pushes knob 1 to 100.
    position = std::min(position, span - kKnobGap);
    if (position > v.value - kKnobGap) v.value = position + kKnobGap;
    if (position == v.second) return false;
    v.second = position;
    return true;
  }
  return false;
}

bool dragKnobs(const KnobDrag& drag, int x, int span, int style, SliderValues& v) {
  SliderValues next = v;
  // The result of dragTo is ignored because settling may undo the move or shift the other knob.
  dragTo(drag, x, span, next);
  next = settleKnobs(next, span, style);
  if (next.value == v.value && next.second == v.second) return false;
  v = next;
  return true;
}

bool knobHit(int cx, int cy, int x, int y) {
  const int half = kKnobSize / 2;
  return cx - half <= x && x <= cx + half && cy - half <= y && y <= cy + half;
}

BoxRect valueBox(int left, int top, int span, int style, int boxOffsetX, int boxOffsetY) {
  BoxRect box;
  box.left = left + boxOffsetX;
  box.top = top - boxOffsetY + 2;
  box.bottom = top - boxOffsetY + 11;
  const bool plainHundred = span == 100 && !(style & (kSliderCentred | kSliderQuarter));
  // A plain span of 100 counts as two digits but gets the width of three.
  box.right = box.left + (plainHundred ? 18 : 6 * sliderDigits(span, style)) + 3;
  if (hasTwoKnobs(style)) box.right = box.left + 22;
  return box;
}

BoxRect secondBox(int left, const BoxRect& value, int secondOffsetX, int secondOffsetY) {
  return {left + secondOffsetX - 25, value.top + secondOffsetY, left + secondOffsetX - 5,
          value.bottom + secondOffsetY};
}

}  // namespace lumivex

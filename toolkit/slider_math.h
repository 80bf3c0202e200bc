#pragma once
// The arithmetic of a slider, free of any window: defaults, the knob gap,
// drags by mouse displacement, packed values, number texts and the places of
// the number boxes. JSlider decides and paints with these.
#include <cstddef>
#include <cstdint>

#include "toolkit/packed_offset.h"

namespace lumivex {

enum SliderStyle : int32_t {
  kSliderCentred = 0x01,   // knob 1 reads 0 at the centre of the track
  kSliderTrackStyle = 0x04,
  kSliderQuarter = 0x40,   // knob 1 reads 0 at a quarter of the track
  kSliderTwoKnobs = 0x80,
};

constexpr int kKnobSize = 11;           // the knob skin is square
constexpr int kKnobGap = kKnobSize + 1; // knobs of a two-knob slider never overlap

struct BoxRect {
  int left, top, right, bottom;
};

struct SliderValues {
  int value;   // knob 1, pixels from the track's left end
  int second;  // knob 2, pixels from the track's left end
};

// Where knob 1 reads 0: span/2 centred, span/4 quarter, else 0.
int sliderZero(int span, int style);
int sliderDigits(int span, int style);
SliderValues sliderDefaults(int span, int style);

// Both values limited to 0..span; on a two-knob slider knob 1 is then kept
// at least one gap from the left end and knob 2 one gap left of knob 1.
SliderValues settleKnobs(SliderValues v, int span, int style);

int packSliderValue(SliderValues v, int style);
SliderValues unpackSliderValue(int packed, int span, int style);

// Text of knob 1's number box (with the display offset) and of knob 2's.
// Written into out[size], cut when it does not fit.
void knobOneText(char* out, size_t size, int value, int span, int style, int displayOffset);
void knobTwoText(char* out, size_t size, int second, int span);

struct KnobDrag {
  int knob;        // 0 none, 1 knob 1, 2 knob 2
  int grabValue;   // the grabbed knob's value at the press
  int grabX;       // mouse x at the press
};

// New values for a mouse at x during a drag. Returns true when the grabbed
// knob moved; knob 2 pushes knob 1 right when it comes within the gap.
bool dragTo(const KnobDrag& drag, int x, int span, SliderValues& v);

// A drag step as the slider shows it: dragTo, then the knobs settled. True
// only when a knob lands somewhere new, so a knob held against its limit
// reports no change however far the mouse goes.
bool dragKnobs(const KnobDrag& drag, int x, int span, int style, SliderValues& v);

// Whether (x, y) lies on the knob centred at (cx, cy), edges included.
bool knobHit(int cx, int cy, int x, int y);

// Number boxes for a track at (left, top) with the given box offsets.
BoxRect valueBox(int left, int top, int span, int style, int boxOffsetX, int boxOffsetY);
BoxRect secondBox(int left, const BoxRect& valueBox, int secondOffsetX, int secondOffsetY);

}  // namespace lumivex

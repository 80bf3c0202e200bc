// The pure arithmetic behind the slider and the selector.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "toolkit/selector_math.h"
#include "toolkit/slider_math.h"

namespace lumivex {
namespace {

std::string knobOne(int value, int span, int style, int displayOffset = 0) {
  char text[16];
  knobOneText(text, sizeof text, value, span, style, displayOffset);
  return text;
}

TEST(SliderText, KnobOneAcrossStyles) {
  struct Case {
    int value, span, style, offset;
    const char* text;
  } cases[] = {
      {50, 100, kSliderCentred, 0, " 00"},
      {45, 100, kSliderCentred, 0, "-05"},
      {100, 100, kSliderCentred, 0, " 50"},
      {0, 100, kSliderCentred, 0, "-50"},
      {20, 80, kSliderQuarter, 0, " 00"},   // the blur slider's default
      {0, 80, kSliderQuarter, 0, "-20"},
      {100, 100, 0, 0, " 100"},             // span 100 counts as two digits
      {7, 100, 0, 0, " 07"},
      {5, 255, 0, 0, "005"},                // three digits: no blank, zeros
      {100, 400, kSliderCentred, 0, "-100"},
      {100, 100, kSliderTwoKnobs, -12, " 88"},
      // The sign is taken before the display offset.
      {5, 100, kSliderTwoKnobs, -12, " -07"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(knobOne(c.value, c.span, c.style, c.offset), c.text)
        << "value " << c.value << " span " << c.span << " style " << c.style;
}

TEST(SliderText, KnobTwoAndCutting) {
  char text[8];
  knobTwoText(text, sizeof text, 0, 100);
  EXPECT_STREQ(text, "00");
  knobTwoText(text, sizeof text, 7, 110);
  EXPECT_STREQ(text, "007");

  // A buffer too small is cut and stays terminated; bytes past it untouched.
  char small[5];
  std::memset(small, 'x', sizeof small);
  knobOneText(small, 3, -123456, 100, kSliderCentred, 0);
  EXPECT_STREQ(small, "-1");
  EXPECT_EQ(small[3], 'x');
}

TEST(SliderValues, DefaultsAndDigits) {
  EXPECT_EQ(sliderDefaults(100, kSliderCentred).value, 50);
  EXPECT_EQ(sliderDefaults(80, kSliderQuarter).value, 20);
  EXPECT_EQ(sliderDefaults(100, 0).value, 0);
  const SliderValues two = sliderDefaults(100, kSliderTwoKnobs);
  EXPECT_EQ(two.value, 100);
  EXPECT_EQ(two.second, 0);
  EXPECT_EQ(sliderDigits(100, 0), 2);
  EXPECT_EQ(sliderDigits(99, 0), 2);
  EXPECT_EQ(sliderDigits(101, 0), 3);
  EXPECT_EQ(sliderDigits(100, kSliderCentred), 2);
}

TEST(SliderValues, PackedRoundTripAndClamp) {
  EXPECT_EQ(packSliderValue({82, 50}, kSliderTwoKnobs), 50 * 512 + 82);
  const SliderValues back = unpackSliderValue(25682, 100, kSliderTwoKnobs);
  EXPECT_EQ(back.value, 82);
  EXPECT_EQ(back.second, 50);
  EXPECT_EQ(packSliderValue({63, 9}, 0), 63);
  // Values from outside may hold anything the 9-bit fields allow.
  EXPECT_EQ(unpackSliderValue(511, 100, 0).value, 100);
  const SliderValues wide = unpackSliderValue((300 << 9) | 511, 100, kSliderTwoKnobs);
  EXPECT_EQ(wide.value, 100);
  EXPECT_EQ(wide.second, 100);
  EXPECT_EQ(unpackSliderValue(-5, 100, 0).value, 0);
}

TEST(SliderValues, KnobGapIsKeptWhenSettled) {
  struct Case {
    SliderValues in, out;
  } cases[] = {
      {{100, 0}, {100, 0}},
      {{0, 0}, {12, 0}},       // knob 1 stops one gap from the left end
      {{50, 45}, {50, 38}},    // knob 1 pushes knob 2 to the left
      {{150, -3}, {100, 0}},   // limited to the track first
  };
  for (const Case& c : cases) {
    const SliderValues v = settleKnobs(c.in, 100, kSliderTwoKnobs);
    EXPECT_EQ(v.value, c.out.value);
    EXPECT_EQ(v.second, c.out.second);
  }
  EXPECT_EQ(settleKnobs({0, 0}, 100, 0).value, 0);  // one knob: no gap
}

TEST(SliderDrag, MovesByDisplacementAndPushes) {
  // Grabbed 3 pixels right of the knob's centre: no jump, follows the mouse.
  SliderValues v{50, 0};
  EXPECT_TRUE(dragTo({1, 50, 63}, 70, 100, v));
  EXPECT_EQ(v.value, 57);
  EXPECT_FALSE(dragTo({1, 50, 63}, 70, 100, v));  // same place: nothing to do
  EXPECT_TRUE(dragTo({1, 50, 63}, 500, 100, v));
  EXPECT_EQ(v.value, 100);

  // Knob 2 pushed far right stops at span - 12 with knob 1 at the end.
  v = {60, 30};
  EXPECT_TRUE(dragTo({2, 30, 40}, 200, 100, v));
  EXPECT_EQ(v.second, 88);
  EXPECT_EQ(v.value, 100);
  v = {60, 30};
  EXPECT_TRUE(dragTo({2, 30, 40}, 60, 100, v));
  EXPECT_EQ(v.second, 50);
  EXPECT_EQ(v.value, 62);
}

TEST(SliderGeometry, BoxesAndKnobHit) {
  const BoxRect plain = valueBox(10, 40, 100, kSliderTrackStyle, -28, 7);
  EXPECT_EQ(plain.left, -18);
  EXPECT_EQ(plain.top, 35);
  EXPECT_EQ(plain.bottom, 44);
  EXPECT_EQ(plain.right, -18 + 21);
  EXPECT_EQ(valueBox(10, 40, 100, kSliderCentred, 0, 7).right, 10 + 12 + 3);
  EXPECT_EQ(valueBox(10, 40, 100, kSliderTwoKnobs, 0, 7).right, 10 + 22);
  const BoxRect second = secondBox(10, plain, 137, -12);
  EXPECT_EQ(second.left, 10 + 137 - 25);
  EXPECT_EQ(second.right, 10 + 137 - 5);
  EXPECT_EQ(second.top, 35 - 12);

  EXPECT_TRUE(knobHit(50, 20, 45, 15));
  EXPECT_TRUE(knobHit(50, 20, 55, 25));
  EXPECT_FALSE(knobHit(50, 20, 56, 20));
  EXPECT_FALSE(knobHit(50, 20, 50, 14));
}

TEST(WidgetOffsets, PackedOffsetsDecode) {
  EXPECT_EQ(unpackOffsetX(2145681415u), -28);
  EXPECT_EQ(unpackOffsetY(2145681415u), 7);
  EXPECT_EQ(unpackOffsetX(2153152532u), 86);
  EXPECT_EQ(unpackOffsetY(2153152532u), 20);
}

TEST(SelectorSteps, PushSwitchCappedAndCycling) {
  const SelectorRange push{0, 3, 0}, capped{0, 3, kSelectorCapped}, cycle{0, 2, 0};
  using B = SelectorButton;
  // Push switch: press shows the pressed frame without posting, release posts.
  SelectorStep s = stepSelector(SelectorKind::PushSwitch, 0, B::LeftDown, push);
  EXPECT_EQ(s.value, 1);
  EXPECT_FALSE(s.post);
  s = stepSelector(SelectorKind::PushSwitch, 1, B::LeftUp, push);
  EXPECT_EQ(s.value, 2);
  EXPECT_TRUE(s.post);
  EXPECT_EQ(stepSelector(SelectorKind::PushSwitch, 3, B::LeftUp, push).value, 0);
  EXPECT_FALSE(stepSelector(SelectorKind::PushSwitch, 2, B::LeftUp, push).taken);
  // Right press from off shows on-pressed; its release shows on.
  EXPECT_EQ(stepSelector(SelectorKind::PushSwitch, 0, B::RightDown, push).value, 3);
  EXPECT_EQ(stepSelector(SelectorKind::PushSwitch, 3, B::RightUp, push).value, 2);
  // Capped: once on it stays on; a right release steps forward.
  EXPECT_EQ(stepSelector(SelectorKind::PushSwitch, 2, B::LeftDown, capped).value, 2);
  s = stepSelector(SelectorKind::PushSwitch, 3, B::RightUp, capped);
  EXPECT_EQ(s.value, 2);
  EXPECT_TRUE(s.post);
  // Cycling: posts on every press, both ways, wrapping.
  s = stepSelector(SelectorKind::Cycling, 2, B::LeftDown, cycle);
  EXPECT_EQ(s.value, 0);
  EXPECT_TRUE(s.post);
  EXPECT_EQ(stepSelector(SelectorKind::Cycling, 0, B::RightDown, cycle).value, 2);
  EXPECT_FALSE(stepSelector(SelectorKind::Cycling, 1, B::LeftUp, cycle).taken);
}

TEST(GridPopup, LayoutAndHits) {
  const GridPopupLayout popup{15, 7};
  EXPECT_EQ(popup.width(), 187);
  EXPECT_EQ(popup.height(), 64);
  EXPECT_EQ(popup.cellX(4), 150);
  EXPECT_EQ(popup.cellY(5), 35);
  struct Case {
    int x, y, index;
  } cases[] = {
      {25, 17, 0},    // first cell
      {2, 2, 0},      // left and top margins: column and row 0
      {55, 40, 6},    // second row, second column
      {173, 17, 4},   // last pixel of the fifth column
      {9 + 5 * 33, 17, 5},  // column 5 moves to the next row's first cell
      {150, 40, 7},   // index 9 cut to the maximum
      {150, 200, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(popup.choiceAt(c.x, c.y), c.index) << c.x << "," << c.y;
}

TEST(GridPopup, AnchorAboveOrBelow) {
  PopupAnchor a = gridPopupAnchor(300, 200, 500, 400, 415, 64);
  EXPECT_EQ(a.x, 799);
  EXPECT_EQ(a.y, 599);
  a = gridPopupAnchor(300, 200, 500, 30, 45, 64);  // no room above
  EXPECT_EQ(a.y, 200 + 45 + 64);
}

}  // namespace
}  // namespace lumivex

// Widgets on a real dialog under Wine: mouse messages posted to the dialog
// go through the canvas to the widgets, and the commands they post come
// back through the dialog's queue.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/live_gdi_objects.h"
#include "toolkit/jancor.h"
#include "toolkit/jbutton.h"
#include "toolkit/jselector.h"
#include "toolkit/jslider.h"
#include "toolkit/skin_strip.h"
#include "widget_dialog.h"

namespace lumivex {
namespace {

using Commands = std::vector<WPARAM>;

uint32_t packOffsets(int x, int y) { return (uint32_t(x + 0x8000) << 16) | uint32_t(y + 0x8000); }

constexpr int kL = 60, kT = 80;  // track of the test sliders: span 100

JSlider* makeSlider(WidgetDialog& dialog, int style, const char* caption) {
  dialog.beginElements();
  auto* slider = new JSlider(&dialog.state(), 121, {kL, kT, kL + 100, kT}, style | kSliderTrackStyle,
                             packOffsets(-28, 7), "Width", packOffsets(0, 20), caption);
  if (style & kSliderTwoKnobs) {
    slider->displayOffset = -12;
    slider->secondBoxOffsetY = -12;
  }
  dialog.endElements();
  return slider;
}

// The knob's centre pixel is drawn at the track point of its value.
void expectKnobAt(const WidgetDialog& dialog, const JSlider& slider, int value) {
  EXPECT_EQ(dialog.bufferPixel(kL + value, kT), skinPixel(*slider.knobSkin, 5, 5)) << "knob at " << value;
}

TEST(SliderInput, TwoKnobDragKeepsTheGapAndPushes) {
  WidgetDialog dialog;
  JSlider* slider = makeSlider(dialog, kSliderTwoKnobs, "Line Width Draft@Line Width Fine");
  EXPECT_EQ(slider->value, 100);
  EXPECT_EQ(slider->secondValue, 0);
  expectKnobAt(dialog, *slider, 100);
  expectKnobAt(dialog, *slider, 0);
  EXPECT_EQ(dialog.windowPixel(kL + 100, kT), skinPixel(*slider->knobSkin, 5, 5));

  // Grabbed three pixels left of its centre, knob 1 moves by the mouse's
  // displacement, not to the mouse.
  dialog.post(WM_LBUTTONDOWN, kL + 97, kT + 2, MK_LBUTTON);
  dialog.post(WM_MOUSEMOVE, kL + 57, kT + 2, MK_LBUTTON);
  EXPECT_EQ(slider->value, 60);
  expectKnobAt(dialog, *slider, 60);
  EXPECT_EQ(dialog.bufferPixel(kL + 97, kT), kGrooveMiddle);  // the old knob is gone
  EXPECT_EQ(dialog.takeCommands(), Commands{2000});

  // The same position again posts nothing.
  dialog.post(WM_MOUSEMOVE, kL + 57, kT + 30, MK_LBUTTON);
  EXPECT_TRUE(dialog.takeCommands().empty());

  // Far left: knob 1 stops one gap right of knob 2.
  dialog.post(WM_MOUSEMOVE, 0, kT, MK_LBUTTON);
  EXPECT_EQ(slider->value, 12);
  EXPECT_EQ(slider->secondValue, 0);
  expectKnobAt(dialog, *slider, 12);
  dialog.post(WM_LBUTTONUP, 0, kT);
  dialog.takeCommands();

  // Hovering a knob shows its own hint; the track away from both clears it.
  dialog.post(WM_MOUSEMOVE, kL + 1, kT);
  EXPECT_EQ(slider->hintState, 2u);
  dialog.post(WM_MOUSEMOVE, kL + 12, kT - 4);
  EXPECT_EQ(slider->hintState, 1u);
  dialog.post(WM_MOUSEMOVE, kL + 60, kT);
  EXPECT_EQ(slider->hintState, 0u);

  // Knob 2 pushed right moves knob 1 along, up to the end of the track.
  dialog.post(WM_LBUTTONDOWN, kL, kT, MK_LBUTTON);
  dialog.post(WM_MOUSEMOVE, kL + 30, kT, MK_LBUTTON);
  EXPECT_EQ(slider->secondValue, 30);
  EXPECT_EQ(slider->value, 42);
  dialog.post(WM_MOUSEMOVE, kL + 300, kT, MK_LBUTTON);
  EXPECT_EQ(slider->secondValue, 88);
  EXPECT_EQ(slider->value, 100);
  expectKnobAt(dialog, *slider, 88);
  expectKnobAt(dialog, *slider, 100);
  EXPECT_EQ(dialog.takeCommands(), (Commands{2000, 2000}));
  EXPECT_EQ(slider->packedValue(), 88 * 512 + 100);

  // A move without the left button ends the drag.
  dialog.post(WM_MOUSEMOVE, kL + 40, kT, 0);
  dialog.post(WM_MOUSEMOVE, kL + 20, kT, MK_LBUTTON);
  EXPECT_EQ(slider->secondValue, 88);
  EXPECT_TRUE(dialog.takeCommands().empty());
}

TEST(SliderInput, DoubleClickOnAKnobResets) {
  WidgetDialog dialog;
  JSlider* slider = makeSlider(dialog, kSliderCentred, "Mix");
  EXPECT_EQ(slider->value, 50);
  dialog.post(WM_LBUTTONDOWN, kL + 50, kT, MK_LBUTTON);
  dialog.post(WM_MOUSEMOVE, kL + 80, kT, MK_LBUTTON);
  dialog.post(WM_LBUTTONUP, kL + 80, kT);
  EXPECT_EQ(slider->value, 80);
  dialog.takeCommands();
  // The centre tick above the track, no longer under the knob.
  EXPECT_EQ(dialog.bufferPixel(kL + 50, kT - 2), kGrooveDark);
  EXPECT_EQ(dialog.bufferPixel(kL + 51, kT - 2), kGrooveDark);

  dialog.post(WM_LBUTTONDBLCLK, kL + 20, kT, MK_LBUTTON);  // the track, no knob
  EXPECT_EQ(slider->value, 80);
  EXPECT_TRUE(dialog.takeCommands().empty());

  dialog.post(WM_LBUTTONDBLCLK, kL + 84, kT + 4, MK_LBUTTON);
  EXPECT_EQ(slider->value, 50);
  expectKnobAt(dialog, *slider, 50);
  EXPECT_EQ(dialog.takeCommands(), Commands{2000});
}

TEST(ButtonInput, FiresOnlyWhenPressedAndReleasedOverIt) {
  WidgetDialog dialog;
  dialog.beginElements();
  auto* undo = new JButton(&dialog.state(), "Undo", {100, 150, 0, 0}, 200, 200, 191);
  auto* meter = new JButton(&dialog.state(), "Drawing time", {300, 150, 360, 170}, 0, 0, 77);
  dialog.endElements();
  // One skin for both states: one pixel larger for the shifted press image.
  EXPECT_EQ(undo->rect.right, 100 + 25 + 1);
  EXPECT_EQ(undo->rect.bottom, 150 + 17 + 1);

  dialog.post(WM_LBUTTONDOWN, 110, 158, MK_LBUTTON);
  dialog.post(WM_LBUTTONUP, 110, 158);
  EXPECT_EQ(dialog.takeCommands(), Commands{191});
  EXPECT_EQ(undo->pressState, JButton::kFired);

  // Press, slip off and back, release: the slip let it go.
  dialog.post(WM_LBUTTONDOWN, 110, 158, MK_LBUTTON);
  dialog.post(WM_MOUSEMOVE, 160, 158, MK_LBUTTON);
  dialog.post(WM_MOUSEMOVE, 110, 158, MK_LBUTTON);
  dialog.post(WM_LBUTTONUP, 110, 158);
  EXPECT_TRUE(dialog.takeCommands().empty());
  EXPECT_EQ(undo->pressState, JButton::kIdle);

  // The edge is outside (strict), and a release without a press does nothing.
  dialog.post(WM_LBUTTONDOWN, 100, 158, MK_LBUTTON);
  dialog.post(WM_LBUTTONUP, 110, 158);
  EXPECT_TRUE(dialog.takeCommands().empty());

  // The skinless hint area fires too.
  dialog.post(WM_LBUTTONDOWN, 320, 160, MK_LBUTTON);
  dialog.post(WM_LBUTTONUP, 320, 160);
  EXPECT_EQ(dialog.takeCommands(), Commands{77});
  EXPECT_EQ(meter->rect.right, 361);
}

TEST(ButtonInput, PressedImageIsTheSkinShiftedByOnePixel) {
  WidgetDialog dialog;
  dialog.beginElements();
  auto* apply = new JButton(&dialog.state(), "Apply", {100, 150, 0, 0}, 202, 202, 1);
  dialog.endElements();
  // Find an opaque pixel whose right-down neighbour differs.
  const SkinStrip& skin = *apply->normalSkin;
  int px = -1, py = -1;
  for (int y = 0; y + 1 < skin.height && px < 0; ++y)
    for (int x = 0; x + 1 < skin.width && px < 0; ++x)
      if (skinPixel(skin, x, y) != kSkinTransparent && skinPixel(skin, x, y) != skinPixel(skin, x + 1, y + 1)) {
        px = x;
        py = y;
      }
  ASSERT_GE(px, 0);
  EXPECT_EQ(dialog.bufferPixel(100 + px, 150 + py), skinPixel(skin, px, py));
  dialog.post(WM_LBUTTONDOWN, 110, 160, MK_LBUTTON);
  EXPECT_EQ(dialog.bufferPixel(101 + px, 151 + py), skinPixel(skin, px, py));
  EXPECT_EQ(dialog.windowPixel(101 + px, 151 + py), skinPixel(skin, px, py));
  dialog.post(WM_LBUTTONUP, 110, 160);
  EXPECT_EQ(dialog.bufferPixel(100 + px, 150 + py), skinPixel(skin, px, py));

  // Drawn directly, the skin goes onto the window without the back buffer.
  apply->directFlag = 1;
  apply->redraw();
  EXPECT_EQ(dialog.windowPixel(100 + px, 150 + py), skinPixel(skin, px, py));
  EXPECT_NE(dialog.bufferPixel(100 + px, 150 + py), skinPixel(skin, px, py));
}

bool linkHasPixel(WidgetDialog& dialog, const JAncor& link, COLORREF colour) {
  for (int y = link.top; y <= link.bottom; ++y)
    for (int x = link.left; x <= link.right; ++x)
      if (dialog.windowPixel(x, y) == colour) return true;
  return false;
}

TEST(LinkInput, HandCursorClickAndVisitedColour) {
  WidgetDialog dialog;
  dialog.beginElements();
  auto* link = new JAncor(&dialog.state(), "Visit Vanterra Plugins Home Page", 20, 200, "www.example.com", 1029);
  dialog.endElements();
  ASSERT_GT(link->right, link->left);
  ASSERT_GT(link->bottom, link->top);
  EXPECT_TRUE(linkHasPixel(dialog, *link, JAncor::kLinkColour));

  const int x = link->left + 3, y = link->top + 3;
  const LPARAM at = MAKELPARAM(x, y);
  SetCursor(nullptr);
  HWND window = dialog.window();
  // A move over the link is taken and shows the hand.
  EXPECT_EQ(dialog.state().elements[0]->onMouse(window, WM_MOUSEMOVE, 0, at), 1);
  EXPECT_EQ(GetCursor(), toolkitResources().linkCursor);
  EXPECT_NE(GetCursor(), nullptr);
  dialog.post(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  dialog.post(WM_LBUTTONUP, x, y);
  EXPECT_EQ(dialog.takeCommands(), Commands{1029});
  EXPECT_EQ(link->visited, 1);
  dialog.paint();
  EXPECT_TRUE(linkHasPixel(dialog, *link, JAncor::kVisitedColour));
  EXPECT_FALSE(linkHasPixel(dialog, *link, JAncor::kLinkColour));
}

// The selector's drawn frame equals the skin's frame of its value.
void expectFrame(const WidgetDialog& dialog, const JSelector& selector, int frame) {
  const int f = selector.frameSkin->height;
  for (int y = 0; y < f; y += 3)
    for (int x = 0; x < f; x += 3)
      ASSERT_EQ(dialog.bufferPixel(selector.hitRect.left + x, selector.hitRect.top + y),
                skinPixel(*selector.frameSkin, frame * f + x, y))
          << "frame " << frame << " at " << x << "," << y;
}

TEST(SelectorInput, PushSwitchTogglesOnRelease) {
  WidgetDialog dialog;
  dialog.beginElements();
  auto* preview = new JSelector(&dialog.state(), 40, 40, 80, 15, 128, packOffsets(21, 0), "Preview", -3, "Preview",
                                2300, 0);
  dialog.endElements();
  const std::pair<UINT, int> clicks[] = {
      {WM_LBUTTONDOWN, 1}, {WM_LBUTTONUP, 2}, {WM_LBUTTONDOWN, 3}, {WM_LBUTTONUP, 0},
      {WM_RBUTTONDOWN, 3}, {WM_RBUTTONUP, 2},  // right button from off: on-pressed, then on
  };
  int posts = 0;
  for (const auto& click : clicks) {
    dialog.post(click.first, 45, 45, click.first == WM_LBUTTONDOWN ? MK_LBUTTON : 0);
    EXPECT_EQ(preview->value, click.second);
    expectFrame(dialog, *preview, click.second);
    const Commands posted = dialog.takeCommands();
    const bool release = click.first == WM_LBUTTONUP || click.first == WM_RBUTTONUP;
    EXPECT_EQ(posted, release ? Commands{2300} : Commands{}) << "after message " << click.first;
    posts += int(posted.size());
  }
  EXPECT_EQ(posts, 3);

  // Leaving while pressed falls back without posting.
  dialog.post(WM_LBUTTONDOWN, 45, 45, MK_LBUTTON);
  EXPECT_EQ(preview->value, 3);
  dialog.post(WM_MOUSEMOVE, 200, 45, MK_LBUTTON);
  EXPECT_EQ(preview->value, 2);
  expectFrame(dialog, *preview, 2);
  EXPECT_TRUE(dialog.takeCommands().empty());
}

TEST(SelectorInput, CappedScaleSelectorStaysOn) {
  WidgetDialog dialog;
  dialog.beginElements();
  auto* scale = new JSelector(&dialog.state(), 40, 40, 60, 15, 128, packOffsets(16, 0), "100%", -3,
                              "Scale Selector", 2400, kSelectorCapped);
  auto* other = new JSelector(&dialog.state(), 40, 70, 60, 15, 128, packOffsets(16, 0), "50%", -3,
                              "Scale Selector", 2600, kSelectorCapped);
  dialog.endElements();
  dialog.post(WM_LBUTTONDOWN, 45, 45, MK_LBUTTON);
  dialog.post(WM_LBUTTONUP, 45, 45);
  EXPECT_EQ(scale->value, 2);
  EXPECT_EQ(dialog.takeCommands(), Commands{2400});
  // Once on, further left clicks change nothing and post nothing.
  dialog.post(WM_LBUTTONDOWN, 45, 45, MK_LBUTTON);
  dialog.post(WM_LBUTTONUP, 45, 45);
  EXPECT_EQ(scale->value, 2);
  expectFrame(dialog, *scale, 2);
  EXPECT_TRUE(dialog.takeCommands().empty());
  // A right click on an off one turns it on.
  dialog.post(WM_RBUTTONDOWN, 45, 75);
  dialog.post(WM_RBUTTONUP, 45, 75);
  EXPECT_EQ(other->value, 2);
  EXPECT_EQ(dialog.takeCommands(), Commands{2600});
}

TEST(SelectorInput, CyclingSelectorStepsBothWays) {
  WidgetDialog dialog;
  dialog.beginElements();
  auto* mode = new JSelector(&dialog.state(), 40, 40, 22, 22, 250, packOffsets(26, 0), "", 2,
                             "Line Creation Mode", 2000, 0);
  dialog.endElements();
  const std::pair<UINT, int> clicks[] = {
      {WM_LBUTTONDOWN, 1}, {WM_LBUTTONDOWN, 2}, {WM_LBUTTONDOWN, 0}, {WM_RBUTTONDOWN, 2}, {WM_RBUTTONDOWN, 1}};
  for (const auto& click : clicks) {
    dialog.post(click.first, 50, 50);
    dialog.post(click.first + 1, 50, 50);  // the release does nothing
    EXPECT_EQ(mode->value, click.second);
    expectFrame(dialog, *mode, click.second);
    EXPECT_EQ(dialog.takeCommands(), Commands{2000});
  }
  mode->setPackedValue(9);
  EXPECT_EQ(mode->value, 2);
  EXPECT_EQ(mode->packedValue(), 2);
}

// Drives the modal popup from a timer that its message loop dispatches.
struct PopupScript {
  UINT message = WM_LBUTTONUP;
  int x = 0, y = 0;
  RECT popupRect = {};
  COLORREF cellSix = 0;  // centre pixel of the seventh cell as the popup shows it
  bool clicked = false;
  HWND repaintFirst = nullptr;  // a window made to paint inside the popup's loop before the click
};
PopupScript gScript;

void CALLBACK clickPopup(HWND, UINT, UINT_PTR timer, DWORD) {
  // Wait until the modal loop has shown the popup and it has painted.
  HWND popup = gridPopupWindow();
  if (!popup || !IsWindowVisible(popup) || GetUpdateRect(popup, nullptr, FALSE)) return;
  if (HWND window = std::exchange(gScript.repaintFirst, nullptr)) {
    InvalidateRect(window, nullptr, FALSE);
    return;
  }
  if (GetUpdateRect(GetParent(popup) ? GetParent(popup) : popup, nullptr, FALSE)) return;
  KillTimer(nullptr, timer);
  GetWindowRect(popup, &gScript.popupRect);
  const GridPopupLayout layout{gridCellSize(), 7};
  HDC dc = GetDC(popup);
  gScript.cellSix = GetPixel(dc, layout.cellX(6) + 7, layout.cellY(6) + 7);
  ReleaseDC(popup, dc);
  PostMessageA(popup, gScript.message, 0, MAKELPARAM(gScript.x, gScript.y));
  gScript.clicked = true;
}

// A safety net: a popup that nobody closes ends the test instead of hanging it.
void CALLBACK closeStrayPopup(HWND, UINT, UINT_PTR timer, DWORD) {
  if (HWND popup = gridPopupWindow()) PostMessageA(popup, WM_COMMAND, IDCANCEL, 0);
  KillTimer(nullptr, timer);
}

int openPopupAndClick(WidgetDialog& dialog, const JSelector& selector, UINT message, int x, int y,
                      bool repaintDialog = false) {
  gScript = PopupScript{message, x, y};
  if (repaintDialog) gScript.repaintFirst = dialog.window();
  SetTimer(nullptr, 0, 30, clickPopup);
  const UINT_PTR guard = SetTimer(nullptr, 0, 10000, closeStrayPopup);
  dialog.post(WM_LBUTTONDOWN, selector.hitRect.left + 3, selector.hitRect.top + 3, MK_LBUTTON);
  KillTimer(nullptr, guard);
  return gScript.clicked ? 1 : 0;
}

TEST(SelectorInput, GridPopupChoosesACellAndClosesWithTheRightButton) {
  WidgetDialog dialog;
  dialog.beginElements();
  auto* noise = new JSelector(&dialog.state(), 300, 200, 15, 15, 258, packOffsets(0, 0), "", 7, "Noise Mode",
                              2000, kSelectorGrid);
  dialog.endElements();
  EXPECT_EQ(gridCellSize(), 15);
  EXPECT_EQ(noise->hitRect.right, 315);

  // Second row, second column: index 6.
  ASSERT_EQ(openPopupAndClick(dialog, *noise, WM_LBUTTONUP, 55, 40), 1);
  EXPECT_EQ(noise->value, 6);
  EXPECT_EQ(dialog.takeCommands(), Commands{2000});
  EXPECT_EQ(gridPopupWindow(), nullptr);
  // The popup opened above and left of the selector, 187 by 64 pixels.
  POINT origin = {0, 0};
  ClientToScreen(dialog.window(), &origin);
  EXPECT_EQ(gScript.popupRect.right, origin.x + 300 - 1);
  EXPECT_EQ(gScript.popupRect.bottom, origin.y + 200 - 1);
  EXPECT_EQ(gScript.popupRect.right - gScript.popupRect.left, 187);
  EXPECT_EQ(gScript.popupRect.bottom - gScript.popupRect.top, 64);
  // The popup showed icon 6 of the skin's grid in its cell, and the chosen
  // icon is drawn on the selector.
  const COLORREF iconSix = skinPixel(*noise->frameSkin, 15 + 7, 15 + 7);
  EXPECT_EQ(gScript.cellSix, iconSix);
  EXPECT_EQ(dialog.bufferPixel(300 + 7, 200 + 7), iconSix);

  // Right button in the popup: no choice, nothing posted.
  ASSERT_EQ(openPopupAndClick(dialog, *noise, WM_RBUTTONDOWN, 25, 17), 1);
  EXPECT_EQ(noise->value, 6);
  EXPECT_TRUE(dialog.takeCommands().empty());

  // Right button on the selector itself posts the command after its own.
  dialog.post(WM_RBUTTONDOWN, 305, 205);
  EXPECT_EQ(dialog.takeCommands(), Commands{2001});
}

// The dialog painting inside the popup's modal loop, while the press that
// opened the popup is still being dispatched, leaves no device context behind.
TEST(SelectorInput, APaintInsideThePopupLeavesNoDeviceContext) {
  WidgetDialog dialog;
  dialog.beginElements();
  auto* noise = new JSelector(&dialog.state(), 300, 200, 15, 15, 258, packOffsets(0, 0), "", 7, "Noise Mode",
                              2000, kSelectorGrid);
  dialog.endElements();
  ASSERT_EQ(openPopupAndClick(dialog, *noise, WM_LBUTTONUP, 55, 40, true), 1);  // warms every cache
  dialog.takeCommands();
  const int before = liveGdiObjects();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(openPopupAndClick(dialog, *noise, WM_LBUTTONUP, 55, 40, true), 1);
  EXPECT_EQ(liveGdiObjects(), before);
}

TEST(WidgetTexts, OverlongTextsAreCut) {
  WidgetDialog dialog;
  const std::string longText(300, 'x');
  dialog.beginElements();
  auto* selector = new JSelector(&dialog.state(), 40, 40, 60, 15, 128, packOffsets(16, 0), longText.c_str(), -3,
                                 longText.c_str(), 1, 0);
  auto* link = new JAncor(&dialog.state(), "", 20, 200, longText.c_str(), 1029);
  auto* button = new JButton(&dialog.state(), "", {100, 150, 0, 0}, 205, 205, 205, longText.c_str(), {4, 2, 40, 14});
  auto* slider = new JSlider(&dialog.state(), 121, {kL, kT, kL + 100, kT}, kSliderTrackStyle, packOffsets(-28, 7),
                             longText.c_str(), packOffsets(0, 20), "");
  dialog.endElements();
  EXPECT_EQ(std::strlen(selector->text), sizeof selector->text - 1);
  EXPECT_EQ(std::strlen(selector->caption), sizeof selector->caption - 1);
  EXPECT_EQ(std::strlen(link->linkText), sizeof link->linkText - 1);
  EXPECT_EQ(std::strlen(button->text), sizeof button->text - 1);
  EXPECT_EQ(std::strlen(slider->label), sizeof slider->label - 1);
  EXPECT_EQ(button->textRect.left, 104);
  EXPECT_EQ(button->textRect.bottom, 166);
}

// Pixels of the hint line in the back buffer that differ from blank.
int hintInk(const WidgetDialog& dialog, const std::vector<COLORREF>& blank) {
  int ink = 0, i = 0;
  for (int y = 290; y < 306; ++y)
    for (int x = 8; x < 440; ++x) ink += dialog.bufferPixel(x, y) != blank[i++] ? 1 : 0;
  return ink;
}

TEST(CanvasHint, MovingStraightOntoAnEarlierNeighbourShowsItsHint) {
  WidgetDialog dialog;
  dialog.beginElements();
  auto* left = new JButton(&dialog.state(), "Undo Last Operation", {100, 150, 0, 0}, 200, 200, 191);
  auto* right = new JButton(&dialog.state(), "Redo Last Operation", {128, 150, 0, 0}, 201, 201, 192);
  dialog.endElements();
  // The cleared line: a hint shown and taken away again.
  dialog.post(WM_MOUSEMOVE, 140, 158);
  dialog.post(WM_MOUSEMOVE, 300, 250);
  std::vector<COLORREF> blank;
  for (int y = 290; y < 306; ++y)
    for (int x = 8; x < 440; ++x) blank.push_back(dialog.bufferPixel(x, y));

  dialog.post(WM_MOUSEMOVE, 140, 158);
  EXPECT_EQ(dialog.state().hintOwner, right);
  EXPECT_GT(hintInk(dialog, blank), 20);
  // From the later element straight onto the earlier one: the later one's
  // leaving must not wipe the hint the earlier one has just written.
  dialog.post(WM_MOUSEMOVE, 110, 158);
  EXPECT_EQ(dialog.state().hintOwner, left);
  EXPECT_EQ(right->hintState, 0u);
  EXPECT_GT(hintInk(dialog, blank), 20);
  dialog.post(WM_MOUSEMOVE, 300, 250);
  EXPECT_EQ(dialog.state().hintOwner, nullptr);
  EXPECT_EQ(hintInk(dialog, blank), 0);
}

TEST(SelectorInput, PushSwitchLeftWhileHeldGoesBackToItsValueBeforeThePress) {
  WidgetDialog dialog;
  dialog.beginElements();
  auto* preview = new JSelector(&dialog.state(), 40, 40, 80, 15, 128, packOffsets(21, 0), "Preview", -3, "Preview",
                                2300, 0);
  dialog.endElements();
  struct Case {
    int start;
    UINT press;
    int held;
  };
  const Case cases[] = {{0, WM_RBUTTONDOWN, 3}, {2, WM_RBUTTONDOWN, 1}, {0, WM_LBUTTONDOWN, 1}, {2, WM_LBUTTONDOWN, 3}};
  for (const Case& c : cases) {
    preview->setPackedValue(c.start);
    dialog.post(c.press, 45, 45, c.press == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON);
    EXPECT_EQ(preview->value, c.held);
    dialog.post(WM_MOUSEMOVE, 200, 45, c.press == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON);
    EXPECT_EQ(preview->value, c.start) << "pressed with " << c.press << " from " << c.start;
    expectFrame(dialog, *preview, c.start);
    EXPECT_TRUE(dialog.takeCommands().empty());
  }
}

TEST(DoubleClicks, SecondClickPressesButtonsAndSelectors) {
  WidgetDialog dialog;
  dialog.beginElements();
  new JButton(&dialog.state(), "Undo", {100, 150, 0, 0}, 200, 200, 191);
  auto* mode = new JSelector(&dialog.state(), 40, 40, 22, 22, 250, packOffsets(26, 0), "", 2, "Line Creation Mode",
                             2000, 0);
  dialog.endElements();
  // Windows turns the second press of a quick pair into a double-click message.
  const UINT clicks[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
  for (UINT message : clicks) dialog.post(message, 110, 158, message == WM_LBUTTONUP ? 0 : MK_LBUTTON);
  EXPECT_EQ(dialog.takeCommands(), (Commands{191, 191}));

  for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}) dialog.post(message, 50, 50, MK_LBUTTON);
  EXPECT_EQ(mode->value, 2);
  dialog.post(WM_RBUTTONDBLCLK, 50, 50, MK_RBUTTON);
  EXPECT_EQ(mode->value, 1);
  EXPECT_EQ(dialog.takeCommands(), (Commands{2000, 2000, 2000}));
}

TEST(SliderInput, KnobHeldAtItsLimitPostsNothingMore) {
  WidgetDialog dialog;
  JSlider* pair = makeSlider(dialog, kSliderTwoKnobs, "Line Width Draft@Line Width Fine");
  dialog.post(WM_LBUTTONDOWN, kL + 100, kT, MK_LBUTTON);
  dialog.post(WM_MOUSEMOVE, kL + 200, kT, MK_LBUTTON);  // already at the right end
  EXPECT_TRUE(dialog.takeCommands().empty());
  dialog.post(WM_MOUSEMOVE, kL + 5, kT, MK_LBUTTON);
  EXPECT_EQ(pair->value, 12);  // one gap right of knob 2
  EXPECT_EQ(dialog.takeCommands(), Commands{2000});
  for (int x : {kL + 3, kL + 1, kL - 10, 0}) dialog.post(WM_MOUSEMOVE, x, kT, MK_LBUTTON);
  EXPECT_EQ(pair->value, 12);
  EXPECT_TRUE(dialog.takeCommands().empty());
  dialog.post(WM_LBUTTONUP, 0, kT);
}

TEST(MouseCapture, DragsAndPressesEndWithAReleaseOutsideTheWindow) {
  WidgetDialog dialog;
  JSlider* mix = makeSlider(dialog, kSliderCentred, "Mix");
  dialog.beginElements();
  auto* undo = new JButton(&dialog.state(), "Undo", {100, 150, 0, 0}, 200, 200, 191);
  dialog.endElements();

  dialog.post(WM_LBUTTONDOWN, kL + 50, kT, MK_LBUTTON);
  EXPECT_EQ(GetCapture(), dialog.window());
  // Left of the window the client x is negative: the knob goes to the left end.
  dialog.post(WM_MOUSEMOVE, -40, kT, MK_LBUTTON);
  EXPECT_EQ(mix->value, 0);
  dialog.post(WM_LBUTTONUP, -40, kT);
  EXPECT_EQ(mix->dragState, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  dialog.takeCommands();

  dialog.post(WM_LBUTTONDOWN, 110, 158, MK_LBUTTON);
  EXPECT_EQ(GetCapture(), dialog.window());
  dialog.post(WM_MOUSEMOVE, 600, 500, MK_LBUTTON);
  dialog.post(WM_LBUTTONUP, 600, 500);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(undo->pressState, JButton::kIdle);
  EXPECT_TRUE(dialog.takeCommands().empty());
}

TEST(WidgetTexts, RedrawnLabelsKeepTheirPixels) {
  // Smoothed glyphs drawn again over themselves would darken their edges.
  BOOL smoothing = FALSE;
  SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &smoothing, 0);
  SystemParametersInfoA(SPI_SETFONTSMOOTHING, TRUE, nullptr, 0);
  SystemParametersInfoA(SPI_SETFONTSMOOTHINGTYPE, 0, reinterpret_cast<void*>(FE_FONTSMOOTHINGSTANDARD), 0);
  WidgetDialog dialog;
  JSlider* slider = makeSlider(dialog, 0, "Sharpness");
  dialog.beginElements();
  auto* selector = new JSelector(&dialog.state(), 40, 160, 80, 15, 128, packOffsets(21, 0), "Preview", -3,
                                 "Preview", 2300, 0);
  auto* link = new JAncor(&dialog.state(), "", 20, 220, "www.example.com", 1029);
  dialog.endElements();
  const RECT areas[] = {{kL, kT - 22, kL + 60, kT - 5}, {60, 158, 130, 176}, {20, 220, 140, 236}};
  auto snapshot = [&] {
    std::vector<COLORREF> pixels;
    for (const RECT& r : areas)
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) pixels.push_back(dialog.windowPixel(x, y));
    return pixels;
  };
  const std::vector<COLORREF> once = snapshot();
  for (int i = 0; i < 4; ++i) {
    slider->redraw();
    selector->redraw();
    link->redraw();
  }
  EXPECT_TRUE(snapshot() == once);
  SystemParametersInfoA(SPI_SETFONTSMOOTHING, smoothing, nullptr, 0);
}

// The rightmost column that a text inks, drawn at x 0 in the toolkit's font.
int inkRight(HFONT font, const char* text) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 20);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT all = {0, 0, 64, 20};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 0, 0, text, lstrlenA(text));
  int right = -1;
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 20; ++y)
      if (GetPixel(dc, x, y) != RGB(255, 255, 255)) right = x;
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return right;
}

TEST(ToolkitFont, AnInstalledFaceWhoseNumbersFitTheirBoxesAndFontsGoAtRelease) {
  HFONT before = nullptr;
  {
    WidgetDialog dialog;
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dialog.state().backBufferDc, sizeof face, face);
    EXPECT_STREQ(face, toolkitFontFace());  // installed: not replaced by another face
    std::printf("toolkit font face: %s\n", face);
    // A sign and two digits in a centred or quarter box of 15 pixels may ink
    // one pixel column more; plain and two-knob boxes hold their numbers.
    const std::pair<int, int> styles[] = {{0, 0}, {kSliderCentred, 1}, {kSliderTwoKnobs, 0}};
    for (const auto& [style, slack] : styles) {
      JSlider* slider = makeSlider(dialog, style, "Numbers");
      const int boxWidth = slider->valueBoxRect.right - slider->valueBoxRect.left;
      for (int value = 0; value <= slider->span(); ++value) {
        char number[16];
        knobOneText(number, sizeof number, value, slider->span(), style | kSliderTrackStyle, slider->displayOffset);
        ASSERT_LT(inkRight(toolkitResources().normalFont, number), boxWidth + slack)
            << "\"" << number << "\" in style " << style;
      }
    }
    before = toolkitResources().normalFont;
  }
  ASSERT_EQ(GetObjectType(before), static_cast<DWORD>(OBJ_FONT));
  releaseToolkitResources();
  EXPECT_EQ(GetObjectType(before), 0u);
  EXPECT_EQ(toolkitResources().normalFont, nullptr);
  WidgetDialog again;
  EXPECT_NE(toolkitResources().normalFont, nullptr);
}

}  // namespace
}  // namespace lumivex

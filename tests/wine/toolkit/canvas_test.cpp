// The canvas, the element base and the skin strips on real windows under Wine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "toolkit/skin_strip.h"
#include "toolkit_fixture.h"

namespace lumivex {
namespace {

constexpr COLORREF kMarker = RGB(1, 2, 3);

// A memory DC with a 24-bit bitmap filled with one colour.
struct MemorySurface {
  MemorySurface(int width, int height, COLORREF fill) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~MemorySurface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

TEST(CanvasDispatch, ListOrderDecidesWhichOfTwoOverlappingElementsTakesAMessage) {
  CanvasWindow w(200, 150);
  Probe* first = new Probe(&w.state, {10, 10, 60, 60}, nullptr, 1);
  Probe* second = new Probe(&w.state, {30, 30, 90, 90}, nullptr, 1);

  EXPECT_EQ(w.canvas->dispatchMouse(w.window, WM_LBUTTONDOWN, MK_LBUTTON, clientPoint(40, 40)), 1);
  EXPECT_EQ(first->messages.size(), 1u);
  EXPECT_TRUE(second->messages.empty());  // withheld by the element created first

  // Outside the first, the second gets its turn; the first still saw it.
  EXPECT_EQ(w.canvas->dispatchMouse(w.window, WM_LBUTTONDOWN, MK_LBUTTON, clientPoint(80, 80)), 1);
  EXPECT_EQ(first->messages.size(), 2u);
  EXPECT_EQ(second->messages.size(), 1u);

  // An element without its input flag is skipped.
  first->inputFlag = 0;
  EXPECT_EQ(w.canvas->dispatchMouse(w.window, WM_LBUTTONDOWN, MK_LBUTTON, clientPoint(40, 40)), 1);
  EXPECT_EQ(first->messages.size(), 2u);
  EXPECT_EQ(second->messages.size(), 2u);

  // Messages outside the mouse range reach nobody.
  EXPECT_EQ(w.canvas->dispatchMouse(w.window, WM_KEYDOWN, 0, clientPoint(40, 40)), 0);
  EXPECT_EQ(w.canvas->dispatchMouse(w.window, WM_MOUSEFIRST - 1, 0, clientPoint(40, 40)), 0);
  EXPECT_EQ(second->messages.size(), 2u);
  EXPECT_EQ(w.state.currentDc, nullptr);  // the dispatch DC is released again
}

TEST(CanvasDispatch, NoElementsTakeNothing) {
  CanvasWindow w(120, 80);
  EXPECT_EQ(w.canvas->dispatchMouse(w.window, WM_LBUTTONDOWN, 0, clientPoint(5, 5)), 0);
}

TEST(CanvasDispatch, RealPostedMessagesReachTheElementThroughTheDialog) {
  CanvasWindow w(200, 150);
  Probe* probe = new Probe(&w.state, {10, 10, 60, 60}, nullptr, 1);
  PostMessageA(w.window, WM_LBUTTONDOWN, MK_LBUTTON, clientPoint(20, 20));
  PostMessageA(w.window, WM_LBUTTONUP, 0, clientPoint(20, 20));
  pumpMessages();
  ASSERT_GE(probe->messages.size(), 2u);
  EXPECT_EQ(probe->messages[probe->messages.size() - 2], static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(probe->messages.back(), static_cast<UINT>(WM_LBUTTONUP));
}

TEST(CanvasPaint, HiddenElementsAreNotDrawnButStillReceiveInput) {
  CanvasWindow w(200, 150);
  Probe* shown = new Probe(&w.state, {10, 10, 40, 40}, nullptr, 0);
  Probe* hidden = new Probe(&w.state, {50, 10, 80, 40}, nullptr, 1);
  hidden->visibleFlag = 0;
  shown->draws = hidden->draws = 0;
  w.paint();
  EXPECT_GE(shown->draws, 1);
  EXPECT_EQ(hidden->draws, 0);
  EXPECT_EQ(w.canvas->dispatchMouse(w.window, WM_LBUTTONDOWN, 0, clientPoint(60, 20)), 1);
  EXPECT_EQ(hidden->messages.size(), 1u);
}

TEST(ElementShown, HiddenElementErasesOnceThenStaysFrozenUntilShown) {
  CanvasWindow w(200, 150);
  Probe* probe = new Probe(&w.state, {10, 10, 40, 40});
  probe->draws = 0;
  probe->setShown(false);
  EXPECT_EQ(probe->draws, 1);  // erased once
  EXPECT_EQ(probe->inputFlag, 0);
  probe->redraw();
  EXPECT_EQ(probe->draws, 1);
  probe->setShown(true);
  EXPECT_EQ(probe->draws, 2);
  EXPECT_EQ(probe->inputFlag, 1);
  EXPECT_EQ(probe->frozenFlag, 0);
}

// The hint line as the back buffer holds it after a hint was shown.
std::vector<COLORREF> hintPixels(CanvasWindow& w, const char* caption, uint32_t state) {
  Probe* probe = new Probe(&w.state, {0, 0, 1, 1}, caption);
  probe->hintOnMove = state;
  w.canvas->dispatchMouse(w.window, WM_MOUSEMOVE, 0, clientPoint(100, 100));
  std::vector<COLORREF> pixels = readPixels(w.state.backBufferDc, w.state.hintRect);
  probe->inputFlag = 0;
  return pixels;
}

TEST(ElementHint, ShowsThePartOfTheCaptionForEachStateAndClearsTheLine) {
  CanvasWindow w(300, 120);
  // A clean line for comparison: the background tiled over it.
  MemorySurface tiled(300, 120, kMarker);
  w.state.backgroundSkin->tile(tiled.dc, w.state.hintRect);
  const std::vector<COLORREF> background = readPixels(tiled.dc, w.state.hintRect);

  const auto draftOnly = hintPixels(w, "Line Width Draft", 1);
  const auto fineOnly = hintPixels(w, "Line Width Fine", 1);
  EXPECT_NE(draftOnly, background);
  EXPECT_NE(draftOnly, fineOnly);
  EXPECT_EQ(hintPixels(w, "Line Width Draft@Line Width Fine", 1), draftOnly);
  EXPECT_EQ(hintPixels(w, "Line Width Draft@Line Width Fine", 2), fineOnly);
  EXPECT_EQ(hintPixels(w, "Sharpness/Contrast", 2), background);  // no second part: cleared

  // Moving on with state 0 clears what the element wrote.
  Probe* probe = new Probe(&w.state, {0, 0, 1, 1}, "Sharpness/Contrast");
  w.canvas->dispatchMouse(w.window, WM_MOUSEMOVE, 0, clientPoint(5, 5));
  EXPECT_NE(readPixels(w.state.backBufferDc, w.state.hintRect), background);
  probe->hintOnMove = 0;
  w.canvas->dispatchMouse(w.window, WM_MOUSEMOVE, 0, clientPoint(5, 5));
  EXPECT_EQ(readPixels(w.state.backBufferDc, w.state.hintRect), background);
  EXPECT_EQ(probe->hintState, 0u);
}

TEST(ElementHint, EmptyCaptionAndRepeatedStateLeaveTheLineAlone) {
  CanvasWindow w(300, 120);
  auto fillLine = [&] {
    HBRUSH brush = CreateSolidBrush(kMarker);
    FillRect(w.state.backBufferDc, &w.state.hintRect, brush);
    DeleteObject(brush);
  };
  const std::vector<COLORREF> marked(static_cast<size_t>((w.state.hintRect.right - w.state.hintRect.left) *
                                                         (w.state.hintRect.bottom - w.state.hintRect.top)),
                                     kMarker);
  fillLine();
  hintPixels(w, nullptr, 1);
  EXPECT_EQ(readPixels(w.state.backBufferDc, w.state.hintRect), marked);

  Probe* probe = new Probe(&w.state, {0, 0, 1, 1}, "Noise");
  w.canvas->dispatchMouse(w.window, WM_MOUSEMOVE, 0, clientPoint(5, 5));
  fillLine();
  w.canvas->dispatchMouse(w.window, WM_MOUSEMOVE, 0, clientPoint(6, 5));  // same state again: no drawing
  EXPECT_EQ(readPixels(w.state.backBufferDc, w.state.hintRect), marked);
  EXPECT_EQ(probe->hintState, 1u);
}

TEST(ElementList, A151stElementIsRefusedWithoutCorruptingTheList) {
  CanvasWindow w(200, 150);
  std::vector<Probe*> probes;
  for (int i = 0; i < kCanvasCapacity; ++i) probes.push_back(new Probe(&w.state, {0, 0, 5, 5}));
  EXPECT_EQ(w.state.elementCount, kCanvasCapacity);
  Probe* extra = new Probe(&w.state, {0, 0, 200, 150}, nullptr, 1);
  EXPECT_EQ(extra->listIndex(), -1);
  EXPECT_EQ(w.state.elementCount, kCanvasCapacity);
  for (int i = 0; i < kCanvasCapacity; ++i) ASSERT_EQ(w.state.elements[i], probes[i]);
  EXPECT_EQ(w.canvas->dispatchMouse(w.window, WM_LBUTTONDOWN, 0, clientPoint(100, 100)), 0);
  EXPECT_TRUE(extra->messages.empty());
  delete extra;  // its creator keeps an unlisted element
  EXPECT_EQ(w.state.elements[kCanvasCapacity - 1], probes.back());
}

TEST(ElementCaption, LongCaptionsAreCutAndNullIsEmpty) {
  CanvasWindow w(100, 100);
  const std::string longCaption(300, 'c');
  Probe* cut = new Probe(&w.state, {0, 0, 1, 1}, longCaption.c_str());
  EXPECT_EQ(std::strlen(cut->caption), static_cast<size_t>(kCaptionBytes - 1));
  Probe* none = new Probe(&w.state, {0, 0, 1, 1}, nullptr);
  EXPECT_STREQ(none->caption, "");
  EXPECT_EQ(none->inputFlag, 1);
  EXPECT_EQ(none->visibleFlag, 1);
  EXPECT_EQ(none->frozenFlag, 0);
  EXPECT_EQ(none->command, 0u);
}

TEST(ElementFrame, DoubleFrameIsALightOutlineInsideABlackOne) {
  MemorySurface s(40, 40, kMarker);
  JElement::drawDoubleFrame(s.dc, {10, 10, 20, 20});
  EXPECT_EQ(GetPixel(s.dc, 9, 9), kFrameLight);
  EXPECT_EQ(GetPixel(s.dc, 20, 20), kFrameLight);
  EXPECT_EQ(GetPixel(s.dc, 15, 9), kFrameLight);
  EXPECT_EQ(GetPixel(s.dc, 8, 8), kBlack);
  EXPECT_EQ(GetPixel(s.dc, 21, 21), kBlack);
  EXPECT_EQ(GetPixel(s.dc, 21, 12), kBlack);
  EXPECT_EQ(GetPixel(s.dc, 10, 10), kMarker);  // the inside is untouched
  EXPECT_EQ(GetPixel(s.dc, 22, 22), kMarker);
}

}  // namespace
}  // namespace lumivex

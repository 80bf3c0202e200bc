// The gallery driven in-process with real posted mouse messages.
#include <gtest/gtest.h>

#include "toolkit/gallery/gallery_dialog.h"
#include "toolkit/gallery/gallery_panel.h"
#include "toolkit/jbutton.h"
#include "toolkit/skin_strip.h"
#include "toolkit_fixture.h"

namespace lumivex {
namespace {

template <typename T>
T* findElement(bool (*match)(T*)) {
  CanvasState& s = galleryCanvasState();
  for (int i = 0; i < s.elementCount; ++i)
    if (auto* e = dynamic_cast<T*>(s.elements[i]))
      if (match(e)) return e;
  return nullptr;
}

void postMouse(HWND window, UINT message, WPARAM keys, int x, int y) {
  PostMessageA(window, message, keys, MAKELPARAM(x, y));
  pumpMessages();
}

GalleryOptions bare() {
  GalleryOptions options;
  options.framed = false;
  return options;
}

TEST(Gallery, ClicksPostCommandsAndMovesShowHints) {
  HWND window = createGallery(GetModuleHandleA(nullptr), bare());
  ASSERT_NE(window, nullptr);
  pumpMessages();
  UpdateWindow(window);

  JButton* undo = findElement<JButton>([](JButton* b) { return b->command == 191; });
  ASSERT_NE(undo, nullptr);
  const int x = (undo->rect.left + undo->rect.right) / 2, y = (undo->rect.top + undo->rect.bottom) / 2;
  postMouse(window, WM_MOUSEMOVE, 0, x, y);
  postMouse(window, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
  postMouse(window, WM_LBUTTONUP, 0, x, y);
  EXPECT_EQ(galleryEvents().lastCommand, 191u);
  EXPECT_EQ(galleryEvents().commandCount, 1);

  // Over the panel its caption fills the hint line; away from it the line is clear again.
  CanvasState& s = galleryCanvasState();
  GalleryPanel* panel = findElement<GalleryPanel>([](GalleryPanel*) { return true; });
  ASSERT_NE(panel, nullptr);
  const std::vector<COLORREF> before = readPixels(s.backBufferDc, s.hintRect);
  postMouse(window, WM_MOUSEMOVE, 0, panel->rect.left + 5, panel->rect.top + 5);
  EXPECT_EQ(panel->hintState, 1u);
  EXPECT_NE(readPixels(s.backBufferDc, s.hintRect), before);
  postMouse(window, WM_MOUSEMOVE, 0, 5, 5);
  EXPECT_EQ(panel->hintState, 0u);

  SendMessageA(window, WM_CLOSE, 0, 0);
  pumpMessages();
  EXPECT_FALSE(IsWindow(window));
  for (const SkinCacheSlot& slot : skinCache().slots) EXPECT_EQ(slot.referenceCount, 0);  // every skin released

  // A second opening works on the same canvas state.
  window = createGallery(GetModuleHandleA(nullptr), bare());
  ASSERT_NE(window, nullptr);
  EXPECT_GT(galleryCanvasState().elementCount, 20);
  DestroyWindow(window);
  pumpMessages();
}

}  // namespace
}  // namespace lumivex

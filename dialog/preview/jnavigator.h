#pragma once
// The navigator beside the preview: a thumbnail of the whole image with the
// framed part that the preview shows at 100 % and 50 %. Dragging the frame
// moves the view (command 2399); before every render syncView publishes the
// view as the preview's origin in image pixels.
#include <windows.h>

#include <cstdint>

#include "dialog/preview/navigator_math.h"
#include "engine/pipeline/render_job.h"
#include "toolkit/jelement.h"

namespace lumivex {

constexpr uint64_t kNavigatorCommand = 2399;

class JNavigator : public JElement {
 public:
  // rect: the navigator's place, its size the thumbnail's (navigatorSize).
  JNavigator(CanvasState* canvas, const RECT& rect, int32_t previewWidth, int32_t imageWidth, int32_t imageHeight);
  ~JNavigator() override;

  int onMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void drawOn(HDC dc) override;
  int packedValue() override { return packNavigatorView(view.viewX, view.viewY); }
  void setPackedValue(int packed) override;

  // The thumbnail from the host's image (once, when the dialog starts).
  void fillThumbnail(const HostImage& host, int32_t planes, bool sixteenBit);
  // Before each preview render: the view for the scale, and the origin.
  void syncView(ViewState& state);

  NavigatorView view;
  uint8_t* thumbnail = nullptr;  // width x height x 3, blue-green-red, top-down
  RECT drawnView = {};           // as last drawn: the part that can be grabbed
  int32_t dragFlag = 0;
  int32_t grabViewX = 0, grabViewY = 0, grabMouseX = 0, grabMouseY = 0;
  RECT rect = {};
  BITMAPINFO bitmapInfo = {};
  HBITMAP bitmap = nullptr;
  HDC memoryDc = nullptr;

 private:
  bool insideNavigator(int x, int y) const;
};

}  // namespace lumivex

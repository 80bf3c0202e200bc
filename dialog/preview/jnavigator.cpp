/*
 * Shows the thumbnail with its view frame and turns mouse drags into new view positions. The
 * constructor prepares the view, a memory bitmap and a zeroed pixel buffer, which fillThumbnail
 * fills and drawOn copies to the window. Drawing, dragging and syncView share one NavigatorView,
 * and a drag that moves it posts the command.
 */
#include "dialog/preview/jnavigator.h"

#include <new>

#include "toolkit/canvas.h"
#include "toolkit/gdi_holders.h"

namespace lumivex {

JNavigator::JNavigator(CanvasState* canvas, const RECT& r, int32_t previewWidth, int32_t imageWidth,
                       int32_t imageHeight)
    : JElement(canvas, "Navigator Window"), rect(r) {
  command = kNavigatorCommand;
  const NavigatorSize size{static_cast<int32_t>(r.right - r.left), static_cast<int32_t>(r.bottom - r.top)};
  view = makeNavigatorView(size, previewWidth, imageWidth, imageHeight);
  drawnView = {0, 0, view.viewWidth, view.viewHeight};
  bitmapInfo.bmiHeader = topDown24(view.width, view.height);
  {
    // A DC of its own: the canvas's current DC slot belongs to the paint or
    // dispatch in progress.
    WindowDc dc(canvas->window);
    bitmap = CreateDIBitmap(dc.get(), &bitmapInfo.bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS);
    memoryDc = CreateCompatibleDC(dc.get());
  }
  if (memoryDc && bitmap) SelectObject(memoryDc, bitmap);
  if (view.width > 0 && view.height > 0)
    thumbnail = new (std::nothrow) uint8_t[static_cast<size_t>(view.width) * view.height * 3]();
}

JNavigator::~JNavigator() {
  delete[] thumbnail;
  // The DC goes first, because a bitmap cannot be deleted while it is selected into one.
  if (memoryDc) DeleteDC(memoryDc);
  if (bitmap) DeleteObject(bitmap);
}

// Reverses packNavigatorView: 5130 is 10 * 512 + 10, so both x and y become 10.
void JNavigator::setPackedValue(int packed) {
  view.viewY = (packed >> 9) & 0x1FF;
  view.viewX = packed & 0x1FF;
}

void JNavigator::fillThumbnail(const HostImage& host, int32_t planes, bool sixteenBit) {
  lumivex::fillThumbnail(host, planes, sixteenBit, {view.width, view.height}, thumbnail);
}

void JNavigator::syncView(ViewState& state) {
  if (lumivex::syncView(view, state)) redraw();
}

void JNavigator::drawOn(HDC dc) {
  if (!memoryDc || !bitmap) return;
  // The bitmap still holds the frames of the last draw; copying the pixels afresh wipes them.
  if (thumbnail) SetDIBits(memoryDc, bitmap, 0, view.height, thumbnail, &bitmapInfo, DIB_RGB_COLORS);
  drawnView = {view.viewX, view.viewY, view.viewX + view.viewWidth, view.viewY + view.viewHeight};
  // Scale 99 is Fit, where the preview shows the whole image and no part needs framing.
  if (view.scale != 99) drawDoubleFrame(memoryDc, drawnView);
  drawDoubleFrame(memoryDc, {2, 2, view.width - 2, view.height - 2});
  BitBlt(dc, rect.left, rect.top, view.width, view.height, memoryDc, 0, 0, SRCCOPY);
}

bool JNavigator::insideNavigator(int x, int y) const {
  return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
}

int JNavigator::onMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Signed: with the mouse captured, points left of or above the window are negative.
  const int x = static_cast<short>(LOWORD(lParam));
  const int y = static_cast<short>(HIWORD(lParam));
  switch (message) {
    case WM_LBUTTONDOWN:
      // drawnView counts from the thumbnail's corner, the mouse from the window's, hence the added
      // rect: with rect.left 600 and a frame from 20 to 80, x may be 620 to 680.
      if (drawnView.left + rect.left <= x && x <= drawnView.right + rect.left && drawnView.top + rect.top <= y &&
          y <= drawnView.bottom + rect.top) {
        dragFlag = 1;
        // Each move is measured from these start values, so a frame stopped at the border picks up
        // the mouse again where it was grabbed.
        grabViewX = view.viewX;
        grabViewY = view.viewY;
        grabMouseX = x;
        grabMouseY = y;
        // Moves and the release reach the dialog even outside its window.
        SetCapture(window);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (dragFlag && wParam == MK_LBUTTON) {
        if (dragView(view, grabViewX, grabViewY, x - grabMouseX, y - grabMouseY)) {
          redraw();
          if (insideNavigator(x, y)) showHint(1);
          postCommand();
          return 1;
        }
      } else if (dragFlag) {
        // Reached when the left button is up, or when another button, Shift or Ctrl is down with
        // it.
        dragFlag = 0;
        if (GetCapture() == window) ReleaseCapture();
      }
      showHint(insideNavigator(x, y) ? 1 : 0);
      return 0;
    case WM_LBUTTONUP:
      if (dragFlag && GetCapture() == window) ReleaseCapture();
      dragFlag = 0;
      return 0;
    default:
      return 0;
  }
}

}  // namespace lumivex

// The preview, the progress strip and the navigator on a real window: the
// preview shows exactly the reference preview's pixels, the strip grows and
// is erased, the navigator's thumbnail and view follow drags and scales, and
// no opening leaves a GDI object behind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "dialog/preview/jnavigator.h"
#include "dialog/preview/jpreview.h"
#include "dialog/preview/progress_strip.h"
#include "engine/pipeline/render_state.h"
#include "engine/pipeline/working_buffers.h"
#include "engine/presets/factory_presets.h"
#include "tests/support/live_gdi_objects.h"
#include "tests/support/preview_reference.h"
#include "toolkit/gdi_holders.h"
#include "toolkit/skin_strip.h"
#include "toolkit_fixture.h"

namespace lumivex {
namespace {

constexpr RECT kMeter = {5, 621, 42, 636};

// A host image with a pattern, optionally with alpha and a mask.
struct HostPicture {
  std::vector<uint8_t> pixels, mask;
  HostImage host;
  int32_t planes;
  HostPicture(int32_t w, int32_t h, int32_t planeCount, bool masked) : planes(planeCount) {
    pixels.resize(static_cast<size_t>(w) * h * planes);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * planes];
        p[0] = static_cast<uint8_t>(x * 3 + y);
        p[1] = static_cast<uint8_t>((x / 7) * 40 + (y / 9) * 20);
        p[2] = static_cast<uint8_t>(255 - y);
        if (planes == 4) p[3] = static_cast<uint8_t>(x < w / 3 ? 0 : (x < 2 * w / 3 ? 128 : 255));
      }
    host.inData = pixels.data();
    host.width = w;
    host.height = h;
    host.inRowBytes = w * planes;
    if (masked) {
      mask.resize(static_cast<size_t>(w) * h);
      for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(i % 5 == 0 ? 0 : 255);
      host.maskData = mask.data();
      host.maskRowBytes = w;
      host.haveMask = true;
    }
  }
};

// Renders as the dialog does: one job for the preview's lifetime, the
// parameters from a record, the run's state at Fit, fresh kernels at the start.
class EngineRenderer : public PreviewRenderer {
 public:
  EngineRenderer(const HostPicture& picture, const PreviewGeometry& geometry, const uint8_t* record,
                 int32_t previewWidth)
      : navigator_(navigatorAt(picture.host.width, picture.host.height, previewWidth, kScaleFit, 0, 0)) {
    state_.imageWidth = picture.host.width;
    state_.imageHeight = picture.host.height;
    state_.fitFactor = geometry.fitFactor;
    state_.previewWidth = geometry.previewWidth;
    resetKernelsForRun();
    context_ = std::make_unique<RenderContext>();
    context_->state = &state_;
    std::memcpy(context_->workingBlock, record, kRecordLength);
    context_->planes = picture.planes;
    context_->host = &picture.host;
    job_ = std::make_unique<RenderJob>();
    initRenderJob(*job_, context_.get());
    buffers_.allocate(previewWidth, 1, 1);
    std::copy(std::begin(buffers_.buffers), std::end(buffers_.buffers), job_->buffers);
  }
  void renderPreview() override {
    ++renders;
    PreviewRenderHost ui(preview->surface, navigator_);
    context_->interactive = &ui;
    result = runRender(*job_);
    context_->interactive = nullptr;
  }
  JPreview* preview = nullptr;
  int renders = 0;
  int16_t result = 0;

 private:
  NavigatorView navigator_;
  RenderState state_;
  std::unique_ptr<RenderContext> context_;
  std::unique_ptr<RenderJob> job_;
  WorkingBuffers buffers_;
};

// The window's pixels of a rectangle as 3-byte blue-green-red rows.
std::vector<uint8_t> captureBgr(HWND window, const RECT& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  WindowDc dc(window);
  HDC memory = CreateCompatibleDC(dc.get());
  BITMAPINFO info = {};
  info.bmiHeader = topDown24(w, h);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, w, h, dc.get(), r.left, r.top, SRCCOPY);
  GdiFlush();
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    std::memcpy(&out[static_cast<size_t>(y) * w * 3], static_cast<uint8_t*>(bits) + y * stride,
                static_cast<size_t>(w) * 3);
  SelectObject(memory, previous);
  DeleteObject(dib);
  DeleteDC(memory);
  return out;
}

std::vector<uint8_t> defaultRecord(int32_t previewToggle) {
  std::vector<uint8_t> record(kWorkingBlockBytes);
  factoryPresetRecord(kDefaultPresetIndex, record.data());
  int32_t values[kParameterCount] = {};
  unpackRecord(record.data(), values);
  values[0] = previewToggle;
  packRecord(values, record.data());
  return record;
}

TEST(PreviewWidget, FirstPaintShowsTheReferencePreviewAndRendersOnlyWhenAsked) {
  struct Case {
    int32_t width, height, planes;
    bool masked;
    int32_t toggle;
  };
  // The effect on small images (renders are slow under emulation); the
  // reduction and the display conversion on a large one.
  const Case cases[] = {{960, 540, 3, false, 0}, {200, 150, 3, false, 2}, {150, 320, 4, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " planes " << c.planes << " toggle "
                                    << c.toggle);
    HostPicture picture(c.width, c.height, c.planes, c.masked);
    const PreviewGeometry geometry = computePreviewGeometry(c.width, c.height, 600);
    const std::vector<uint8_t> record = defaultRecord(c.toggle);
    const int32_t cw = geometry.previewWidth;
    CanvasWindow window(cw + 20, 650);
    EngineRenderer renderer(picture, geometry, record.data(), cw);
    PreviewImage image{picture.host, c.planes, false, static_cast<float>(geometry.fitFactor), cw};
    window.withCurrentDc([&] {
      renderer.preview = new JPreview(&window.state, {5, 17, cw + 5, 617}, kMeter, image, &renderer);
    });
    JPreview& preview = *renderer.preview;
    ASSERT_FALSE(preview.failed());
    EXPECT_EQ(preview.inputFlag, 0);
    window.paint();
    EXPECT_EQ(renderer.renders, 1);
    EXPECT_EQ(renderer.result, noErr);
    EXPECT_TRUE(preview.surface.dataReady);
    EXPECT_EQ(preview.surface.renderStartTime, 0u);  // printed once

    const std::vector<uint8_t> shown = captureBgr(window.window, {5, 17, cw + 5, 617});
    const ReferencePreview reference = referencePreview(picture.host, c.planes, false, record.data(), geometry, {});
    ASSERT_EQ(shown.size(), reference.bgr.size());
    EXPECT_TRUE(shown == reference.bgr) << "the shown preview differs from the reference";

    // The meter box (white inside) carries the drawing time's four digits.
    const std::vector<uint8_t> meter = captureBgr(window.window, {kMeter.left + 2, kMeter.top + 2, kMeter.right - 2,
                                                                  kMeter.bottom - 2});
    int ink = 0;
    for (size_t i = 0; i < meter.size(); i += 3) ink += meter[i] != 255 || meter[i + 1] != 255 ? 1 : 0;
    EXPECT_GT(ink, 8);

    // Repaints reuse the picture; a request renders again.
    window.paint();
    EXPECT_EQ(renderer.renders, 1);
    preview.surface.renderRequested = true;
    window.paint();
    EXPECT_EQ(renderer.renders, 2);
    EXPECT_FALSE(preview.surface.renderRequested);
    EXPECT_TRUE(captureBgr(window.window, {5, 17, cw + 5, 617}) == reference.bgr);
  }
}

TEST(PreviewWidget, WithoutBuffersItDrawsNothingAndNeverRenders) {
  HostPicture picture(40, 30, 3, false);
  const PreviewGeometry geometry = computePreviewGeometry(40, 30, 600);
  const std::vector<uint8_t> record = defaultRecord(2);
  CanvasWindow window(300, 200);
  EngineRenderer renderer(picture, geometry, record.data(), 600);
  PreviewImage image{picture.host, 3, false, 1.0f, 600};
  window.withCurrentDc([&] { renderer.preview = new JPreview(&window.state, {5, 17, 8, 19}, kMeter, image, &renderer); });
  EXPECT_TRUE(renderer.preview->failed());
  EXPECT_EQ(renderer.preview->surface.source, nullptr);
  window.paint();
  EXPECT_EQ(renderer.renders, 0);
}

TEST(ProgressStripWidget, GrowsOneCellPerDueCallAndIsErased) {
  auto window = std::make_unique<CanvasWindow>(300, 100);
  ProgressStrip* strip = nullptr;
  window->withCurrentDc([&] { strip = new ProgressStrip(&window->state, 6, 6, 120); });
  window->paint();
  ASSERT_EQ(strip->cellSkin->width, 12);
  EXPECT_EQ(strip->rect.bottom, 6 + strip->cellSkin->height);
  EXPECT_EQ(strip->cells.cellCount, 10);
  const std::vector<uint8_t> background = captureBgr(window->window, strip->rect);

  strip->advance(-1);
  for (int i = 0; i < 3; ++i) strip->advance(10);
  const std::vector<uint8_t> grown = captureBgr(window->window, strip->rect);
  const int w = strip->rect.right - strip->rect.left;
  auto columnDiffers = [&](int x) {
    for (int y = 0; y < strip->rect.bottom - strip->rect.top; ++y)
      for (int b = 0; b < 3; ++b) {
        const size_t at = (static_cast<size_t>(y) * w + x) * 3 + b;
        if (grown[at] != background[at]) return true;
      }
    return false;
  };
  for (int cell = 0; cell < 10; ++cell) EXPECT_EQ(columnDiffers(cell * 12 + 6), cell < 3) << "cell " << cell;

  strip->advance(-1);
  EXPECT_TRUE(captureBgr(window->window, strip->rect) == background);

  // The dialog deletes its strip after the window is gone.
  window.reset();
  strip->advance(-1);
  strip->advance(10);
  delete strip;
}

TEST(NavigatorWidget, ThumbnailDragsAndScaleFrame) {
  HostPicture picture(3000, 2000, 3, false);
  const NavigatorSize size = navigatorSize(3000, 2000);
  ASSERT_EQ(size.height, 132);
  CanvasWindow window(300, 200);
  constexpr int kLeft = 20, kTop = 17;
  JNavigator* navigator = nullptr;
  window.withCurrentDc([&] {
    navigator = new JNavigator(&window.state, {kLeft, kTop, kLeft + size.width, kTop + size.height}, 900, 3000, 2000);
  });
  navigator->fillThumbnail(picture.host, 3, false);
  window.paint();
  // Inside the border the thumbnail shows; at Fit no view frame is drawn.
  const uint8_t* thumb = navigator->thumbnail + (50 * size.width + 60) * 3;
  EXPECT_EQ(captureBgr(window.window, {kLeft + 60, kTop + 50, kLeft + 61, kTop + 51}),
            (std::vector<uint8_t>{thumb[0], thumb[1], thumb[2]}));
  EXPECT_EQ(navigator->view.viewWidth, 60);

  ViewState state{100, 1, 0, 0};
  navigator->syncView(state);
  EXPECT_EQ(navigator->view.viewWidth, 60);
  EXPECT_EQ(navigator->view.viewHeight, 39);
  EXPECT_EQ(captureBgr(window.window, {kLeft, kTop + 20, kLeft + 1, kTop + 21}), (std::vector<uint8_t>{0, 0, 0}));

  // A press on the view and a move drag it; the mouse stays with the dialog.
  SendMessageA(window.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kLeft + 10, kTop + 10));
  EXPECT_EQ(GetCapture(), window.window);
  SendMessageA(window.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(kLeft + 40, kTop + 30));
  EXPECT_EQ(navigator->view.viewX, 30);
  EXPECT_EQ(navigator->view.viewY, 20);
  MSG posted;
  EXPECT_TRUE(PeekMessageA(&posted, window.window, WM_WIDGET_COMMAND, WM_WIDGET_COMMAND, PM_REMOVE));
  EXPECT_EQ(posted.wParam, kNavigatorCommand);
  // The frame follows: black ring two pixels outside the view.
  EXPECT_EQ(captureBgr(window.window, {kLeft + 28, kTop + 30, kLeft + 29, kTop + 31}),
            (std::vector<uint8_t>{0, 0, 0}));
  // Far beyond the window (captured): stops 2 pixels inside, the release ends the drag.
  SendMessageA(window.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-300, -300));
  EXPECT_EQ(navigator->view.viewX, 2);
  EXPECT_EQ(navigator->view.viewY, 2);
  SendMessageA(window.window, WM_LBUTTONUP, 0, MAKELPARAM(-300, -300));
  EXPECT_NE(GetCapture(), window.window);
  PeekMessageA(&posted, window.window, WM_WIDGET_COMMAND, WM_WIDGET_COMMAND, PM_REMOVE);

  // A press beside the view does not move it.
  SendMessageA(window.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kLeft + 150, kTop + 100));
  SendMessageA(window.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(kLeft + 100, kTop + 60));
  SendMessageA(window.window, WM_LBUTTONUP, 0, MAKELPARAM(kLeft + 100, kTop + 60));
  EXPECT_EQ(navigator->view.viewX, 2);
  EXPECT_FALSE(PeekMessageA(&posted, window.window, WM_WIDGET_COMMAND, WM_WIDGET_COMMAND, PM_REMOVE));

  // The published origin follows the view.
  navigator->syncView(state);
  EXPECT_EQ(state.originX, 30);
}

TEST(PreviewWidgets, OpeningsLeaveNoGdiObjectBehind) {
  HostPicture picture(200, 120, 4, true);
  const PreviewGeometry geometry = computePreviewGeometry(200, 120, 600);
  const std::vector<uint8_t> record = defaultRecord(2);
  int afterFirst = 0;
  for (int opening = 0; opening < 3; ++opening) {
    {
      CanvasWindow window(640, 650);
      EngineRenderer renderer(picture, geometry, record.data(), 600);
      PreviewImage image{picture.host, 4, false, 1.0f, 600};
      const NavigatorSize size = navigatorSize(200, 120);
      ProgressStrip* strip = nullptr;
      window.withCurrentDc([&] {
        new JNavigator(&window.state, {620 - size.width, 17, 620, 17 + size.height}, 600, 200, 120);
        renderer.preview = new JPreview(&window.state, {5, 17, 605, 617}, kMeter, image, &renderer);
        strip = new ProgressStrip(&window.state, 6, 6, 600);
      });
      window.paint();
      strip->advance(-1);
      strip->advance(3);
      delete strip;
    }
    const int objects = liveGdiObjects();
    EXPECT_GT(objects, 0);
    if (opening == 0) afterFirst = objects;
    EXPECT_EQ(objects, afterFirst) << "after opening " << opening + 1;
  }
}

}  // namespace
}  // namespace lumivex

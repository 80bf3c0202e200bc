#include "dialog/dialog_layout.h"

#include <algorithm>
#include <string>

#include "dialog/dialog_elements.h"
#include "dialog/dialog_session.h"
#include "dialog/dialog_title.h"
#include "dialog/presets.h"
#include "dialog/preview/jnavigator.h"
#include "dialog/preview/navigator_math.h"
#include "dialog/preview/progress_strip.h"
#include "engine/pipeline/render_state.h"
#include "platform/maker_web.h"
#include "toolkit/gdi_holders.h"
#include "toolkit/jancor.h"
#include "toolkit/jbutton.h"
#include "toolkit/jselector.h"
#include "toolkit/jslider.h"

namespace lumivex {

namespace {

constexpr uint32_t kBackgroundSkin = 117;
constexpr uint32_t kLinkCursor = 120;
constexpr uint32_t kKnobSkin = 121;
constexpr uint32_t kCheckboxSkin = 128;
constexpr uint32_t kLinesModeSkin = 250;
constexpr uint32_t kNoiseModeSkin = 258;
constexpr RECT kHintLine = {55, 622, 455, 636};
constexpr RECT kMeterRect = {5, 621, 42, 636};
constexpr int kClientHeight = 639;
constexpr int kMinScreenWidth = 1000;
constexpr int kMinScreenHeight = 740;

constexpr char kLinesModeCaption[] = "Lines Creation Mode - | White only | Black & White | Black only |";
constexpr char kHomePageCaption[] = "Visit Vanterra Plugins Home Page";

// Text offsets as the element constructors take them: x high, y low, both biased.
constexpr uint32_t offsets(int x, int y) {
  return (static_cast<uint32_t>(x + 0x8000) << 16) | static_cast<uint32_t>(y + 0x8000);
}

RECT at(int x, int y) { return {x, y, x, y}; }

JSelector* scaleSelector(CanvasState* s, int x, int y, const char* text, uint64_t command) {
  return new JSelector(s, x, y, 60, 13, kCheckboxSkin, offsets(16, 0), text, -3, "Scale Selector", command, 0x40);
}

// One slider of the settings columns; track from left to right at y.
JSlider* slider(CanvasState* s, int left, int right, int y, int32_t style, int boxX, int boxY, const char* label,
                int labelX, const char* caption) {
  return new JSlider(s, kKnobSkin, {left, y, right, y}, style, offsets(boxX, boxY), label, offsets(labelX, 20),
                     caption);
}

// A two-knob slider: the second number box sits above the first.
void twoKnobOffsets(JSlider* slider, bool rightColumn) {
  slider->displayOffset = -12;
  slider->secondBoxOffsetY = -12;
  if (rightColumn) slider->secondBoxOffsetX = 137;
}

void createViewElements(DialogSession& session, int c, int level) {
  CanvasState* s = session.canvasState;
  const int nw = gDialog.navigatorWidth, nh = gDialog.navigatorHeight;
  new JSelector(s, c + 208, 557, 80, 13, kCheckboxSkin, offsets(21, 0), "Preview", -3, "Preview",
                kPreviewToggleCommand, 0);
  session.navigator = new JNavigator(s, {c + 25, 17, c + 25 + nw, 17 + nh}, c, session.renderState().imageWidth,
                                     session.renderState().imageHeight);
  JSelector* scale100 = scaleSelector(s, c + 35 + nw, 77, "100%", kScale100Command);
  scaleSelector(s, c + 205, nh + 33, "200%", kScale200Command)->setShown(false);
  JSelector* scale50 = scaleSelector(s, c + 35 + nw, 57, "50%", kScale50Command);
  JSelector* fit = scaleSelector(s, c + 35 + nw, 37 + 20 * level, "Fit", kScaleFitCommand);
  fit->value = 2;
  // A small image has nothing to gain from the larger scales.
  if (level >= 1) scale50->setShown(false);
  if (level == 2) {
    scale100->setShown(false);
    fit->setShown(false);
  }
  fit->setPackedValue(2);
  session.renderState().view.previewScale = kScaleFit;
}

void createSettingElements(CanvasState* s, int c) {
  const int l0 = c + 41, l1 = c + 141, r0 = c + 161, r1 = c + 261;
  new JSelector(s, c + 79, 223, 22, 22, kLinesModeSkin, offsets(26, 0), "", 2, kLinesModeCaption, kSettingCommand, 0);
  new JSelector(s, c + 199, 223, 22, 22, kLinesModeSkin, offsets(26, 0), "", 2, kLinesModeCaption, kSettingCommand, 0);
  slider(s, l0, l1, 253, 0x04, -28, 7, "Sharpness", 86, "Sharpness/Contrast");
  slider(s, r0, r1, 253, 0x04, 109, 7, "", 10, "Sharpness/Contrast");
  twoKnobOffsets(slider(s, l0, l1, 281, 0x84, -28, 0, "Line Width", 86, "Line Width Draft@Line Width Fine"), false);
  twoKnobOffsets(slider(s, r0, r1, 281, 0x84, 109, 0, "", 10, "Line Width Draft@Line Width Fine"), true);
  slider(s, l0, l1, 309, 0x04, -28, 7, "Fractal Radius", 78, "Radius of Fractalization");
  slider(s, r0, r1, 309, 0x04, 109, 7, "", 10, "Radius of Fractalization");
  slider(s, l0, l1, 337, 0x05, -28, 7, "Diffusion", 90, "Diffusion");
  slider(s, r0, r1, 337, 0x05, 109, 7, "", 10, "Diffusion");
  twoKnobOffsets(slider(s, l0, l1, 365, 0x84, -28, 0, "Depth", 90, "Brightness Correction@Brightness Correction"),
                 false);
  twoKnobOffsets(slider(s, r0, r1, 365, 0x84, 109, 0, "", 10, "Brightness Correction@Brightness Correction"), true);
  slider(s, l0, l1, 393, 0x04, -28, 7, "Scarify", 90, "Scarify");
  slider(s, r0, r1, 393, 0x04, 109, 7, "", 10, "Scarify");
  slider(s, l0, l1, 485, 0x04, -28, 7, "MIX", 40, "Mix");
  slider(s, l0, l1, 449, 0x05, -28, 7, "Colorize", 40, "Colorize");
  slider(s, l0, l1, 421, 0x04, -28, 7, "Noise", 40, "Noise");
  new JSelector(s, c + 153, 414, 15, 15, kNoiseModeSkin, offsets(16, 0), "", 7, "Noise Mode", kSettingCommand, 0x02);
  slider(s, c + 181, r1, 449, 0x44, 89, 7, "Blur", 16, "Blur");
}

void createCommandElements(DialogSession& session, int c) {
  CanvasState* s = session.canvasState;
  new JButton(s, "Undo Last Operation", at(c + 14, 557), 200, 200, kUndoCommand);
  new JButton(s, "Redo Last Operation", at(c + 42, 557), 201, 201, kRedoCommand);
  new JButton(s, "Help/Tutorial", at(c + 248, 4), 215, 215, kHelpCommand);
  new JButton(s, "Random Settings Generator", at(c + 92, 555), 211, 211, kRandomCommand);
  new JButton(s, "Reset All Settings", at(c + 143, 554), 248, 248, kResetCommand);
  new JButton(s, "Preset Up", at(c + 176, 593), 208, 208, kPresetUpCommand);
  new JButton(s, "Preset Down", at(c + 176, 608), 209, 209, kPresetDownCommand);
  new JButton(s, "Performance Meter (drawing time in milliseconds)", kMeterRect, 0, 0, 0);
  new JButton(s, "Cancel the filter", at(c + 253, 590), 235, 235, kCancelCommand);
  new JButton(s, "Apply the filter", at(c + 213, 590), 202, 202, kApplyCommand);
  new JAncor(s, kHomePageCaption, c - 115, 620, kMakerWebAddress, kHomePageCommand);

  FilterContext& context = session.context;
  PreviewImage image;
  if (context.render.host) image.host = *context.render.host;
  image.planes = context.render.planes;
  image.sixteenBit = session.renderState().sixteenBit != 0;
  image.fitFactor = context.fitFactor;
  image.previewWidth = c;
  session.previewElement = new JPreview(s, {5, 17, c + 5, 617}, kMeterRect, image, &session);
  context.preview = session.previewElement;
  session.progress = new ProgressStrip(s, 6, 6, c);
  context.progressStrip = session.progress;
}

void warnAboutSmallScreen(HWND window, int width, int height) {
  char text[128];
  wsprintfA(text, "You are using %i x %i screen resolution.\n It is not enough for this filter.", width, height);
  MessageBoxA(window, text, "Warning!", MB_OK);
}

// Client area (c + 300) x 639, centred on the screen but never above or left of it.
void placeWindow(HWND window, int c, int screenWidth, int screenHeight) {
  RECT outer, inner;
  GetWindowRect(window, &outer);
  GetClientRect(window, &inner);
  const int width = c + 300 + (outer.right - outer.left) - (inner.right - inner.left);
  const int height = kClientHeight + (outer.bottom - outer.top) - (inner.bottom - inner.top);
  MoveWindow(window, std::max(0, (screenWidth - width) / 2), std::max(0, (screenHeight - height) / 2), width, height,
             FALSE);
}

}  // namespace

void initFilterDialog(DialogSession& session) {
  HWND window = session.window;
  CanvasState* s = session.canvasState;
  const int c = session.renderState().previewWidth;
  const int imageWidth = session.renderState().imageWidth, imageHeight = session.renderState().imageHeight;

  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  // Held here, not only in the canvas's slot, so that it is released whatever
  // an element does with the slot meanwhile.
  WindowDc dc(window);
  s->currentDc = dc.get();
  if (dc.get()) {
    if (toolkitResources().normalFont) SelectObject(dc.get(), toolkitResources().normalFont);
    SetBkMode(dc.get(), TRANSPARENT);
  }
  const int screenWidth = GetDeviceCaps(dc.get(), HORZRES);
  const int screenHeight = GetDeviceCaps(dc.get(), VERTRES);

  session.canvas->attach(window, kBackgroundSkin, kLinkCursor, &kHintLine);
  const NavigatorSize navigator = navigatorSize(imageWidth, imageHeight);
  gDialog.navigatorWidth = navigator.width;
  gDialog.navigatorHeight = navigator.height;
  const int level = smallImageLevel(imageWidth, imageHeight, c);

  createViewElements(session, c, level);
  createSettingElements(s, c);
  if (session.context.render.host)
    session.navigator->fillThumbnail(*session.context.render.host, session.context.render.planes,
                                     session.renderState().sixteenBit != 0);
  createCommandElements(session, c);
  session.context.render.interactive = &session;

  MoveWindow(GetDlgItem(window, kPresetListControl), c + 10, 597, 160, 10, FALSE);
  if (screenWidth < kMinScreenWidth || screenHeight < kMinScreenHeight)
    warnAboutSmallScreen(window, screenWidth, screenHeight);
  placeWindow(window, c, screenWidth, screenHeight);
  fillPresetList(session, kPresetListControl);

  s->currentDc = nullptr;
  SetWindowTextA(window, dialogTitle(session.renderState().sixteenBit != 0).c_str());
  // Without its buffers the preview would render into nothing.
  if (session.previewElement->failed()) session.close(memFullErr);
}

}  // namespace lumivex

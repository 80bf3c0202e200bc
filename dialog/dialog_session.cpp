#include "dialog/dialog_session.h"

#include "dialog/dialog_elements.h"
#include "dialog/preview/jnavigator.h"
#include "dialog/preview/progress_strip.h"
#include "engine/pipeline/render_state.h"
#include "toolkit/jselector.h"
#include "toolkit/jslider.h"

namespace lumivex {

DialogModuleState gDialog;

namespace {

constexpr UINT kPollFirst = WM_MOUSEFIRST;
constexpr UINT kPollLast = WM_MOUSEHWHEEL;
constexpr int kScaleSelectors[] = {kScale100Element, kScale50Element, kScaleFitElement};

bool isButtonPress(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
}

}  // namespace

DialogSession::DialogSession(FilterContext& runContext, RenderJob& renderJob, HINSTANCE module)
    : context(runContext), job(renderJob), instance(module), canvasState(nullptr) {}

JElement* DialogSession::element(int index) const {
  if (!canvasState || index < 0 || index >= canvasState->elementCount) return nullptr;
  return canvasState->elements[index];
}

JSelector* DialogSession::selector(int index) const { return static_cast<JSelector*>(element(index)); }
JSlider* DialogSession::slider(int index) const { return static_cast<JSlider*>(element(index)); }

void DialogSession::showWorkingBlock() {
  syncParameters(job, false);
  showParameters(context.render.layout, job.parameters);
}

void DialogSession::close(int16_t runResult) {
  if (closing) return;
  closing = true;
  result = runResult;
  if (window) RemovePropA(window, kRendersShownProperty);
  if (window) EndDialog(window, 0);
}

int16_t DialogSession::runGuardedRender() {
  if (closing) return noErr;
  if (rendering) {
    renderDeferred = true;
    return noErr;
  }
  rendering = true;
  int16_t outcome = noErr;
  do {
    renderDeferred = false;
    outcome = runRender(job);
  } while (outcome == noErr && renderDeferred && !closing);
  rendering = false;
  if (outcome != noErr) close(memFullErr);
  return outcome;
}

bool DialogSession::renderForCommand() {
  if (runGuardedRender() != noErr) return false;
  gDialog.previewOnRequest = 1;
  return true;
}

void DialogSession::renderPreview() { runGuardedRender(); }

PreviewSurface& DialogSession::preview() { return previewElement->surface; }

void DialogSession::advanceProgress(int32_t total) {
  if (progress) progress->advance(total);
}

// Messages that must wait for the dialog's own loop: those of child windows
// (the preset list), the extra mouse buttons (the dialog's undo and redo),
// and a press that would open the noise-mode popup, whose modal loop could
// start a second render on the same buffers.
bool DialogSession::waitsForModalLoop(const MSG& message) const {
  if (message.hwnd != window) return true;
  if (message.message >= WM_XBUTTONDOWN && message.message <= WM_XBUTTONDBLCLK) return true;
  if (isButtonPress(message.message)) {
    const JSelector* noiseMode = selector(kNoiseModeElement);
    const int x = LOWORD(message.lParam), y = HIWORD(message.lParam);
    const RECT& r = noiseMode ? noiseMode->hitRect : RECT{};
    if (noiseMode && noiseMode->inputFlag && r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) return true;
  }
  return false;
}

int DialogSession::pollInput() {
  if (!canvas || !previewElement || !previewElement->surface.dataReady || closing) return 0;
  MSG message;
  if (PeekMessageA(&message, window, kPollFirst, kPollLast, PM_NOREMOVE) && !waitsForModalLoop(message)) {
    PeekMessageA(&message, window, kPollFirst, kPollLast, PM_REMOVE);
    if (canvas->dispatchMouse(window, message.message & 0xFFFF, message.wParam, message.lParam)) return 1;
  }
  // A queued re-render (a setting, or a navigator move that posts one per
  // mouse move) is superseded by the render in progress, which the move
  // itself restarted with the new view; every other command (Apply, Cancel,
  // Undo...) stays queued for the dialog.
  if (PeekMessageA(&message, window, WM_WIDGET_COMMAND, WM_WIDGET_COMMAND, PM_NOREMOVE) &&
      (message.wParam == kSettingCommand || message.wParam == kNavigatorMovedCommand))
    PeekMessageA(&message, window, WM_WIDGET_COMMAND, WM_WIDGET_COMMAND, PM_REMOVE);
  return 0;
}

// The strip starts again; a command that rendered asked for the preview to
// be on when the next render starts.
void DialogSession::renderStarting() {
  advanceProgress(-1);
  if (!gDialog.previewOnRequest) return;
  gDialog.previewOnRequest = 0;
  if (JSelector* toggle = selector(kPreviewToggleElement)) {
    toggle->value = 2;
    toggle->redraw();
  }
}

bool DialogSession::readControls(const uint8_t* layout, int32_t* parameters) {
  if (!canvas) return false;
  forEachLayoutField(layout, [&](int index) {
    JElement* e = element(index);
    parameters[index] = e ? e->packedValue() : 0;
  });
  return true;
}

void DialogSession::showParameters(const uint8_t* layout, const int32_t* parameters) {
  if (!canvas) return;
  forEachLayoutField(layout, [&](int index) {
    if (JElement* e = element(index)) e->setPackedValue(parameters[index]);
  });
}

// Enabling touches the visible scale selectors only.
void DialogSession::allowViewChanges(bool allowed) {
  for (int index : kScaleSelectors)
    if (JElement* e = element(index)) e->inputFlag = allowed && e->visibleFlag ? 1 : 0;
}

void DialogSession::syncView(ViewState& view) {
  if (navigator) navigator->syncView(view);
}

void DialogSession::renderFinished() {
  ++rendersShown;
  if (window && !closing) SetPropA(window, kRendersShownProperty, reinterpret_cast<HANDLE>(static_cast<intptr_t>(rendersShown)));
  if (window) SetTimer(window, kProgressTimer, 50, nullptr);
  if (previewElement && previewElement->surface.dataReady && !previewElement->surface.renderRequested)
    previewElement->redraw();
}

void DialogSession::requestRepaint() {
  if (window) PostMessageA(window, WM_PAINT, 0, 0);
}

uint32_t DialogSession::tickCount() { return GetTickCount(); }

void DialogSession::setCanvasLink(Canvas* link) {
  canvas = link;
  context.canvas = link;
}

void DialogSession::previewPaintStarting() {
  if (previewElement) previewElement->surface.renderStartTime = 0;
}

}  // namespace lumivex

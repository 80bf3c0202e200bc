#pragma once
// One opening of the filter dialog: the run's context and render job, the
// canvas and the widgets the commands address, and the dialog's side of an
// interactive render (progress, input polling, the widgets' values, the
// view, the repaint after a render).
#include <windows.h>

#include <cstdint>

#include "dialog/preview/jpreview.h"
#include "engine/pipeline/render_job.h"
#include "filter/filter_context.h"
#include "toolkit/canvas.h"

namespace lumivex {

class JNavigator;
class JSelector;
class JSlider;
class ProgressStrip;

// Kept while the module is loaded.
struct DialogModuleState {
  int32_t navigatorWidth = 200;
  int32_t navigatorHeight = 200;
  int32_t previewOnRequest = 1;  // the next render switches the Preview toggle on
};
extern DialogModuleState gDialog;

// The window property under which the dialog publishes rendersShown.
inline constexpr char kRendersShownProperty[] = "Lumivex.RendersShown";

class DialogSession final : public InteractiveHost, public CanvasOwner, public PreviewRenderer {
 public:
  DialogSession(FilterContext& context, RenderJob& job, HINSTANCE instance);
  DialogSession(const DialogSession&) = delete;
  DialogSession& operator=(const DialogSession&) = delete;

  JElement* element(int index) const;
  JSelector* selector(int index) const;
  JSlider* slider(int index) const;

  // The render a command asks for. Returns false when the dialog had to
  // close because the preview could not be rendered.
  bool renderForCommand();
  // Ends the dialog with the run result; later renders are refused.
  void close(int16_t result);
  // Gives every widget that the settings layout names its value from the
  // working block.
  void showWorkingBlock();

  // InteractiveHost
  PreviewSurface& preview() override;
  void renderStarting() override;
  void advanceProgress(int32_t total) override;
  int pollInput() override;
  void renderFinished() override;
  bool readControls(const uint8_t* layout, int32_t* parameters) override;
  void showParameters(const uint8_t* layout, const int32_t* parameters) override;
  void syncView(ViewState& view) override;
  void allowViewChanges(bool allowed) override;
  void requestRepaint() override;
  uint32_t tickCount() override;

  // CanvasOwner
  void setCanvasLink(Canvas* link) override;
  void previewPaintStarting() override;

  // PreviewRenderer: the preview's own renders, from its drawing.
  void renderPreview() override;

  FilterContext& context;
  // The run's render state (the module keeps it across runs).
  RenderState& renderState() const { return *context.render.state; }
  RenderJob& job;
  HINSTANCE instance;
  HWND window = nullptr;
  Canvas* canvas = nullptr;
  CanvasState* canvasState;
  JPreview* previewElement = nullptr;
  JNavigator* navigator = nullptr;
  ProgressStrip* progress = nullptr;
  int16_t result = userCanceledErr;
  bool closing = false;

  // Re-entrancy: a render asked for while one runs is run after it; a paint
  // that arrives during a paint is repeated after it.
  bool rendering = false;
  bool renderDeferred = false;
  bool painting = false;
  bool repaintAfterPaint = false;
  // Previews rendered to the end since the dialog opened, also published as
  // the window property kRendersShownProperty for scripted runs.
  int rendersShown = 0;

 private:
  int16_t runGuardedRender();
  bool waitsForModalLoop(const MSG& message) const;
};

}  // namespace lumivex

#include "dialog/dialog_commands.h"

#include <shellapi.h>

#include <cstdlib>
#include <initializer_list>

#include "dialog/dialog_elements.h"
#include "dialog/dialog_session.h"
#include "dialog/presets.h"
#include "dialog/random_settings.h"
#include "engine/pipeline/render_state.h"
#include "platform/maker_web.h"
#include "toolkit/jselector.h"
#include "toolkit/jslider.h"

namespace lumivex {

namespace {


int nextRandom() { return std::rand(); }

// Written straight into the value fields: no clamping, no redraw.
void setSettings(DialogSession& session, const DialogSettings& s) {
  for (int c = 0; c < 2; ++c) {
    if (JSelector* mode = session.selector(kLinesModeLeftElement + c)) mode->value = s.linesMode[c];
    if (JSlider* sharpness = session.slider(kSharpnessLeftElement + c)) sharpness->value = s.sharpness[c];
    if (JSlider* width = session.slider(kLineWidthLeftElement + c)) {
      width->value = s.lineWidth[c];
      width->secondValue = s.lineWidthFine[c];
    }
    if (JSlider* radius = session.slider(kRadiusLeftElement + c)) radius->value = s.radius[c];
    if (JSlider* diffusion = session.slider(kDiffusionLeftElement + c)) diffusion->value = s.diffusion[c];
    if (JSlider* scarify = session.slider(kScarifyLeftElement + c)) scarify->value = s.scarify[c];
    if (JSlider* depth = session.slider(kDepthLeftElement + c)) {
      depth->value = s.depth[c];
      depth->secondValue = s.depthSecond[c];
    }
  }
  if (JSlider* noise = session.slider(kNoiseElement)) noise->value = s.noise;
  if (JSelector* noiseMode = session.selector(kNoiseModeElement)) noiseMode->value = s.noiseMode;
  if (JSlider* mix = session.slider(kMixElement)) mix->value = s.mix;
  if (JSlider* blur = session.slider(kBlurElement)) blur->value = s.blur;
  if (s.colorize >= 0)
    if (JSlider* colorize = session.slider(kColorizeElement)) colorize->value = s.colorize;
}

// Only the chosen scale's selector stays on; the new scale renders even
// with unchanged settings and records nothing.
void chooseScale(DialogSession& session, int32_t scale, int offA, int offB) {
  for (int index : {offA, offB})
    if (JSelector* other = session.selector(index)) {
      other->value = 0;
      other->redraw();
    }
  session.renderState().view.previewScale = scale;
  session.job.forceRender = 1;
}

void openPage(DialogSession& session, const char* address) {
  ShellExecuteA(session.window, "open", address, nullptr, nullptr, SW_SHOWMAXIMIZED);
}

}  // namespace

void applyRandomSettings(DialogSession& session) {
  std::srand(GetTickCount());
  setSettings(session, randomSettings(nextRandom));
}

void applyResetSettings(DialogSession& session) { setSettings(session, resetSettings()); }

INT_PTR runWidgetCommand(DialogSession& session, uint64_t command) {
  HWND window = session.window;
  switch (command) {
    case kApplyCommand:
      SendMessageA(window, WM_COMMAND, IDOK, 0);
      return TRUE;
    case kCancelCommand:
      SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case kUndoCommand:
    case kRedoCommand:
      restoreUndo(session.job, command == kRedoCommand);
      return TRUE;
    case kHelpCommand:
      openPage(session, kFilterHelpPage);
      return TRUE;
    case kHomePageCommand:
      openPage(session, kMakerHomePage);
      return TRUE;
    case kPresetUpCommand: {
      const int selection = int(SendDlgItemMessageA(window, kPresetListControl, CB_GETCURSEL, 0, 0));
      selectPreset(session, selection - 1 < 0 ? 0 : selection - 1, false);
      return TRUE;
    }
    case kPresetDownCommand: {
      const int selection = int(SendDlgItemMessageA(window, kPresetListControl, CB_GETCURSEL, 0, 0));
      selectPreset(session, selection + 1, true);
      return TRUE;
    }
    case kRandomCommand:
      applyRandomSettings(session);
      SendMessageA(window, WM_PAINT, 0, 0);
      break;
    case kResetCommand:
      applyResetSettings(session);
      SendMessageA(window, WM_PAINT, 0, 0);
      break;
    case kPreviewToggleCommand:
      if (JSelector* toggle = session.selector(kPreviewToggleElement); toggle && toggle->value == 0)
        gDialog.previewOnRequest = 0;
      break;
    case kNavigatorMovedCommand:
      session.job.forceRender = 1;
      break;
    case kScale100Command:
      chooseScale(session, 100, kScaleFitElement, kScale50Element);
      break;
    case kScale50Command:
      chooseScale(session, 50, kScaleFitElement, kScale100Element);
      break;
    case kScaleFitCommand:
      chooseScale(session, kScaleFit, kScale50Element, kScale100Element);
      break;
    default:
      break;
  }
  session.renderForCommand();
  return TRUE;
}

}  // namespace lumivex

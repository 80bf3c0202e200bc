// The filter dialog: runs modally from template "main" over the run's
// context and returns the run result. No exception leaves a window
// procedure: a failure inside the dialog (an allocation above all) ends it
// with memFullErr.
#include <new>

#include "dialog/dialog_commands.h"
#include "dialog/dialog_elements.h"
#include "dialog/dialog_layout.h"
#include "dialog/dialog_session.h"
#include "dialog/presets.h"
#include "dialog/preview/progress_strip.h"
#include "filter/dialog_hook.h"

namespace lumivex {

namespace {

// One per kind of dialog; every opening reuses it.
CanvasState gFilterCanvasState;
// The open dialog's session, for its procedure.
DialogSession* gOpenDialog = nullptr;

void paint(DialogSession& session) {
  if (session.painting) {
    // A paint from a modal loop inside a render: the outer paint is still
    // drawing on the same buffers, so draw again once it is done.
    ValidateRect(session.window, nullptr);
    session.repaintAfterPaint = true;
    return;
  }
  session.painting = true;
  session.canvas->beginPaint();
  session.canvas->drawAll();
  session.canvas->endPaint();
  session.painting = false;
  if (session.repaintAfterPaint) {
    session.repaintAfterPaint = false;
    InvalidateRect(session.window, nullptr, FALSE);
  }
}

INT_PTR onCommand(DialogSession& session, WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
      session.close(noErr);
      return TRUE;
    case IDCANCEL:
      session.close(userCanceledErr);
      return TRUE;
    case kPresetListControl:
      if (HIWORD(wParam) == CBN_SELCHANGE) {
        const LRESULT selection = SendDlgItemMessageA(session.window, kPresetListControl, CB_GETCURSEL, 0, 0);
        selectPreset(session, int(selection), false);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR handleMessage(DialogSession& session, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    session.window = window;
    initFilterDialog(session);
    return FALSE;
  }
  if (!session.canvas) return FALSE;
  if (session.canvas->dispatchMouse(window, message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_PAINT:
      paint(session);
      return TRUE;
    case WM_HELP:
      SendMessageA(window, WM_WIDGET_COMMAND, kHelpCommand, 0);
      return TRUE;
    case WM_XBUTTONUP:
      if (HIWORD(wParam) == XBUTTON1) SendMessageA(window, WM_WIDGET_COMMAND, kUndoCommand, 0);
      if (HIWORD(wParam) == XBUTTON2) SendMessageA(window, WM_WIDGET_COMMAND, kRedoCommand, 0);
      return TRUE;
    case WM_TIMER:
      session.advanceProgress(-1);
      KillTimer(window, kProgressTimer);
      return TRUE;
    case WM_COMMAND:
      return onCommand(session, wParam);
    case WM_WIDGET_COMMAND:
      return runWidgetCommand(session, wParam);
    default:
      return FALSE;
  }
}

// What is left half done when a message handler failed: the paint's DC and
// the creation DC in the canvas's slot.
void recoverFromFailure(DialogSession& session) {
  if (session.painting && session.canvas) session.canvas->endPaint();
  session.painting = false;
  session.canvasState->currentDc = nullptr;
  session.rendering = false;
  session.close(memFullErr);
}

INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogSession* session = gOpenDialog;
  if (!session) return FALSE;
  try {
    return handleMessage(*session, window, message, wParam, lParam);
  } catch (...) {
    if (!session->window) session->window = window;
    recoverFromFailure(*session);
    return TRUE;
  }
}

// The strip outlives EndDialog until the modal loop has returned: a render
// still running in that loop may advance it.
void releaseProgressStrip(DialogSession& session) {
  session.context.progressStrip = nullptr;
  delete session.progress;
  session.progress = nullptr;
}

}  // namespace

int16_t runFilterDialog(FilterContext& context, HINSTANCE instance, HWND owner) {
  if (!context.renderJob) return memFullErr;
  DialogSession session(context, *context.renderJob, instance);
  session.canvasState = &gFilterCanvasState;
  CanvasHolder canvas(new (std::nothrow) Canvas(&gFilterCanvasState, instance, &session));
  if (!canvas) return memFullErr;

  gOpenDialog = &session;
  const INT_PTR shown = DialogBoxParamA(instance, "main", owner, dialogProcedure, 0);
  gOpenDialog = nullptr;

  context.render.interactive = nullptr;
  releaseProgressStrip(session);
  context.preview = nullptr;
  canvas.reset();
  context.canvas = nullptr;
  gFilterCanvasState.ownerContext = nullptr;
  if (shown == -1) {
    MessageBoxA(owner, "E", nullptr, MB_OK);
    return userCanceledErr;
  }
  return session.result;
}

}  // namespace lumivex

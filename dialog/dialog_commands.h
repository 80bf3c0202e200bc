#pragma once
// The filter dialog's widget commands (WM_WIDGET_COMMAND): apply, cancel,
// undo and redo, random settings, reset, help and home page, the Preview
// toggle, the navigator and the scale selectors; every other command (the
// sliders and mode selectors) asks for a render.
#include <windows.h>

#include <cstdint>

namespace lumivex {

class DialogSession;

// The dialog procedure's answer (TRUE).
INT_PTR runWidgetCommand(DialogSession& session, uint64_t command);

// The widgets' values as random settings or reset put them (no redraw).
void applyRandomSettings(DialogSession& session);
void applyResetSettings(DialogSession& session);

}  // namespace lumivex

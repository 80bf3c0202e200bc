#pragma once
// The save-preset dialog (template "SAVE"): save the current settings under
// a name, delete the user preset of a name, or export every user preset to
// a registry script.
namespace lumivex {

class DialogSession;

// Started by the preset list when its save entry is chosen (index: the
// save entry's position). Returns when the dialog has closed and the list
// shows the outcome.
void runSavePresetFlow(DialogSession& session, int saveEntryIndex);

}  // namespace lumivex

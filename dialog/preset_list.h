#pragma once
// The filter dialog's preset list (control 1033 of template "main").
#include <windows.h>

namespace lumivex {

class DialogSession;

// Rebuilds the list: the factory presets in the table's order and the save
// entry; selects the default preset's entry. The widgets keep showing the
// run's start record.
void fillPresetList(DialogSession& session, int controlId);

}  // namespace lumivex

#pragma once
// The filter dialog's preset list (control 1033 of template "main"): user
// presets from the registry, the factory presets, the save entry; choosing
// an entry loads its record into the working block, the job and the widgets.
#include <windows.h>

#include "engine/presets/preset_list.h"

namespace lumivex {

class DialogSession;

// The entries of the last fill, kept while the module is loaded.
extern PresetList gPresetList;

// Rebuilds the list. The first fill for a new control id also selects
// "#Last Used" or the default preset and loads it.
void fillPresetList(DialogSession& session, int controlId);

// Selects "#Last Used" when the list has it, else the default preset, and
// loads it; a run that started from the host's record keeps that record.
void selectLastUsed(DialogSession& session);

// Makes the entry at index current and loads it; the save entry starts the
// save-preset flow. Index -1 asks for the default preset; clamp keeps the
// index on the counted entries. The entry is found by its position: user
// entries first (read by name), then the factory rows in table order.
// Returns 0 when there is no list and nothing was loaded, else 1.
int selectPreset(DialogSession& session, int index, bool clamp);

// The record of a factory preset as the module carries it (resource type
// 2000 named by the table); false when the resource is missing.
bool loadFactoryRecord(HINSTANCE module, int factoryIndex, uint8_t* record /* 64 bytes */);

}  // namespace lumivex

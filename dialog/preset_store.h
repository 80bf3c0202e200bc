#pragma once
// User presets in the registry: the REG_BINARY values of the filter key
// under HKEY_CURRENT_USER, and the folder of the last preset export.
#include <windows.h>

#include <string>
#include <vector>

#include "engine/presets/preset_list.h"

namespace lumivex {

constexpr int kReadPreset = 0;
constexpr int kDeletePreset = -1;

// operation kReadPreset: reads the value called value.name; operation k >= 1:
// reads the value at enumeration index k - 1 with its name; kDeletePreset:
// deletes the value called value.name. Returns the registry error (0 on
// success). A value that is read always comes back whatever its type, name
// length or data length; only a binary value of one record fills data.
LONG presetStore(const char* keyPath, PresetValue& value, int operation);

// Every value of the key in enumeration order, at most limit, including
// those that are no presets (they list as '?'). An absent key gives none.
std::vector<PresetValue> enumeratePresetValues(const char* keyPath, int limit = kMaxUserPresets);

// The list's user entries for those values: mark and name.
std::vector<UserEntry> userEntries(const std::vector<PresetValue>& values);

// RegCreateKeyExA on the key and RegSetValueExA of the 64 record bytes.
LONG writePreset(const char* keyPath, const char* name, const uint8_t* record);

// "PresetsExportDir" under the maker's key: the folder of the last export,
// with its trailing backslash. Reading accepts string values only and ends
// the text at the length the registry returns.
bool readExportFolder(std::string& folder);
LONG writeExportFolder(const std::string& folder);

}  // namespace lumivex

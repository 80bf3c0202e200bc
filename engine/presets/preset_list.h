#pragma once
// The preset list as the dialog shows it: the user presets of the registry
// in enumeration order, the factory presets in table order, then the entry
// that opens the save dialog. An entry is identified by its position, so a
// factory entry always means its factory record whatever the registry holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex {

constexpr int kMaxUserPresets = 1000;
// A preset's value name fits a 64-character buffer with its terminator.
constexpr size_t kMaxPresetNameLength = 63;
constexpr char kSaveEntryText[] = "SAVE USER PRESET";
constexpr char kLastUsedName[] = "Last Used";

constexpr char kMarkedPreset = '#';
constexpr char kUnmarkedPreset = '>';
constexpr char kInvalidPreset = '?';

// How a registry value looks to the list. data holds the first
// min(dataLength, 64) bytes.
struct PresetValue {
  std::string name;
  bool binary = false;  // REG_BINARY
  size_t dataLength = 0;
  uint8_t data[64] = {};
};

// Binary, exactly one record long and named within the name limit.
bool isPresetRecordValue(const PresetValue& value);
// '#' or '>' for a record value holding a valid record, by its mark bit;
// '?' for everything else.
char presetMark(const PresetValue& value);

struct UserEntry {
  std::string name;
  char mark = kInvalidPreset;
};

enum class PresetEntryKind { User, Factory, Save, None };

struct PresetEntry {
  PresetEntryKind kind = PresetEntryKind::None;
  int number = 0;  // user entry or factory table index
};

struct PresetList {
  std::vector<UserEntry> users;  // at most kMaxUserPresets

  // User and factory entries; the save entry is not counted.
  int countedEntries() const;
  PresetEntry entryAt(int index) const;
  std::string entryText(int index) const;
  // Every entry text in list order, the save entry last.
  std::vector<std::string> texts() const;
};

// What to store for a name typed in the save dialog: a trailing backquote
// asks for the mark bit, a leading list mark and trailing blanks go. An
// empty result means nothing is to be saved.
struct SaveName {
  std::string name;
  bool mark = false;
};
SaveName normaliseSaveName(std::string_view typed);

// The name the save dialog offers for a list entry's text.
std::string offeredSaveName(std::string_view entryText);

}  // namespace lumivex

#include "engine/presets/preset_list.h"

#include "engine/presets/factory_presets.h"
#include "engine/presets/preset_names.h"
#include "engine/settings/settings_record.h"

namespace lumivex {

namespace {

bool isListMark(char c) { return c == kMarkedPreset || c == kUnmarkedPreset || c == kInvalidPreset; }

void dropTrailingBlanks(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

}  // namespace

bool isPresetRecordValue(const PresetValue& value) {
  return value.binary && value.dataLength == size_t(kRecordLength) && value.name.size() <= kMaxPresetNameLength;
}

char presetMark(const PresetValue& value) {
  if (!isPresetRecordValue(value) || !isValidRecord(value.data)) return kInvalidPreset;
  return (value.data[kRecordLength - 1] & 1) ? kMarkedPreset : kUnmarkedPreset;
}

int PresetList::countedEntries() const { return int(users.size()) + kFactoryPresetCount; }

PresetEntry PresetList::entryAt(int index) const {
  const int userCount = int(users.size());
  if (index < 0) return {};
  if (index < userCount) return {PresetEntryKind::User, index};
  if (index < countedEntries()) return {PresetEntryKind::Factory, index - userCount};
  if (index == countedEntries()) return {PresetEntryKind::Save, 0};
  return {};
}

std::string PresetList::entryText(int index) const {
  const PresetEntry entry = entryAt(index);
  switch (entry.kind) {
    case PresetEntryKind::User: return users[entry.number].mark + users[entry.number].name;
    case PresetEntryKind::Factory: return presetDisplayName(kFactoryPresets[entry.number].resourceName);
    case PresetEntryKind::Save: return kSaveEntryText;
    case PresetEntryKind::None: break;
  }
  return {};
}

std::vector<std::string> PresetList::texts() const {
  std::vector<std::string> result;
  for (int i = 0; i <= countedEntries(); ++i) result.push_back(entryText(i));
  return result;
}

SaveName normaliseSaveName(std::string_view typed) {
  SaveName result;
  std::string name(typed);
  if (!name.empty() && name.back() == '`') {
    name.pop_back();
    result.mark = true;
  }
  if (!name.empty() && isListMark(name.front())) name.erase(0, 1);
  dropTrailingBlanks(name);
  result.name = name;
  return result;
}

std::string offeredSaveName(std::string_view entryText) {
  std::string name(entryText);
  if (!name.empty() && isListMark(name.front())) name.erase(0, 1);
  dropTrailingBlanks(name);
  return name;
}

}  // namespace lumivex

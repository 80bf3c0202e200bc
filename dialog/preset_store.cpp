#include "dialog/preset_store.h"

#include <cstring>

#include "engine/settings/settings_record.h"
#include "platform/registry_key.h"
#include "platform/registry_names.h"

namespace lumivex {

namespace {

constexpr char kExportFolderValue[] = "PresetsExportDir";
constexpr DWORD kExportFolderCapacity = 400;
// A registry value name has at most 16383 characters.
constexpr DWORD kValueNameCapacity = 16384;
char kEmptyClass[] = "";

// The record bytes of a value known by name, when it is a binary value of
// exactly one record; type and length are checked again on the read itself,
// as the value may have changed since it was enumerated.
LONG readValueData(HKEY key, PresetValue& value) {
  DWORD type = 0, length = 0;
  LONG result = RegQueryValueExA(key, value.name.c_str(), nullptr, &type, nullptr, &length);
  if (result != ERROR_SUCCESS) return result;
  value.binary = type == REG_BINARY;
  value.dataLength = length;
  std::memset(value.data, 0, sizeof value.data);
  if (!value.binary || length != DWORD(kRecordLength)) return ERROR_SUCCESS;
  uint8_t data[kRecordLength] = {};
  length = sizeof data;
  result = RegQueryValueExA(key, value.name.c_str(), nullptr, &type, data, &length);
  if (result == ERROR_MORE_DATA) {
    value.dataLength = kRecordLength + 1;
    return ERROR_SUCCESS;
  }
  if (result != ERROR_SUCCESS) return result;
  value.binary = type == REG_BINARY;
  value.dataLength = length;
  if (value.binary && length == DWORD(kRecordLength)) std::memcpy(value.data, data, kRecordLength);
  return ERROR_SUCCESS;
}

// The whole name at one enumeration index, however long.
LONG nameAt(HKEY key, DWORD index, std::string& name) {
  name.assign(kValueNameCapacity, '\0');
  DWORD nameLength = kValueNameCapacity;
  const LONG result = RegEnumValueA(key, index, &name[0], &nameLength, nullptr, nullptr, nullptr, nullptr);
  name.resize(result == ERROR_SUCCESS ? nameLength : 0);
  return result;
}

LONG readValueAt(HKEY key, DWORD index, PresetValue& value) {
  const LONG result = nameAt(key, index, value.name);
  return result == ERROR_SUCCESS ? readValueData(key, value) : result;
}

}  // namespace

LONG presetStore(const char* keyPath, PresetValue& value, int operation) {
  RegistryKey holder;
  LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, holder.receive());
  if (result != ERROR_SUCCESS) return result;
  if (operation == kDeletePreset) {
    holder.close();
    result = RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_ALL_ACCESS, holder.receive());
    if (result != ERROR_SUCCESS) return result;
    return RegDeleteValueA(holder.get(), value.name.c_str());
  }
  if (operation >= 1) return readValueAt(holder.get(), DWORD(operation - 1), value);
  return readValueData(holder.get(), value);
}

std::vector<PresetValue> enumeratePresetValues(const char* keyPath, int limit) {
  std::vector<PresetValue> values;
  RegistryKey holder;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, holder.receive()) != ERROR_SUCCESS) return values;
  // A value too long for a preset is listed all the same; one that vanished
  // between enumeration and read is skipped. Only the end of the key (or a
  // failing key) ends the walk.
  for (DWORD index = 0; int(values.size()) < limit; ++index) {
    PresetValue value;
    if (nameAt(holder.get(), index, value.name) != ERROR_SUCCESS) break;
    if (readValueData(holder.get(), value) == ERROR_SUCCESS) values.push_back(value);
  }
  return values;
}

std::vector<UserEntry> userEntries(const std::vector<PresetValue>& values) {
  std::vector<UserEntry> entries;
  entries.reserve(values.size());
  for (const PresetValue& v : values) entries.push_back({v.name, presetMark(v)});
  return entries;
}

LONG writePreset(const char* keyPath, const char* name, const uint8_t* record) {
  RegistryKey holder;
  DWORD disposition = 0;
  LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, kEmptyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, holder.receive(), &disposition);
  if (result != ERROR_SUCCESS) return result;
  return RegSetValueExA(holder.get(), name, 0, REG_BINARY, record, kRecordLength);
}

bool readExportFolder(std::string& folder) {
  folder.clear();
  RegistryKey holder;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kMakerKeyPath, 0, KEY_READ, holder.receive()) != ERROR_SUCCESS) return false;
  char text[kExportFolderCapacity + 1] = {};
  DWORD type = 0, length = kExportFolderCapacity;
  if (RegQueryValueExA(holder.get(), kExportFolderValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &length) !=
      ERROR_SUCCESS)
    return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // The stored text need not end with a zero: it ends where the data ends.
  text[length < kExportFolderCapacity ? length : kExportFolderCapacity] = '\0';
  if (type == REG_EXPAND_SZ) {
    char expanded[kExportFolderCapacity] = {};
    const DWORD needed = ExpandEnvironmentStringsA(text, expanded, sizeof expanded);
    if (needed == 0 || needed > sizeof expanded) return false;
    folder = expanded;
  } else {
    folder = text;
  }
  return !folder.empty();
}

LONG writeExportFolder(const std::string& folder) {
  RegistryKey holder;
  DWORD disposition = 0;
  LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, kMakerKeyPath, 0, kEmptyClass, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, holder.receive(), &disposition);
  if (result != ERROR_SUCCESS) return result;
  // Stored without its terminating zero, as the other values of this key.
  return RegSetValueExA(holder.get(), kExportFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.data()),
                        DWORD(folder.size()));
}

}  // namespace lumivex

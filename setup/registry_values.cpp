#include "setup/registry_values.h"

namespace lumivex::setup {

const char kInstalledFilesSubkey[] = "Installed Files";
const char kSetupCopyName[] = "Lumivex2Setup.exe";

namespace {

constexpr REGSAM k32BitView = KEY_WOW64_32KEY;
const char kKindFile[] = "file";
const char kKindFolder[] = "folder";

void writeValue(HKEY hive, REGSAM view, const char* keyPath, const char* name, const void* data, DWORD length,
                bool asText) {
  HKEY key = nullptr;
  char emptyClass[] = "";
  if (RegCreateKeyExA(hive, keyPath, 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | view, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key, name, 0, asText ? REG_SZ : REG_BINARY, static_cast<const BYTE*>(data), length);
  RegCloseKey(key);
}

void writeText(HKEY key, const char* name, const std::string& text) {
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
}

}  // namespace

void WriteUserValue(const char* key, const char* name, const void* data, DWORD length, bool asText) {
  writeValue(HKEY_CURRENT_USER, 0, key, name, data, length, asText);
}

void WriteMachineValue(const char* key, const char* name, const void* data, DWORD length, bool asText) {
  writeValue(HKEY_LOCAL_MACHINE, k32BitView, key, name, data, length, asText);
}

bool WriteUninstallEntry(const InstalledItems& items, const std::string& uninstallProgram) {
  HKEY entry = nullptr;
  char emptyClass[] = "";
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallEntryKey, 0, emptyClass, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS | k32BitView, nullptr, &entry, nullptr) != ERROR_SUCCESS)
    return false;
  HKEY record = nullptr;
  bool ok = RegCreateKeyExA(entry, kInstalledFilesSubkey, 0, emptyClass, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS | k32BitView, nullptr, &record, nullptr) == ERROR_SUCCESS;
  if (ok) {
    for (const std::string& folder : items.folders) writeText(record, folder.c_str(), kKindFolder);
    for (const std::string& file : items.files) writeText(record, file.c_str(), kKindFile);
    RegCloseKey(record);
  }
  const std::string quoted = "\"" + uninstallProgram + "\"";
  writeText(entry, "DisplayName", kUninstallEntryName);
  writeText(entry, "UninstallString", quoted + " /UNINSTALL");
  writeText(entry, "QuietUninstallString", quoted + " /UNINSTALL /S");
  writeText(entry, "DisplayIcon", uninstallProgram);
  writeText(entry, "DisplayVersion", "2.51");
  writeText(entry, "Publisher", kUninstallEntryName);
  const DWORD one = 1;
  RegSetValueExA(entry, "NoModify", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegSetValueExA(entry, "NoRepair", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(entry);
  return ok;
}

bool readInstalledItems(InstalledItems& items) {
  HKEY record = nullptr;
  const std::string path = std::string(kUninstallEntryKey) + "\\" + kInstalledFilesSubkey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | k32BitView, &record) != ERROR_SUCCESS)
    return false;
  for (DWORD index = 0;; ++index) {
    char name[MAX_PATH + 1];
    char kind[16];
    DWORD nameLength = sizeof name;
    DWORD kindLength = sizeof kind - 1;
    DWORD type = 0;
    const LONG result =
        RegEnumValueA(record, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(kind), &kindLength);
    if (result == ERROR_MORE_DATA) continue;  // not a record of ours
    if (result != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    kind[kindLength] = '\0';
    const std::string path(name, nameLength);
    if (lstrcmpA(kind, kKindFile) == 0) items.files.push_back(path);
    if (lstrcmpA(kind, kKindFolder) == 0) items.folders.push_back(path);
  }
  RegCloseKey(record);
  return true;
}

bool deleteUninstallEntry() {
  HKEY parent = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallParentKey, 0, KEY_ALL_ACCESS | k32BitView, &parent) != ERROR_SUCCESS)
    return false;
  const std::string record = std::string(kUninstallEntryName) + "\\" + kInstalledFilesSubkey;
  RegDeleteKeyA(parent, record.c_str());
  const bool ok = RegDeleteKeyA(parent, kUninstallEntryName) == ERROR_SUCCESS;
  RegCloseKey(parent);
  return ok;
}

}  // namespace lumivex::setup

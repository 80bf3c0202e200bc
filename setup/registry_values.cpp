#include "setup/registry_values.h"

#include "platform/product_version.h"
#include "platform/registry_key.h"

namespace lumivex::setup {

const char kInstalledFilesSubkey[] = "Installed Files";
const char kSetupCopyName[] = "Lumivex2Setup.exe";

namespace {

constexpr REGSAM k32BitView = KEY_WOW64_32KEY;
const char kKindFile[] = "file";
const char kKindFolder[] = "folder";

void writeValue(HKEY hive, REGSAM view, const char* keyPath, const char* name, const void* data, DWORD length,
                bool asText) {
  RegistryKey key;
  char emptyClass[] = "";
  if (RegCreateKeyExA(hive, keyPath, 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | view, nullptr, key.receive(),
                      nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key.get(), name, 0, asText ? REG_SZ : REG_BINARY, static_cast<const BYTE*>(data), length);
}

bool writeText(HKEY key, const char* name, const std::string& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool writeNumber(HKEY key, const char* name, DWORD number) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number) ==
         ERROR_SUCCESS;
}

}  // namespace

void WriteUserValue(const char* key, const char* name, const void* data, DWORD length, bool asText) {
  writeValue(HKEY_CURRENT_USER, 0, key, name, data, length, asText);
}

void WriteMachineValue(const char* key, const char* name, const void* data, DWORD length, bool asText) {
  writeValue(HKEY_LOCAL_MACHINE, k32BitView, key, name, data, length, asText);
}

bool WriteUninstallEntry(const InstalledItems& items, const EntryDetails& details) {
  RegistryKey entry;
  char emptyClass[] = "";
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallEntryKey, 0, emptyClass, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS | k32BitView, nullptr, entry.receive(), nullptr) != ERROR_SUCCESS)
    return false;
  RegistryKey record;
  bool ok = RegCreateKeyExA(entry.get(), kInstalledFilesSubkey, 0, emptyClass, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS | k32BitView, nullptr, record.receive(), nullptr) == ERROR_SUCCESS;
  if (ok) {
    for (const std::string& folder : items.folders) ok = writeText(record.get(), folder.c_str(), kKindFolder) && ok;
    for (const std::string& file : items.files) ok = writeText(record.get(), file.c_str(), kKindFile) && ok;
  }
  const std::string quoted = "\"" + details.uninstallProgram + "\"";
  const HKEY key = entry.get();
  ok = writeText(key, "DisplayName", kUninstallEntryName) && ok;
  ok = writeText(key, "UninstallString", quoted + " /UNINSTALL") && ok;
  ok = writeText(key, "QuietUninstallString", quoted + " /UNINSTALL /S") && ok;
  ok = writeText(key, "DisplayIcon", details.uninstallProgram + ",0") && ok;
  ok = writeText(key, "DisplayVersion", LUMIVEX_VERSION_TEXT) && ok;
  ok = writeText(key, "Publisher", kUninstallEntryName) && ok;
  ok = writeText(key, "InstallLocation", details.installLocation) && ok;
  ok = writeNumber(key, "EstimatedSize", static_cast<DWORD>((details.bytes + 1023) / 1024)) && ok;  // in KB
  ok = writeNumber(key, "NoModify", 1) && ok;
  ok = writeNumber(key, "NoRepair", 1) && ok;
  return ok;
}

void forgetInstalledItem(const std::string& path) {
  RegistryKey record;
  const std::string key = std::string(kUninstallEntryKey) + "\\" + kInstalledFilesSubkey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE | k32BitView, record.receive()) != ERROR_SUCCESS)
    return;
  RegDeleteValueA(record.get(), path.c_str());
}

bool readInstalledItems(InstalledItems& items) {
  RegistryKey record;
  const std::string path = std::string(kUninstallEntryKey) + "\\" + kInstalledFilesSubkey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | k32BitView, record.receive()) != ERROR_SUCCESS)
    return false;
  for (DWORD index = 0;; ++index) {
    char name[MAX_PATH + 1];
    char kind[16];
    DWORD nameLength = sizeof name;
    DWORD kindLength = sizeof kind - 1;
    DWORD type = 0;
    const LONG result =
        RegEnumValueA(record.get(), index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(kind), &kindLength);
    if (result == ERROR_MORE_DATA) continue;  // not a record of ours
    if (result != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    kind[kindLength] = '\0';
    const std::string path(name, nameLength);
    if (lstrcmpA(kind, kKindFile) == 0) items.files.push_back(path);
    if (lstrcmpA(kind, kKindFolder) == 0) items.folders.push_back(path);
  }
  return true;
}

bool deleteUninstallEntry() {
  RegistryKey parent;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallParentKey, 0, KEY_ALL_ACCESS | k32BitView, parent.receive()) != ERROR_SUCCESS)
    return false;
  const std::string record = std::string(kUninstallEntryName) + "\\" + kInstalledFilesSubkey;
  RegDeleteKeyA(parent.get(), record.c_str());
  const bool ok = RegDeleteKeyA(parent.get(), kUninstallEntryName) == ERROR_SUCCESS;
  return ok;
}

}  // namespace lumivex::setup

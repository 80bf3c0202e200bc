#pragma once
// Registry writes of the setup: preset records for the user, and the
// uninstall entry with its record of what was installed.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/registry_names.h"  // the uninstall entry's key and name

namespace lumivex::setup {

// The uninstall entry, in the registry view that lists 32-bit programs.
extern const char kInstalledFilesSubkey[];  // "Installed Files": value name = path, data = its kind
extern const char kSetupCopyName[];         // "Lumivex2Setup.exe"

// Create or open the key with full access and set one value: REG_SZ of the
// text without its terminator when asText, else REG_BINARY. Results unchecked.
void WriteUserValue(const char* key, const char* name, const void* data, DWORD length, bool asText);
void WriteMachineValue(const char* key, const char* name, const void* data, DWORD length, bool asText);

// What one installation placed on the disk.
struct InstalledItems {
  std::vector<std::string> files;
  std::vector<std::string> folders;  // made by the setup; removed when empty
};

// What the system's list of programs shows beside the name.
struct EntryDetails {
  std::string uninstallProgram;  // the setup's own copy
  std::string installLocation;   // the folder of the latest installation
  unsigned long long bytes = 0;  // installed size
};

// Writes the entry and adds the items to its record (earlier installations
// into other folders stay recorded). The entry keeps a subkey, so the
// deletion that every toolkit canvas attempts at its creation leaves it in
// place. False when any part could not be written.
bool WriteUninstallEntry(const InstalledItems& items, const EntryDetails& details);
// Takes one path out of the record.
void forgetInstalledItem(const std::string& path);

// The recorded items; false when there is no entry.
bool readInstalledItems(InstalledItems& items);
// Deletes the record and the entry.
bool deleteUninstallEntry();

}  // namespace lumivex::setup

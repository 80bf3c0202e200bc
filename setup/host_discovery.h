#pragma once
// Finds the plug-in folders of installed image editors in the registry: the
// maker's own keys, the hosts' keys in both hives (the 64-bit view too on
// 64-bit Windows) and two program registrations.
#include <windows.h>

#include <string>

#include "platform/registry_key.h"
#include "setup/core/host_folders.h"

namespace lumivex::setup {

class InstallTrace;

// True when this 32-bit program runs on 64-bit Windows.
bool IsWindows64();

// A folder that exists and can be entered. Never changes the current folder.
bool folderExists(const std::string& folder);

class HostDiscovery {
 public:
  explicit HostDiscovery(InstallTrace* trace) : trace_(trace) {}

  // Runs the whole search once; the result is in hostFolderList().
  void DiscoverHostFolders();
  const HostFolderList& hostFolderList() const { return list_; }

  void ScanHostKeys(const char* topKey, const char* vendorKey, const char* productWord);
  void AddHostFolder(const std::string& folder, const std::string& origin);

 private:
  void scanHive(HKEY hive, const std::string& startPath, const char* productWord);
  void scanValues(HKEY hive, HKEY key, const std::string& keyPath, const char* productWord);
  void openKey(HKEY hive, const std::string& path, RegistryKey& key) const;  // closed when it fails
  void traceFolder(const std::string& origin, const std::string& passed);

  HostFolderList list_;
  InstallTrace* trace_;
  bool view64_ = false;  // only around the 64-bit host scan
  bool traceHeaderWritten_ = false;
};

// The program folder in the default value of hive\key\subkey, or nothing.
std::optional<std::string> ReadAppFolder(HKEY hive, const char* key, const char* subkey);

}  // namespace lumivex::setup

#include "setup/installation.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "platform/registry_key.h"
#include "setup/core/setup_options.h"
#include "setup/host_discovery.h"
#include "setup/install_trace.h"
#include "setup/registry_values.h"

namespace lumivex::setup {

namespace {

const char kProductTitle[] = "Lumivex 2 Setup";

std::string ownPath() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, length < MAX_PATH ? length : 0);
}

bool samePath(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// The setup keeps a copy of itself under the 32-bit programs folder, which
// the uninstall entry starts. Returns the program the entry names.
std::string placeSetupCopy(InstalledItems& items, InstallTrace* trace) {
  const std::string self = ownPath();
  char programs[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programs))) return self;
  const std::string folder = std::string(programs) + "\\Vanterra";
  const std::string copy = folder + "\\" + kSetupCopyName;
  if (samePath(self, copy)) return self;
  if (!folderExists(folder)) {
    if (!CreateDirectoryA(folder.c_str(), nullptr)) return self;
    items.folders.push_back(folder);
  }
  if (!CopyFileA(self.c_str(), copy.c_str(), FALSE)) {
    if (trace) trace->note("could not copy the setup to " + copy + ": " + systemErrorText(GetLastError()));
    return self;
  }
  items.files.push_back(copy);
  return copy;
}

void forgetInstalledItem(const std::string& path) {
  RegistryKey record;
  const std::string key = std::string(kUninstallEntryKey) + "\\" + kInstalledFilesSubkey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_32KEY, record.receive()) != ERROR_SUCCESS)
    return;
  RegDeleteValueA(record.get(), path.c_str());
}

void report(bool silent, const std::string& text, UINT icon) {
  if (!silent) MessageBoxA(nullptr, text.c_str(), kProductTitle, MB_OK | icon);
}

}  // namespace

std::string installFailureText(const InstallOutcome& outcome) {
  if (outcome.kind == InstallOutcome::InUse)
    return "The file " + outcome.file +
           " is in use by a running program.\n\nPlease close your image editor, then click Retry.";
  return "Setup could not write " + outcome.file + ":\n" + outcome.reason +
         "\n\nThe files that were already in the folder are unchanged.";
}

InstallOutcome installAndRecord(const std::string& folder, const std::vector<ProductChoice>& products,
                                InstallTrace* trace) {
  InstallOutcome outcome = InstallModules(folder, products, trace);
  if (outcome.kind != InstallOutcome::Installed) return outcome;
  InstalledItems items;
  items.files = outcome.written;
  if (outcome.createdFolder) items.folders.push_back(folder.substr(0, folder.size() - 1));
  const std::string program = placeSetupCopy(items, trace);
  WriteUninstallEntry(items, program);
  return outcome;
}

int runUninstall(bool silent, InstallTrace* trace) {
  InstalledItems items;
  if (!readInstalledItems(items)) {
    if (trace) trace->note("nothing to uninstall");
    report(silent, "Lumivex 2 is not installed on this computer.", MB_ICONINFORMATION);
    return kExitNoFolder;
  }
  if (!silent && MessageBoxA(nullptr, "Remove Lumivex 2 from this computer?\n\nYour settings and presets are kept.",
                             kProductTitle, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return kExitCancelled;

  const std::string self = ownPath();
  std::string failures;
  for (const std::string& file : items.files) {
    if (samePath(file, self)) {
      // A running program cannot delete itself; it goes at the next restart.
      MoveFileExA(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
      forgetInstalledItem(file);
      continue;
    }
    const DWORD error = DeleteFileA(file.c_str()) ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      if (trace) trace->note("removed " + file);
      forgetInstalledItem(file);
    } else {
      if (trace) trace->note("could not remove " + file + ": " + systemErrorText(error));
      failures += "\n" + file + ": " + systemErrorText(error);
    }
  }
  if (!failures.empty()) {
    report(silent, "Setup could not remove these files:" + failures +
                       "\n\nPlease close your image editor and run the uninstall again.",
           MB_ICONERROR);
    return kExitWriteFailed;
  }
  // Deepest first; a folder that holds anything else stays.
  std::sort(items.folders.begin(), items.folders.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& folder : items.folders) {
    if (RemoveDirectoryA(folder.c_str())) {
      if (trace) trace->note("removed " + folder + "\\");
    } else if (folderExists(folder)) {
      MoveFileExA(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
  }
  deleteUninstallEntry();
  if (trace) trace->note("uninstalled");
  report(silent, "Lumivex 2 has been removed from this computer.", MB_ICONINFORMATION);
  return kExitInstalled;
}

}  // namespace lumivex::setup

#include "setup/installation.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "setup/core/setup_options.h"
#include "setup/host_discovery.h"
#include "setup/install_trace.h"
#include "setup/pending_deletions.h"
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

// Where the setup keeps the copy of itself that the uninstall entry starts:
// the maker's folder under the 32-bit programs folder.
std::string setupCopyFolder() {
  char programs[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programs))) return {};
  return std::string(programs) + "\\Vanterra";
}

// Places the copy and returns the program the entry names. A deletion that
// an earlier uninstall left pending for the copy or its folder is taken
// back first, so the next restart cannot remove the new copy.
std::string placeSetupCopy(InstalledItems& items, InstallTrace* trace) {
  const std::string self = ownPath();
  const std::string folder = setupCopyFolder();
  if (folder.empty()) return self;
  if (const int taken = cancelPendingDeletions(folder); taken && trace)
    trace->note("cancelled " + std::to_string(taken) + " deletion(s) pending at restart under " + folder);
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

bool contains(const std::vector<std::string>& paths, const std::string& path) {
  return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return samePath(p, path); });
}

unsigned long long recordedBytes() {
  InstalledItems items;
  readInstalledItems(items);
  unsigned long long bytes = 0;
  for (const std::string& file : items.files) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data))
      bytes += static_cast<unsigned long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  }
  return bytes;
}

void report(bool silent, const std::string& text, UINT icon) {
  if (!silent) MessageBoxA(nullptr, text.c_str(), kProductTitle, MB_OK | icon);
}

bool removalConfirmed(bool silent) {
  return silent || MessageBoxA(nullptr, "Remove Lumivex 2 from this computer?\n\nYour settings and presets are kept.",
                               kProductTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The record as it was before a failed install: what it added is taken out,
// and an entry that did not exist goes with the copy it placed.
void restoreRecord(const InstalledItems& before, bool hadEntry, const InstalledItems& added) {
  if (!hadEntry) {
    deleteUninstallEntry();
    for (const std::string& file : added.files)
      if (samePath(file, setupCopyFolder() + "\\" + kSetupCopyName)) DeleteFileA(file.c_str());
    for (const std::string& folder : added.folders) RemoveDirectoryA(folder.c_str());
    return;
  }
  for (const std::string& file : added.files)
    if (!contains(before.files, file)) forgetInstalledItem(file);
  for (const std::string& folder : added.folders)
    if (!contains(before.folders, folder)) forgetInstalledItem(folder);
}

// Started from the installed copy: a temporary copy does the work, since a
// running program cannot delete its own file.
int handToTemporaryCopy(bool silent, const std::string& logFile, InstallTrace* trace) {
  char folder[MAX_PATH] = {};
  char copy[MAX_PATH] = {};
  if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "lvu", 0, copy) ||
      !CopyFileA(ownPath().c_str(), copy, FALSE)) {
    if (trace) trace->note("could not copy the setup for the uninstall: " + systemErrorText(GetLastError()));
    report(silent, "Setup could not prepare the uninstall:\n" + systemErrorText(GetLastError()), MB_ICONERROR);
    return kExitWriteFailed;
  }
  std::string line = "\"" + std::string(copy) + "\" /UNINSTALL /AFTER=" + std::to_string(GetCurrentProcessId());
  if (silent) line += " /S";
  if (!logFile.empty()) line += " \"/LOG=" + logFile + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(copy, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    DeleteFileA(copy);
    report(silent, "Setup could not start the uninstall:\n" + systemErrorText(GetLastError()), MB_ICONERROR);
    return kExitWriteFailed;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return kExitInstalled;
}

// The temporary copy goes at the next restart; its name is its own, so no
// later install is touched by that.
void scheduleOwnRemoval() { MoveFileExA(ownPath().c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT); }

}  // namespace

std::string installFailureText(const InstallOutcome& outcome) {
  if (outcome.kind == InstallOutcome::InUse)
    return "The file " + outcome.file +
           " is in use by a running program.\n\nPlease close your image editor, then click Retry.";
  return "Setup could not write " + outcome.file + ":\n" + outcome.reason +
         "\n\nThe files that were already in the folder are unchanged.";
}

InstallOutcome installAndRecord(const std::string& folder, const std::vector<ProductChoice>& products,
                                bool replaceNewer, InstallTrace* trace) {
  InstalledItems before;
  const bool hadEntry = readInstalledItems(before);
  InstalledItems added;
  EntryDetails details;
  details.installLocation = folder;
  bool recorded = false;

  InstallRequest request;
  request.folder = folder;
  request.products = products;
  request.replaceNewer = replaceNewer;
  request.beforeReplacing = [&](const InstallOutcome& ready) {
    added.files = ready.targets;
    if (ready.createdFolder) added.folders.push_back(folder.substr(0, folder.size() - 1));
    details.uninstallProgram = placeSetupCopy(added, trace);
    details.bytes = ready.bytes;
    recorded = true;
    return WriteUninstallEntry(added, details);
  };
  InstallOutcome outcome = InstallModules(request, trace);
  if (outcome.kind != InstallOutcome::Installed) {
    if (recorded) restoreRecord(before, hadEntry, added);
    return outcome;
  }
  details.bytes = recordedBytes();
  if (!WriteUninstallEntry(added, details) && trace) trace->note("could not rewrite the uninstall entry");
  return outcome;
}

int runUninstall(bool silent, unsigned long afterProcess, const std::string& logFile, InstallTrace* trace) {
  InstalledItems items;
  if (!readInstalledItems(items)) {
    if (trace) trace->note("nothing to uninstall");
    report(silent, "Lumivex 2 is not installed on this computer.", MB_ICONINFORMATION);
    return kExitNoFolder;
  }
  const std::string self = ownPath();
  // The temporary copy was started after the question was answered.
  if (afterProcess == 0 && !removalConfirmed(silent)) return kExitCancelled;
  if (afterProcess == 0 && contains(items.files, self)) return handToTemporaryCopy(silent, logFile, trace);
  if (afterProcess != 0) scheduleOwnRemoval();

  std::string failures;
  for (const std::string& file : items.files) {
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
  // The setup's own folder goes too once empty, whoever made it.
  items.folders.push_back(setupCopyFolder());
  for (const std::string& folder : items.folders)
    if (!folder.empty() && RemoveDirectoryA(folder.c_str()) && trace) trace->note("removed " + folder + "\\");
  deleteUninstallEntry();
  if (trace) trace->note("uninstalled");
  report(silent, "Lumivex 2 has been removed from this computer.", MB_ICONINFORMATION);
  return kExitInstalled;
}

}  // namespace lumivex::setup

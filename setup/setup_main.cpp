// Lumivex2Setup.exe: the dialog, or one of the silent modes of the command
// line (see setup/core/setup_options.h). One instance at a time.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "setup/core/canonical_folder.h"
#include "setup/core/module_builds.h"
#include "setup/core/setup_options.h"
#include "setup/host_discovery.h"
#include "setup/install_trace.h"
#include "setup/installation.h"
#include "setup/module_install.h"
#include "setup/setup_dialog.h"

namespace lumivex::setup {
namespace {

// Distinctive, so no other program's mutex is taken for ours; global, since
// the uninstall entry is the machine's, whichever session runs a setup.
const char kSingleInstanceMutex[] = "Global\\Vanterra.Lumivex2.Setup.SingleInstance";
const char kUsage[] =
    "Lumivex2Setup.exe [/S [/D=FOLDER] [/FORCE]] [/LIST=FILE] [/UNINSTALL [/S]] [/LOG=FILE]\n\n"
    "/S  install without the dialog into FOLDER or the first plug-in folder found\n"
    "/FORCE  with /S: replace a newer module too\n"
    "/LIST=FILE  write the plug-in folders found and the builds for each; change nothing\n"
    "/UNINSTALL  remove the installed files and the uninstall entry\n"
    "/LOG=FILE  write what setup does into FILE";

// On the error stream when there is one, and in a message box unless quiet.
void tellFailure(bool quiet, const std::string& text) {
  HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  if (errors && errors != INVALID_HANDLE_VALUE) {
    const std::string line = "Lumivex2Setup: " + text + "\r\n";
    DWORD written = 0;
    WriteFile(errors, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  if (!quiet) MessageBoxA(nullptr, text.c_str(), kSetupWindowTitle, MB_OK | MB_ICONERROR);
}

void waitForProcess(unsigned long id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!process) return;
  WaitForSingleObject(process, 60000);
  CloseHandle(process);
}

std::string offeredFolder(const std::string& hostFolder) { return hostFolder + "Vanterra\\"; }

int writeFolderList(const SetupOptions& options, InstallTrace& trace, bool quiet) {
  HostDiscovery discovery(&trace);
  discovery.DiscoverHostFolders();
  std::string text;
  for (const std::string& folder : discovery.hostFolderList().entries()) {
    const std::string offered = offeredFolder(folder);
    text += offered + "\t" + buildsText(ChooseModuleBuilds(offered, IsWindows64())) + "\r\n";
  }
  HANDLE file = CreateFileA(options.listFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) error = GetLastError();
    else if (written != text.size()) error = ERROR_HANDLE_DISK_FULL;
    CloseHandle(file);
  }
  if (error != ERROR_SUCCESS) {
    trace.note("cannot write " + options.listFile + ": " + systemErrorText(error));
    tellFailure(quiet, "cannot write " + options.listFile + ": " + systemErrorText(error));
    return kExitWriteFailed;
  }
  return discovery.hostFolderList().empty() ? kExitNoFolder : kExitInstalled;
}

int installSilently(const SetupOptions& options, const std::string& givenFolder, InstallTrace& trace) {
  std::string folder = givenFolder;
  if (folder.empty()) {
    HostDiscovery discovery(&trace);
    discovery.DiscoverHostFolders();
    if (discovery.hostFolderList().empty()) {
      trace.note("no plug-in folder found");
      return kExitNoFolder;
    }
    folder = offeredFolder(discovery.hostFolderList()[0]);
  }
  trace.note("installing into " + folder);
  const InstallOutcome outcome = installAndRecord(folder, {{2, "Lumivex 2"}}, options.force, &trace);
  switch (outcome.kind) {
    case InstallOutcome::Installed: return kExitInstalled;
    case InstallOutcome::NoFolder:
      trace.note("no usable folder: " + folder);
      return kExitNoFolder;
    case InstallOutcome::NewerInstalled: return kExitNewerKept;
    default: return kExitWriteFailed;
  }
}

int run(HINSTANCE instance, const std::vector<std::string>& args) {
  const SetupOptions options = parseSetupOptions(args);
  bool quiet = options.silent || options.mode == SetupMode::List;
  for (const std::string& arg : args) quiet = quiet || lstrcmpiA(arg.c_str(), "/S") == 0;
  if (!options.valid()) {
    tellFailure(true, options.error);
    if (!quiet) MessageBoxA(nullptr, (options.error + "\n\n" + kUsage).c_str(), kSetupWindowTitle, MB_OK | MB_ICONERROR);
    return kExitBadArguments;
  }
  // The uninstall's temporary copy starts while the installed copy still
  // holds the instance and the log.
  if (options.afterProcess) waitForProcess(options.afterProcess);

  HANDLE mutex = CreateMutexA(nullptr, TRUE, kSingleInstanceMutex);
  if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    if (!quiet) MessageBoxA(nullptr, "Lumivex 2 setup is already running.", kSetupWindowTitle, MB_OK | MB_ICONINFORMATION);
    return kExitAlreadyRunning;
  }

  InstallTrace trace(options.logFile, options.afterProcess != 0);
  int code = kExitCancelled;
  const CanonicalFolder folder = options.folder.empty() ? CanonicalFolder{} : canonicalFolder(options.folder);
  if (trace.failed()) {
    tellFailure(quiet, "cannot write the log " + options.logFile + ": " + systemErrorText(GetLastError()));
    code = kExitWriteFailed;
  } else if (!folder.ok()) {
    trace.note("/D=" + options.folder + " refused: " + folder.refusal);
    tellFailure(quiet, "/D=" + options.folder + " refused: " + folder.refusal);
    code = kExitBadArguments;
  } else {
    switch (options.mode) {
      case SetupMode::Dialog: code = runSetupDialog(instance, &trace); break;
      case SetupMode::List: code = writeFolderList(options, trace, quiet); break;
      case SetupMode::SilentInstall: code = installSilently(options, folder.folder, trace); break;
      case SetupMode::Uninstall:
        code = runUninstall(options.silent, options.afterProcess, options.logFile, &trace);
        break;
    }
  }
  trace.note("exit " + std::to_string(code));
  if (mutex) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  return code;
}

}  // namespace
}  // namespace lumivex::setup

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  std::vector<std::string> args;
  for (int i = 1; i < __argc; ++i) args.emplace_back(__argv[i]);
  return lumivex::setup::run(instance, args);
}

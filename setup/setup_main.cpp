// Lumivex2Setup.exe: the dialog, or one of the silent modes of the command
// line (see setup/core/setup_options.h). One instance at a time.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "setup/core/module_builds.h"
#include "setup/core/setup_options.h"
#include "setup/host_discovery.h"
#include "setup/install_trace.h"
#include "setup/installation.h"
#include "setup/setup_dialog.h"

namespace lumivex::setup {
namespace {

// Distinctive, so no other program's mutex is taken for ours.
const char kSingleInstanceMutex[] = "Vanterra.Lumivex2.Setup.SingleInstance";
const char kUsage[] =
    "Lumivex2Setup.exe [/S [/D=FOLDER]] [/LIST=FILE] [/UNINSTALL [/S]] [/LOG=FILE]\n\n"
    "/S  install without the dialog into FOLDER or the first plug-in folder found\n"
    "/LIST=FILE  write the plug-in folders found and the builds for each; change nothing\n"
    "/UNINSTALL  remove the installed files and the uninstall entry\n"
    "/LOG=FILE  write what setup does into FILE";

std::string offeredFolder(const std::string& hostFolder) { return hostFolder + "Vanterra\\"; }

int writeFolderList(const SetupOptions& options, InstallTrace& trace) {
  HostDiscovery discovery(&trace);
  discovery.DiscoverHostFolders();
  std::string text;
  for (const std::string& folder : discovery.hostFolderList().entries()) {
    const std::string offered = offeredFolder(folder);
    text += offered + "\t" + buildsText(ChooseModuleBuilds(offered, IsWindows64())) + "\r\n";
  }
  HANDLE file = CreateFileA(options.listFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    trace.note("cannot write " + options.listFile);
    return kExitBadArguments;
  }
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  CloseHandle(file);
  if (!ok) return kExitWriteFailed;
  return discovery.hostFolderList().empty() ? kExitNoFolder : kExitInstalled;
}

int installSilently(const SetupOptions& options, InstallTrace& trace) {
  std::string folder = options.folder;
  if (folder.empty()) {
    HostDiscovery discovery(&trace);
    discovery.DiscoverHostFolders();
    if (discovery.hostFolderList().empty()) {
      trace.note("no plug-in folder found");
      return kExitNoFolder;
    }
    folder = offeredFolder(discovery.hostFolderList()[0]);
  } else if (folder.back() != '\\') {
    folder += '\\';
  }
  trace.note("installing into " + folder);
  const InstallOutcome outcome = installAndRecord(folder, {{2, "Lumivex 2"}}, &trace);
  switch (outcome.kind) {
    case InstallOutcome::Installed: return kExitInstalled;
    case InstallOutcome::NoFolder:
      trace.note("no usable folder: " + folder);
      return kExitNoFolder;
    default: return kExitWriteFailed;
  }
}

int run(HINSTANCE instance, const std::vector<std::string>& args) {
  const SetupOptions options = parseSetupOptions(args);
  bool quiet = options.silent || options.mode == SetupMode::List;
  for (const std::string& arg : args) quiet = quiet || lstrcmpiA(arg.c_str(), "/S") == 0;
  if (!options.valid()) {
    if (!quiet) MessageBoxA(nullptr, (options.error + "\n\n" + kUsage).c_str(), kSetupWindowTitle, MB_OK | MB_ICONERROR);
    return kExitBadArguments;
  }
  if (!options.folder.empty() && !isAbsoluteFolderPath(options.folder + "\\")) return kExitBadArguments;

  HANDLE mutex = CreateMutexA(nullptr, TRUE, kSingleInstanceMutex);
  if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    if (!quiet) MessageBoxA(nullptr, "Lumivex 2 setup is already running.", kSetupWindowTitle, MB_OK | MB_ICONINFORMATION);
    return kExitAlreadyRunning;
  }

  InstallTrace trace(options.logFile);
  if (trace.failed()) {
    if (mutex) CloseHandle(mutex);
    return kExitBadArguments;
  }
  int code = kExitCancelled;
  switch (options.mode) {
    case SetupMode::Dialog: code = runSetupDialog(instance, &trace); break;
    case SetupMode::List: code = writeFolderList(options, trace); break;
    case SetupMode::SilentInstall: code = installSilently(options, trace); break;
    case SetupMode::Uninstall: code = runUninstall(options.silent, &trace); break;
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

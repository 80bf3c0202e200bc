#pragma once
// The setup program's command line:
//   (nothing)            the dialog
//   /S [/D=FOLDER]       silent install into FOLDER or the first folder found
//   /FORCE               with /S: replace a newer module too
//   /LIST=FILE           write the folders found and their builds, change nothing
//   /UNINSTALL [/S]      remove what was installed
//   /LOG=FILE            with any of them: trace and outcome into FILE
//   /AFTER=ID            with /UNINSTALL: the temporary copy that the installed
//                        copy starts; waits for process ID to end first
// Switch names ignore case; a value runs to the end of its argument.
#include <string>
#include <vector>

namespace lumivex::setup {

enum class SetupMode { Dialog, SilentInstall, List, Uninstall };

struct SetupOptions {
  SetupMode mode = SetupMode::Dialog;
  bool silent = false;
  bool force = false;   // /FORCE
  std::string folder;   // /D=
  std::string logFile;  // /LOG=
  std::string listFile; // /LIST=
  unsigned long afterProcess = 0;  // /AFTER=
  std::string error;    // set when the arguments are bad
  bool valid() const { return error.empty(); }
};

// args without the program name.
SetupOptions parseSetupOptions(const std::vector<std::string>& args);

// Exit codes of the setup program.
enum SetupExit : int {
  kExitInstalled = 0,
  kExitCancelled = 1,
  kExitNoFolder = 2,
  kExitWriteFailed = 3,
  kExitAlreadyRunning = 4,
  kExitBadArguments = 5,
  kExitNoDialog = 6,     // the dialog could not be shown
  kExitNewerKept = 7,    // a newer module is in the folder and was left as it is
};

}  // namespace lumivex::setup

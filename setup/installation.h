#pragma once
// An installation with its record, and its removal: the steps that the
// dialog and the silent modes share.
#include <string>
#include <vector>

#include "setup/module_install.h"

namespace lumivex::setup {

class InstallTrace;

// Installs into folder, all or nothing. The uninstall entry records the
// targets before the first one is replaced and is written again once all are
// in place, so whatever is on the disk is recorded; a failed install takes
// back what it added to the record.
InstallOutcome installAndRecord(const std::string& folder, const std::vector<ProductChoice>& products,
                                bool replaceNewer, InstallTrace* trace);

// Removes exactly the recorded files, the recorded folders when empty, the
// setup's copy and the entry. Returns the exit code. With silent false it
// asks first and reports with message boxes. Started from the installed copy
// of the setup, it hands the work to a temporary copy of itself, which waits
// for this process to end (afterProcess) and does not ask again.
int runUninstall(bool silent, unsigned long afterProcess, const std::string& logFile, InstallTrace* trace);

// The message for an installation that did not complete.
std::string installFailureText(const InstallOutcome& outcome);

}  // namespace lumivex::setup

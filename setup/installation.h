#pragma once
// An installation with its record, and its removal: the steps that the
// dialog and the silent modes share.
#include <string>
#include <vector>

#include "setup/module_install.h"

namespace lumivex::setup {

class InstallTrace;

// Installs into folder; only when every file was written does it place the
// setup's own copy for uninstalling and write the uninstall entry.
InstallOutcome installAndRecord(const std::string& folder, const std::vector<ProductChoice>& products,
                                InstallTrace* trace);

// Removes exactly the recorded files, the recorded folders when empty, the
// setup's copy and the entry. Returns the exit code. With silent false it
// asks first and reports with message boxes.
int runUninstall(bool silent, InstallTrace* trace);

// The message for an installation that did not complete.
std::string installFailureText(const InstallOutcome& outcome);

}  // namespace lumivex::setup

#pragma once
// The setup's only window: a skinned dialog that offers the host folders
// found, lets the user browse for another, shows the builds that will go
// there, installs them and shows the completion picture.
#include <windows.h>

namespace lumivex::setup {

class InstallTrace;

// Runs the dialog "main" modally; returns the exit code (0 installed,
// 1 cancelled, 3 when a write failed and the user then left).
int runSetupDialog(HINSTANCE instance, InstallTrace* trace);

INT_PTR CALLBACK SetupDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Texts that tests look for.
extern const char kSetupWindowTitle[];

}  // namespace lumivex::setup

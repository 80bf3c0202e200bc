#pragma once
// Writing the preset export file: every exportable user preset of the key
// as a registry script.
#include <string>

namespace lumivex {

// Every value of the key, however many the preset list shows, up to this
// bound (a key beyond it is refused rather than exported in part).
constexpr int kMaxExportedValues = 1000000;

// Writes the file beside path first and moves it into place only when every
// byte was written, so a failure leaves no partial file and an existing file
// as it was. False on any failure; `reason`, when given, says why where the
// file itself is not to blame.
bool writePresetExport(const std::string& path, const char* keyPath, std::string* reason = nullptr);

// The folder part of a chosen path, trailing backslash included
// (offset: the file name's offset as the file dialog reports it).
std::string exportFolderOf(const std::string& path, size_t fileOffset);

// "Presets", or the key path's last part followed by " Presets".
std::string defaultExportFileName(const char* keyPath);

}  // namespace lumivex

#pragma once
// One spelling per folder: the form in which a folder is installed into,
// recorded and compared, so that "C:\Ps\..\Ps\Plug-ins" and
// "C:\Ps\Plug-ins\" are one folder and no text leads outside what it names.
#include <string>
#include <string_view>

namespace lumivex::setup {

struct CanonicalFolder {
  std::string folder;   // ends with a backslash; empty when refused
  std::string refusal;  // why the text names no folder to install into
  bool ok() const { return refusal.empty(); }
};

// A full path (a drive letter and a backslash, or \\server\share) with '/'
// read as '\', empty and "." components dropped and ".." resolved. Refused:
// relative and drive-relative text ("C:", "C:x"), a ".." that would climb
// above the root, and a drive or share root itself.
CanonicalFolder canonicalFolder(std::string_view text);

}  // namespace lumivex::setup

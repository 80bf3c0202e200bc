#pragma once
// Writes the filter module builds that suit a folder from the setup's own
// resources. Every file goes to a temporary file beside its target first,
// its byte count is checked, and only when every file is ready and no target
// is held by a running program are the old files replaced, each in one step.
#include <windows.h>

#include <string>
#include <vector>

namespace lumivex::setup {

class InstallTrace;

// A product selector's state as the install command sees it.
struct ProductChoice {
  int value;         // 0 cleared
  std::string name;  // "Lumivex 2"
};

struct InstallOutcome {
  enum Kind { Installed, NoFolder, WriteFailed, InUse } kind = NoFolder;
  std::string file;    // the file that failed or is in use
  std::string reason;  // why, in the system's words
  std::vector<std::string> written;  // files now in place
  bool createdFolder = false;        // the target folder was made by this install
};

// folder ends with a backslash. Only an absolute folder whose parent exists
// is used; nothing is created otherwise.
InstallOutcome InstallModules(const std::string& folder, const std::vector<ProductChoice>& products,
                              InstallTrace* trace);

// The system's text for an error code, without the line end.
std::string systemErrorText(DWORD error);

}  // namespace lumivex::setup

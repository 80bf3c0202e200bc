#pragma once
// Writes the filter module builds that suit a folder from the setup's own
// resources, all or nothing. Every file goes to a temporary file beside its
// target first and its byte count is checked; then the targets are replaced
// one by one, each old file kept as a backup until all are in place. When a
// replace fails, the files already replaced get their old contents back.
#include <windows.h>

#include <functional>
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
  // NewerInstalled: a target holds a module of a later version; nothing changed.
  enum Kind { Installed, NoFolder, WriteFailed, InUse, NewerInstalled } kind = NoFolder;
  std::string file;    // the file that failed, is in use or is newer
  std::string reason;  // why, in the system's words, or the two versions
  std::vector<std::string> written;  // files now in place
  std::vector<std::string> targets;  // files the install was about to replace
  bool createdFolder = false;        // the target folder was made by this install
  unsigned long long bytes = 0;      // size of the files written
};

struct InstallRequest {
  std::string folder;  // absolute, ends with a backslash
  std::vector<ProductChoice> products;
  bool replaceNewer = false;
  // Called with outcome.targets filled, after every temporary file is ready
  // and before the first target is replaced; false stops the install with
  // nothing replaced.
  std::function<bool(const InstallOutcome&)> beforeReplacing;
};

// Only an absolute folder whose parent exists is used; nothing is created
// otherwise.
InstallOutcome InstallModules(const InstallRequest& request, InstallTrace* trace);

// The system's text for an error code, without the line end.
std::string systemErrorText(DWORD error);

}  // namespace lumivex::setup

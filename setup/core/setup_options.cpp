#include "setup/core/setup_options.h"

#include <cstdlib>
#include <string_view>

#include "setup/core/host_folders.h"

namespace lumivex::setup {

namespace {

// The value of "/NAME=value" when arg starts with it (any case), else nothing.
bool takeValue(const std::string& arg, std::string_view name, std::string& value) {
  const std::string head = asciiLower(std::string_view(arg).substr(0, name.size()));
  if (head != name) return false;
  value = arg.substr(name.size());
  return true;
}

}  // namespace

SetupOptions parseSetupOptions(const std::vector<std::string>& args) {
  SetupOptions options;
  bool uninstall = false, folderGiven = false, listGiven = false, logGiven = false;
  for (const std::string& arg : args) {
    const std::string lower = asciiLower(arg);
    std::string value;
    if (lower == "/s") {
      options.silent = true;
    } else if (lower == "/force") {
      options.force = true;
    } else if (lower == "/uninstall") {
      uninstall = true;
    } else if (takeValue(arg, "/d=", value)) {
      if (folderGiven || value.empty()) return options.error = "/D= needs one folder", options;
      options.folder = value;
      folderGiven = true;
    } else if (takeValue(arg, "/log=", value)) {
      if (logGiven || value.empty()) return options.error = "/LOG= needs one file", options;
      options.logFile = value;
      logGiven = true;
    } else if (takeValue(arg, "/after=", value)) {
      char* end = nullptr;
      options.afterProcess = std::strtoul(value.c_str(), &end, 10);
      if (value.empty() || *end || options.afterProcess == 0) return options.error = "/AFTER= needs a process id", options;
    } else if (takeValue(arg, "/list=", value)) {
      if (listGiven || value.empty()) return options.error = "/LIST= needs one file", options;
      options.listFile = value;
      listGiven = true;
    } else {
      options.error = "unknown argument " + arg;
      return options;
    }
  }
  if (uninstall + listGiven > 1) return options.error = "/UNINSTALL and /LIST exclude each other", options;
  if (folderGiven && (uninstall || listGiven || !options.silent))
    return options.error = "/D= goes with /S alone", options;
  if (listGiven && options.silent) return options.error = "/LIST installs nothing; /S does not apply", options;
  if (options.afterProcess && !uninstall) return options.error = "/AFTER= goes with /UNINSTALL", options;
  if (options.force && (uninstall || listGiven || !options.silent))
    return options.error = "/FORCE goes with /S alone", options;

  if (uninstall) {
    options.mode = SetupMode::Uninstall;
  } else if (listGiven) {
    options.mode = SetupMode::List;
  } else if (options.silent) {
    options.mode = SetupMode::SilentInstall;
  }
  return options;
}

}  // namespace lumivex::setup

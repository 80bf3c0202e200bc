#pragma once
// The setup's optional trace: the file named by /LOG=FILE, or else the fixed
// trace file "c:\inst581.txt" when it already exists as a plain file. The
// fixed file is never created, and a link (symbolic or hard) is never
// followed, since any user can create that name.
#include <windows.h>

#include <string>

namespace lumivex::setup {

extern const char kFixedTracePath[];

class InstallTrace {
 public:
  // An empty logFile falls back to the fixed trace file. With append, a
  // given file is continued, as the uninstall's temporary copy does.
  explicit InstallTrace(const std::string& logFile, bool append = false);
  ~InstallTrace();
  InstallTrace(const InstallTrace&) = delete;
  InstallTrace& operator=(const InstallTrace&) = delete;

  bool active() const { return file_ != INVALID_HANDLE_VALUE; }
  // True when /LOG= was given but the file could not be created.
  bool failed() const { return failed_; }
  // One line; "\r\n" is added.
  void line(const std::string& text);
  void raw(const std::string& text);
  // Outcome lines (files written, failures, the exit code) go to a /LOG=
  // file only; the fixed trace file keeps its own format.
  void note(const std::string& text);

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool failed_ = false;
  bool explicit_ = false;
};

}  // namespace lumivex::setup

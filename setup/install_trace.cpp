#include "setup/install_trace.h"

namespace lumivex::setup {

const char kFixedTracePath[] = "c:\\inst581.txt";

namespace {

// The fixed trace file only when it is a plain file with a single name.
HANDLE openFixedTrace() {
  const DWORD attributes = GetFileAttributesA(kFixedTracePath);
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
    return INVALID_HANDLE_VALUE;
  HANDLE file = CreateFileA(kFixedTracePath, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  BY_HANDLE_FILE_INFORMATION info = {};
  const bool plain = GetFileInformationByHandle(file, &info) && info.nNumberOfLinks == 1 &&
                     !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
                     GetFileType(file) == FILE_TYPE_DISK;
  if (!plain) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

}  // namespace

InstallTrace::InstallTrace(const std::string& logFile, bool append) {
  if (logFile.empty()) {
    file_ = openFixedTrace();
    return;
  }
  explicit_ = true;
  file_ = CreateFileA(logFile.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  failed_ = file_ == INVALID_HANDLE_VALUE;
}

InstallTrace::~InstallTrace() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

void InstallTrace::raw(const std::string& text) {
  if (file_ == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD written = 0;
  WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void InstallTrace::line(const std::string& text) { raw(text + "\r\n"); }

void InstallTrace::note(const std::string& text) {
  if (explicit_) line(text);
}

}  // namespace lumivex::setup

#include "setup/module_install.h"

#include "setup/core/module_builds.h"
#include "setup/host_discovery.h"
#include "setup/install_trace.h"
#include "setup/registry_values.h"

namespace lumivex::setup {

namespace {

constexpr size_t kExclusionCapacity = 20;

// A module file waiting in its temporary file.
struct PendingFile {
  std::string target;
  std::string temporary;
};

struct InstallRun {
  std::string folder;
  std::vector<std::string> exclusions;  // ProductExclusionList
  std::vector<PendingFile> pending;
  InstallOutcome outcome;
  bool failed = false;
  int resourceType = 0;
};

void fail(InstallRun& run, InstallOutcome::Kind kind, const std::string& file, DWORD error) {
  run.failed = true;
  run.outcome.kind = kind;
  run.outcome.file = file;
  run.outcome.reason = systemErrorText(error);
}

void dropPending(InstallRun& run) {
  for (const PendingFile& file : run.pending) DeleteFileA(file.temporary.c_str());
  run.pending.clear();
}

// The data lands in a fresh temporary file of the target's folder, checked
// by its byte count; the target itself is not touched.
bool writeTemporary(InstallRun& run, const std::string& target, const void* data, DWORD size) {
  char temporary[MAX_PATH];
  if (run.folder.size() + 14 >= MAX_PATH || target.size() >= MAX_PATH) {
    fail(run, InstallOutcome::WriteFailed, target, ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  if (!GetTempFileNameA(run.folder.c_str(), "lvx", 0, temporary)) {
    fail(run, InstallOutcome::WriteFailed, target, GetLastError());
    return false;
  }
  run.pending.push_back({target, temporary});
  HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    fail(run, InstallOutcome::WriteFailed, target, GetLastError());
    return false;
  }
  DWORD written = 0;
  BOOL ok = WriteFile(file, data, size, &written, nullptr);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (ok && written != size) error = ERROR_HANDLE_DISK_FULL;
  if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) error = GetLastError();
  LARGE_INTEGER length = {};
  if (error == ERROR_SUCCESS && (!GetFileSizeEx(file, &length) || length.QuadPart != size))
    error = ERROR_WRITE_FAULT;
  if (!CloseHandle(file) && error == ERROR_SUCCESS) error = GetLastError();
  if (error != ERROR_SUCCESS) {
    fail(run, InstallOutcome::WriteFailed, target, error);
    return false;
  }
  return true;
}

bool excluded(const InstallRun& run, const std::string& convertedName) {
  for (const std::string& name : run.exclusions)
    if (convertedName.find(name) != std::string::npos) return true;
  return false;
}

void storeSiblingPresets(const SiblingPresets& presets, const BYTE* data, DWORD size) {
  const int records = wholeRecords(presets, size);
  for (int i = 0; i < records; ++i) {
    WriteUserValue(presets.key, presetValueName(presets, i).c_str(), data + i * presets.recordSize,
                   static_cast<DWORD>(presets.recordSize), false);
  }
}

BOOL CALLBACK InstallResource(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR parameter) {
  InstallRun& run = *reinterpret_cast<InstallRun*>(parameter);
  HRSRC found = FindResourceA(module, name, type);
  const DWORD size = found ? SizeofResource(module, found) : 0;
  HGLOBAL loaded = size ? LoadResource(module, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return FALSE;

  // Module resources are named; a numbered one would have no file name.
  if (IS_INTRESOURCE(name)) return TRUE;
  const std::string converted = ConvertResourceName(name);
  if (excluded(run, converted)) return TRUE;
  if (const SiblingPresets* presets = siblingPresetsOf(converted)) {
    storeSiblingPresets(*presets, static_cast<const BYTE*>(data), size);
    return TRUE;
  }
  if (!writeTemporary(run, run.folder + converted, data, size)) return FALSE;
  return TRUE;
}

// A target that a running program has loaded cannot be replaced; opening it
// without sharing tells.
bool heldByAProgram(const std::string& target, DWORD& error) {
  if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE ||
         error == ERROR_ACCESS_DENIED;
}

}  // namespace

std::string systemErrorText(DWORD error) {
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  if (message.empty()) message = "error " + std::to_string(error);
  return message;
}

InstallOutcome InstallModules(const std::string& folder, const std::vector<ProductChoice>& products,
                              InstallTrace* trace) {
  InstallRun run;
  run.folder = folder;
  if (!isAbsoluteFolderPath(folder) || folder.back() != '\\') return run.outcome;
  if (!folderExists(folder)) {
    // One level only: a folder whose parent is missing is not made.
    if (!CreateDirectoryA(folder.c_str(), nullptr)) return run.outcome;
    run.outcome.createdFolder = true;
  }
  for (const ProductChoice& product : products)
    if (product.value == 0 && run.exclusions.size() < kExclusionCapacity) run.exclusions.push_back(product.name);

  HMODULE self = GetModuleHandleA(nullptr);
  for (ModuleBuild build : ChooseModuleBuilds(folder, IsWindows64())) {
    run.resourceType = resourceTypeOf(build);
    EnumResourceNamesA(self, MAKEINTRESOURCEA(run.resourceType), InstallResource, reinterpret_cast<LONG_PTR>(&run));
    if (run.failed) break;
  }

  // Every target must be free before the first one is replaced.
  for (const PendingFile& file : run.pending) {
    if (run.failed) break;
    DWORD error = 0;
    if (heldByAProgram(file.target, error)) fail(run, InstallOutcome::InUse, file.target, error);
  }
  for (const PendingFile& file : run.pending) {
    if (run.failed) break;
    if (!MoveFileExA(file.temporary.c_str(), file.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = GetLastError();
      fail(run, error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ? InstallOutcome::InUse
                                                                              : InstallOutcome::WriteFailed,
           file.target, error);
      break;
    }
    run.outcome.written.push_back(file.target);
    if (trace) trace->note("installed " + file.target);
  }
  if (run.failed) {
    dropPending(run);
    if (run.outcome.createdFolder && run.outcome.written.empty()) {
      RemoveDirectoryA(folder.c_str());
      run.outcome.createdFolder = false;
    }
    if (trace) trace->note(std::string(run.outcome.kind == InstallOutcome::InUse ? "in use " : "failed ") +
                           run.outcome.file + ": " + run.outcome.reason);
    return run.outcome;
  }
  if (run.outcome.written.empty()) {
    if (trace) trace->note("no module was written to " + folder);
    run.outcome.kind = InstallOutcome::WriteFailed;
    run.outcome.file = folder;
    run.outcome.reason = "the setup program carries no module for this folder";
    return run.outcome;
  }
  run.outcome.kind = InstallOutcome::Installed;
  return run.outcome;
}

}  // namespace lumivex::setup

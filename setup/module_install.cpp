#include "setup/module_install.h"

#include "setup/core/module_builds.h"
#include "setup/host_discovery.h"
#include "setup/install_trace.h"
#include "setup/registry_values.h"

namespace lumivex::setup {

namespace {

constexpr size_t kExclusionCapacity = 20;

// A module file waiting in its temporary file, and the old file it replaces
// once moved aside.
struct PendingFile {
  std::string target;
  std::string temporary;
  std::string backup;
  bool replaced = false;
};

struct InstallRun {
  std::string folder;
  std::vector<std::string> exclusions;  // ProductExclusionList
  std::vector<PendingFile> pending;
  InstallOutcome outcome;
  bool failed = false;
  int resourceType = 0;
};

// A read-only file or folder is no program's doing: retrying would not help.
std::string reasonFor(DWORD error) { return error == ERROR_ACCESS_DENIED ? "access denied" : systemErrorText(error); }

void fail(InstallRun& run, InstallOutcome::Kind kind, const std::string& file, DWORD error) {
  run.failed = true;
  run.outcome.kind = kind;
  run.outcome.file = file;
  run.outcome.reason = reasonFor(error);
}

bool isHeldError(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE;
}

void failReplacing(InstallRun& run, const std::string& file, DWORD error) {
  fail(run, isHeldError(error) ? InstallOutcome::InUse : InstallOutcome::WriteFailed, file, error);
}

// A fresh, empty file of the folder, or an empty name.
std::string temporaryFileIn(const std::string& folder, const char* prefix) {
  char path[MAX_PATH];
  if (folder.size() + 14 >= MAX_PATH || !GetTempFileNameA(folder.c_str(), prefix, 0, path)) return {};
  return path;
}

// The data lands in a fresh temporary file of the target's folder, checked
// by its byte count; the target itself is not touched.
bool writeTemporary(InstallRun& run, const std::string& target, const void* data, DWORD size) {
  if (target.size() >= MAX_PATH) {
    fail(run, InstallOutcome::WriteFailed, target, ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  const std::string temporary = temporaryFileIn(run.folder, "lvx");
  if (temporary.empty()) {
    fail(run, InstallOutcome::WriteFailed, target, run.folder.size() + 14 >= MAX_PATH ? ERROR_FILENAME_EXCED_RANGE
                                                                                        : GetLastError());
    return false;
  }
  run.pending.push_back({target, temporary, {}, false});
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  run.outcome.bytes += size;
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
// without sharing tells. ERROR_SUCCESS when it is free (or absent).
DWORD targetHeld(const std::string& target) {
  if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) return ERROR_SUCCESS;
  HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return ERROR_SUCCESS;
}

// The version of a module file as four 16-bit parts, most significant
// first; 0 for a file without a version.
unsigned long long moduleVersion(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return 0;
  std::vector<char> data(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data()) ||
      !VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) || length < sizeof *info ||
      info->dwSignature != 0xFEEF04BD)
    return 0;
  return static_cast<unsigned long long>(info->dwFileVersionMS) << 32 | info->dwFileVersionLS;
}

std::string versionText(unsigned long long version) {
  std::string text;
  for (int shift = 48; shift >= 0; shift -= 16)
    text += std::to_string((version >> shift) & 0xFFFF) + (shift ? "." : "");
  return text;
}

// A target holding a later version than the file that would replace it.
bool findNewerTarget(InstallRun& run) {
  for (const PendingFile& file : run.pending) {
    const unsigned long long installed = moduleVersion(file.target);
    const unsigned long long carried = moduleVersion(file.temporary);
    if (installed <= carried) continue;
    run.failed = true;
    run.outcome.kind = InstallOutcome::NewerInstalled;
    run.outcome.file = file.target;
    run.outcome.reason = "version " + versionText(installed) + " is there; this setup carries " + versionText(carried);
    return true;
  }
  return false;
}

// The old file moves aside to a backup of the same folder, then the new one
// takes its name. The backup stays until every target is in place.
bool replaceTarget(InstallRun& run, PendingFile& file) {
  if (const DWORD held = targetHeld(file.target)) {
    failReplacing(run, file.target, held);
    return false;
  }
  if (GetFileAttributesA(file.target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    file.backup = temporaryFileIn(run.folder, "lvb");
    if (file.backup.empty() || !MoveFileExA(file.target.c_str(), file.backup.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      failReplacing(run, file.target, GetLastError());
      if (!file.backup.empty()) DeleteFileA(file.backup.c_str());
      file.backup.clear();
      return false;
    }
  }
  if (!MoveFileExA(file.temporary.c_str(), file.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failReplacing(run, file.target, GetLastError());
    return false;
  }
  file.replaced = true;
  return true;
}

// Every target as it was: old files back from their backups, files that
// were new removed, temporaries gone.
void rollBack(InstallRun& run, InstallTrace* trace) {
  for (auto file = run.pending.rbegin(); file != run.pending.rend(); ++file) {
    if (!file->backup.empty()) {
      if (MoveFileExA(file->backup.c_str(), file->target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (trace && file->replaced) trace->note("restored " + file->target);
      } else if (trace) {
        trace->note("could not restore " + file->target + " from " + file->backup + ": " +
                    systemErrorText(GetLastError()));
      }
    } else if (file->replaced) {
      DeleteFileA(file->target.c_str());
    }
    DeleteFileA(file->temporary.c_str());
  }
  run.pending.clear();
  run.outcome.written.clear();
}

void dropBackups(const InstallRun& run) {
  for (const PendingFile& file : run.pending) {
    if (file.backup.empty() || DeleteFileA(file.backup.c_str())) continue;
    MoveFileExA(file.backup.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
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

InstallOutcome InstallModules(const InstallRequest& request, InstallTrace* trace) {
  InstallRun run;
  const std::string& folder = request.folder;
  run.folder = folder;
  if (!isAbsoluteFolderPath(folder) || folder.back() != '\\') return run.outcome;
  if (!folderExists(folder)) {
    // One level only: a folder whose parent is missing is not made.
    if (!CreateDirectoryA(folder.c_str(), nullptr)) return run.outcome;
    run.outcome.createdFolder = true;
  }
  for (const ProductChoice& product : request.products)
    if (product.value == 0 && run.exclusions.size() < kExclusionCapacity) run.exclusions.push_back(product.name);

  HMODULE self = GetModuleHandleA(nullptr);
  for (ModuleBuild build : ChooseModuleBuilds(folder, IsWindows64())) {
    run.resourceType = resourceTypeOf(build);
    EnumResourceNamesA(self, MAKEINTRESOURCEA(run.resourceType), InstallResource, reinterpret_cast<LONG_PTR>(&run));
    if (run.failed) break;
  }
  if (!run.failed && run.pending.empty()) {
    fail(run, InstallOutcome::WriteFailed, folder, ERROR_SUCCESS);
    run.outcome.reason = "the setup program carries no module for this folder";
  }
  if (!run.failed && !request.replaceNewer) findNewerTarget(run);
  for (const PendingFile& file : run.pending) run.outcome.targets.push_back(file.target);
  if (!run.failed && request.beforeReplacing && !request.beforeReplacing(run.outcome)) {
    fail(run, InstallOutcome::WriteFailed, folder, ERROR_SUCCESS);
    run.outcome.reason = "the uninstall entry could not be written";
  }
  for (PendingFile& file : run.pending) {
    if (run.failed || !replaceTarget(run, file)) break;
    run.outcome.written.push_back(file.target);
    if (trace) trace->note("installed " + file.target);
  }
  if (run.failed) {
    rollBack(run, trace);
    if (run.outcome.createdFolder) {
      RemoveDirectoryA(folder.c_str());
      run.outcome.createdFolder = false;
    }
    if (trace) {
      switch (run.outcome.kind) {
        case InstallOutcome::InUse: trace->note("in use " + run.outcome.file + ": " + run.outcome.reason); break;
        case InstallOutcome::NewerInstalled: trace->note("newer " + run.outcome.file + ": " + run.outcome.reason); break;
        default: trace->note("cannot write " + run.outcome.file + " (" + run.outcome.reason + ")"); break;
      }
    }
    return run.outcome;
  }
  dropBackups(run);
  run.outcome.kind = InstallOutcome::Installed;
  return run.outcome;
}

}  // namespace lumivex::setup

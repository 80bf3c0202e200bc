#include "dialog/preset_export.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialog/preset_store.h"
#include "engine/presets/preset_file.h"

namespace lumivex {

namespace {

bool writeAll(FILE* file, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

}  // namespace

bool writePresetExport(const std::string& path, const char* keyPath, std::string* reason) {
  const std::vector<PresetValue> values = enumeratePresetValues(keyPath, kMaxExportedValues + 1);
  if (values.size() > size_t(kMaxExportedValues)) {
    if (reason) *reason = "the key holds more than " + std::to_string(kMaxExportedValues) + " values";
    return false;
  }
  // A read-only file is not replaced, as writing it in place would fail.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return false;
  const std::string partial = path + ".partial";
  FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) return false;
  bool ok = writeAll(file, presetFileHeader(keyPath));
  for (const PresetValue& value : values) {
    if (!ok) break;
    if (isExportable(value)) ok = writeAll(file, presetFileLine(value));
  }
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok) ok = MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
  if (!ok) DeleteFileA(partial.c_str());
  return ok;
}

std::string exportFolderOf(const std::string& path, size_t fileOffset) {
  return path.substr(0, fileOffset < path.size() ? fileOffset : path.size());
}

std::string defaultExportFileName(const char* keyPath) {
  const char* last = std::strrchr(keyPath, '\\');
  if (!last || last == keyPath) return "Presets";
  return std::string(last + 1) + " Presets";
}

}  // namespace lumivex

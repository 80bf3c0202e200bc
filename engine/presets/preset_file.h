#pragma once
// The preset export file: a registry script (REGEDIT4) that recreates the
// filter key's user presets when imported, and the reader with which the
// command line uses such a file without a registry.
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/presets/preset_list.h"

namespace lumivex {

// Line ends are CR LF, as the registry editor writes and expects them.
std::string presetFileHeader(std::string_view keyPath);

// Whether a value goes into the export: a binary value of exactly one record
// (valid or not: the file keeps what the registry holds) whose name is within
// the name limit and has no control characters (a line break in a name would start
// a line of its own in the script, which an import would obey).
bool isExportable(const PresetValue& value);

// One value line: "name"=hex:xx,...,xx with CR LF; quotes and backslashes of
// the name escaped. The value must be exportable.
std::string presetFileLine(const PresetValue& value);

// A preset read from a file: the last value of that name (case-insensitive,
// as in the registry) in the filter key's section, at its first position.
struct FilePreset {
  PresetValue value;
  char mark = kInvalidPreset;
};

// Reads a registry script. Values outside the section of keyPath under
// HKEY_CURRENT_USER are ignored. False with a one-line reason when the
// stream is not a registry script.
bool readPresetFile(std::istream& in, std::string_view keyPath, std::vector<FilePreset>& presets,
                    std::string& error);

}  // namespace lumivex

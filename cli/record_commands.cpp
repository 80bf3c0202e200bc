// lumivex presets, lumivex record.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "cli/setting_names.h"
#include "engine/presets/factory_presets.h"
#include "engine/presets/preset_file.h"
#include "engine/presets/preset_names.h"
#include "engine/settings/settings_record.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace lumivex {

namespace {

int showRecord(const std::string& path) {
  uint8_t record[kRecordLength];
  std::string error;
  if (!readRecordFile(path, record, error)) {
    reportError(error);
    return kExitFailed;
  }
  const uint32_t stored = loadLe32(record);
  const uint32_t computed = recordChecksum(record, kRecordLength);
  char status[40] = "correct";
  if (stored != computed) std::snprintf(status, sizeof status, "wrong, expected 0x%08X", unsigned(computed));
  std::printf("%-22s 0x%08X (%s)\n", "checksum", unsigned(stored), status);
  std::printf("%-22s 0x%02X 0x%02X%s\n", "version", record[4], record[5],
              record[4] == kVersionByte ? "" : " (wrong version)");
  std::printf("%-22s %d\n", "mark", record[kRecordLength - 1] & 1);
  int32_t values[kParameterCount] = {};
  unpackRecord(record, values);
  for (const SettingName& s : kSettingNames)
    std::printf("%-22s %s\n", s.name, formatSetting(s, values[s.element]).c_str());
  if (!isValidRecord(record)) {
    reportError(path + ": not a valid settings record");
    return kExitFailed;
  }
  return kExitOk;
}

// The presets of an export file as the filter's list shows them: the mark
// ('#' marked, '>' valid, '?' not a preset) and the name.
int listFilePresets(const std::string& path) {
  std::vector<FilePreset> presets;
  std::string error;
  if (!readPresetFileAt(path, presets, error)) {
    reportError(error);
    return kExitFailed;
  }
  for (const FilePreset& p : presets) {
    std::string name;
    for (char c : p.value.name) name.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
    std::printf("%c%s", p.mark, name.c_str());
    if (p.mark == kInvalidPreset) std::printf("    (not a valid settings record)");
    std::printf("\n");
  }
  if (presets.empty()) std::fprintf(stderr, "lumivex: %s holds no presets of this filter\n", path.c_str());
  return kExitOk;
}

}  // namespace

int runPresets(int argc, char** argv) {
  CliOptions options;
  std::string error;
  if (!parseOptions(argc, argv, 2, kOptReg, options, error) || !options.positional.empty()) {
    reportError(error.empty() ? "usage: lumivex presets [--reg FILE.reg]" : error);
    return kExitUsage;
  }
  if (!options.regFile.empty()) return listFilePresets(options.regFile);
  for (const FactoryPreset& preset : kFactoryPresets)
    std::printf("%-14s %s\n", presetDisplayName(preset.resourceName).c_str(), preset.resourceName);
  return kExitOk;
}

int runRecord(int argc, char** argv) {
  CliOptions options;
  std::string error;
  if (!parseOptions(argc, argv, 2, kOptPreset | kOptPresetFile | kOptRecord | kOptSet | kOptShow, options, error) ||
      !options.positional.empty()) {
    reportError(error.empty() ? "usage: lumivex record --preset NAME [--set FIELD=VALUE]... > FILE" : error);
    return kExitUsage;
  }
  if (!options.showFile.empty()) {
    if (!options.preset.empty() || !options.recordFile.empty() || !options.presetFile.empty() ||
        !options.assignments.empty()) {
      reportError("record --show takes no other options");
      return kExitUsage;
    }
    return showRecord(options.showFile);
  }
  uint8_t record[kRecordLength];
  if (!buildRecord(options, record, error)) {
    reportError(error);
    return kExitFailed;
  }
  if (stdoutIsTerminal()) {
    reportError("the record is binary: redirect it to a file (lumivex record ... > FILE)");
    return kExitUsage;
  }
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (std::fwrite(record, 1, kRecordLength, stdout) != size_t(kRecordLength) || std::fflush(stdout) != 0) {
    reportError("cannot write the record to standard output");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace lumivex

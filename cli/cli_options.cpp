/*
 * Turns command-line arguments into CliOptions and then builds the settings record that a render
 * uses. parseOptions sorts arguments by a table of flags and rejects combinations that conflict,
 * and buildRecord relies on this when it picks one source for the record: a record file, a preset
 * from an export file, or a factory preset. The --set assignments are then applied on top.
 * Functions that can fail return false and put a message for the user in `error`.
 */
#include "cli/cli_options.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include "cli/setting_names.h"
#include "engine/presets/factory_presets.h"
#include "engine/presets/preset_file.h"
#include "engine/presets/preset_names.h"
#include "engine/settings/settings_record.h"
#include "imageio/file_bytes.h"

namespace lumivex {

namespace {

// The member pointer tells the parser which string of CliOptions receives the value, so a plain
// text option needs only a table row.
struct OptionSpec {
  const char* flag;
  unsigned bit;
  std::string CliOptions::*text;  // null: a switch
};

// A row with a null pointer needs its own branch in parseOptions, as --set and --quiet have,
// before the code there uses the pointer.
const OptionSpec kOptions[] = {
    {"--preset", kOptPreset, &CliOptions::preset}, {"--record", kOptRecord, &CliOptions::recordFile},
    {"--mask", kOptMask, &CliOptions::maskFile},   {"--show", kOptShow, &CliOptions::showFile},
    {"--set", kOptSet, nullptr},                   {"--quiet", kOptQuiet, nullptr},
    {"--preset-file", kOptPresetFile, &CliOptions::presetFile}, {"--reg", kOptReg, &CliOptions::regFile},
    {"--out-dir", kOptOutDir, &CliOptions::outDir},
    {"--max-pixels", kOptMaxPixels, &CliOptions::maxPixels},
};

}  // namespace

bool parseOptions(int argc, char** argv, int first, unsigned allowed, CliOptions& options, std::string& error) {
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    // Only a double dash marks an option; "-q" is taken as a positional argument.
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      options.positional.push_back(arg);
      continue;
    }
    const OptionSpec* option = nullptr;
    for (const OptionSpec& s : kOptions)
      if (arg == s.flag) option = &s;
    // A flag that exists but is not in `allowed` gets the same message as an unknown one.
    if (!option || !(allowed & option->bit)) {
      error = "unknown option " + arg + " for this command";
      return false;
    }
    if (option->bit == kOptQuiet) {
      options.quiet = true;
      continue;
    }
    if (i + 1 >= argc) {
      error = arg + " needs a value";
      return false;
    }
    const std::string value = argv[++i];
    if (option->bit == kOptSet) {
      // --set may be repeated. The order is kept because buildRecord applies the assignments in
      // turn.
      options.assignments.push_back(value);
    } else if (!(options.*(option->text)).empty()) {
      error = arg + " given twice";
      return false;
    } else {
      options.*(option->text) = value;
    }
  }
  // Tested after the loop, so the order of the options on the command line makes no difference.
  if (!options.preset.empty() && !options.recordFile.empty()) {
    error = "--preset and --record exclude each other";
    return false;
  }
  if (!options.presetFile.empty() && options.preset.empty()) {
    error = "--preset-file needs --preset NAME (see lumivex presets --reg FILE)";
    return false;
  }
  return true;
}

// An export file of the filter's 1000 user presets is far below this.
constexpr uint64_t kMaxPresetFileBytes = uint64_t{16} << 20;

bool readPresetFileAt(const std::string& path, std::vector<FilePreset>& presets, std::string& error) {
  std::vector<uint8_t> bytes;
  // The limit, 16777216 bytes, bounds the read. The size test that follows then turns a larger
  // file into an error.
  if (!readFileBytes(path, bytes, error, atMost(kMaxPresetFileBytes))) return false;
  if (bytes.size() > kMaxPresetFileBytes) {
    error = path + ": larger than a preset export file can be";
    return false;
  }
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  if (!readPresetFile(in, kFilterKeyPath, presets, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

namespace {

bool presetFromFile(const CliOptions& options, uint8_t* record, std::string& error) {
  std::vector<FilePreset> presets;
  if (!readPresetFileAt(options.presetFile, presets, error)) return false;
  for (const FilePreset& p : presets) {
    // The first preset with a matching name decides, ignoring case. An invalid preset elsewhere in
    // the file does no harm, but an invalid match is an error and the search does not go on.
    if (!ansiEqualIgnoringCase(p.value.name, options.preset)) continue;
    if (p.mark == kInvalidPreset) {
      error = options.presetFile + ": preset '" + options.preset + "' is not a valid settings record";
      return false;
    }
    std::memcpy(record, p.value.data, kRecordLength);
    return true;
  }
  error = options.presetFile + ": no preset '" + options.preset + "' (see lumivex presets --reg FILE)";
  return false;
}

}  // namespace

bool readRecordFile(const std::string& path, uint8_t* record, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!readFileBytes(path, bytes, error, atMost(kRecordLength))) return false;
  if (bytes.size() != size_t(kRecordLength)) {
    // The read is capped, so the true size of a longer file is not known here and the message says
    // only "more than 64".
    const std::string size = bytes.size() > size_t(kRecordLength) ? "more than 64" : std::to_string(bytes.size());
    error = path + ": not a settings record (" + size + " bytes, expected 64)";
    return false;
  }
  std::memcpy(record, bytes.data(), kRecordLength);
  return true;
}

// `record` needs room for kRecordLength bytes and is to be used only when this returns true, since
// a failure may leave it partly filled or changed.
bool buildRecord(const CliOptions& options, uint8_t* record, std::string& error) {
  if (!options.recordFile.empty()) {
    if (!readRecordFile(options.recordFile, record, error)) return false;
    // Comes before the checksum test, so a record with another version byte is reported as that
    // and not as damaged.
    if (record[4] != kVersionByte) {
      error = options.recordFile + ": wrong version byte in settings record";
      return false;
    }
    if (!isValidRecord(record)) {
      error = options.recordFile + ": bad checksum in settings record";
      return false;
    }
  } else if (!options.presetFile.empty()) {
    if (!presetFromFile(options, record, error)) return false;
  } else {
    int index = kDefaultPresetIndex;
    if (!options.preset.empty()) {
      // A negative index means no such preset. Without --preset the default index stands.
      index = findFactoryPreset(options.preset);
      if (index < 0) {
        error = "unknown preset '" + options.preset + "' (see lumivex presets)";
        return false;
      }
    }
    factoryPresetRecord(index, record);
  }
  // Applied from left to right on the chosen record, stopping at the first assignment that fails.
  for (const std::string& assignment : options.assignments)
    if (!applySetting(assignment, record, error)) return false;
  return true;
}

}  // namespace lumivex

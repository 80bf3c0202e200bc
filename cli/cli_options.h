#pragma once
// The command line's options and the settings record they describe.
#include <cstdint>
#include <string>
#include <vector>

namespace lumivex {

struct CliOptions {
  std::vector<std::string> positional;
  std::string preset;       // --preset NAME
  std::string recordFile;   // --record FILE
  std::string maskFile;     // --mask FILE
  std::string showFile;     // --show FILE
  std::string presetFile;   // --preset-file FILE.reg: --preset names one of its presets
  std::string regFile;      // --reg FILE.reg
  std::string outDir;       // --out-dir DIR: every positional argument is an input
  std::string maxPixels;    // --max-pixels N
  std::vector<std::string> assignments;  // --set FIELD=VALUE, in order
  bool quiet = false;
};

// Which options a command takes.
enum OptionSet : unsigned {
  kOptPreset = 1,
  kOptRecord = 2,
  kOptSet = 4,
  kOptMask = 8,
  kOptQuiet = 16,
  kOptShow = 32,
  kOptPresetFile = 64,
  kOptReg = 128,
  kOptOutDir = 512,
  kOptMaxPixels = 256,
};

bool parseOptions(int argc, char** argv, int first, unsigned allowed, CliOptions& options, std::string& error);

// The record of --preset (a factory preset, or with --preset-file a preset of
// that export file) or --record (default preset when neither), with
// every --set applied and the record resealed.
bool buildRecord(const CliOptions& options, uint8_t* record /* 64 bytes */, std::string& error);

// Reads a 64-byte record file; false when the file is unreadable or not 64 bytes.
bool readRecordFile(const std::string& path, uint8_t* record, std::string& error);

struct FilePreset;
// The presets of an export file (registry script) of the filter key.
bool readPresetFileAt(const std::string& path, std::vector<FilePreset>& presets, std::string& error);

}  // namespace lumivex

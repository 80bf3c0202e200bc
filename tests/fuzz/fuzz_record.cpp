// Any bytes as a settings record file and as a preset export file.
#include "cli/cli_options.h"
#include "engine/presets/preset_file.h"
#include "fuzz_input.h"

using namespace lumivex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile record(data, size, "rec");
  uint8_t bytes[64];
  std::string error;
  readRecordFile(record.path(), bytes, error);
  FuzzFile reg(data, size, "reg");
  std::vector<FilePreset> presets;
  readPresetFileAt(reg.path(), presets, error);
  return 0;
}

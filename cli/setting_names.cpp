#include "cli/setting_names.h"

#include "engine/settings/field_numbers.h"
#include "engine/settings/settings_record.h"

namespace lumivex {

const SettingName kSettingNames[kSettingNameCount] = {
    {"preview", kPreviewToggle, false},
    {"line-mode-left", kLinesModeLeft, false},
    {"line-mode-right", kLinesModeRight, false},
    {"sharpness-left", kSharpnessLeft, false},
    {"sharpness-right", kSharpnessRight, false},
    {"line-width-left", kLineWidthLeft, true},
    {"line-width-right", kLineWidthRight, true},
    {"fractal-radius-left", kFractalRadiusLeft, false},
    {"fractal-radius-right", kFractalRadiusRight, false},
    {"diffusion-left", kDiffusionLeft, false},
    {"diffusion-right", kDiffusionRight, false},
    {"depth-left", kDepthLeft, true},
    {"depth-right", kDepthRight, true},
    {"scarify-left", kScarifyLeft, false},
    {"scarify-right", kScarifyRight, false},
    {"mix", kMix, false},
    {"colorize", kColorize, false},
    {"noise", kNoise, false},
    {"noise-mode", kNoiseMode, false},
    {"blur", kBlur, false},
};

namespace {

constexpr int kKnobBits = 9;

const SettingName* findSetting(const std::string& name) {
  for (const SettingName& s : kSettingNames)
    if (name == s.name) return &s;
  return nullptr;
}

// A decimal number 0..limit, nothing else.
bool parseBounded(const std::string& text, int32_t limit, int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= limit;
}

}  // namespace

int fieldBits(int element) {
  for (const uint8_t* p = kFieldLayout; p[0] != kLayoutEnd; p += 2)
    if (p[0] == element) return p[1];
  return 0;
}

bool applySetting(const std::string& assignment, uint8_t* record, std::string& error) {
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos) {
    error = "--set expects FIELD=VALUE, got '" + assignment + "'";
    return false;
  }
  const std::string name = assignment.substr(0, eq);
  const std::string text = assignment.substr(eq + 1);
  const SettingName* setting = findSetting(name);
  if (!setting) {
    error = "unknown field '" + name + "' (see lumivex --help)";
    return false;
  }
  int32_t value = 0;
  if (setting->twoKnobs) {
    const size_t slash = text.find('/');
    const int32_t knobMax = (1 << kKnobBits) - 1;
    int32_t first = 0, second = 0;
    if (slash == std::string::npos || !parseBounded(text.substr(0, slash), knobMax, first) ||
        !parseBounded(text.substr(slash + 1), knobMax, second)) {
      error = name + " expects two values FIRST/SECOND, each 0.." + std::to_string(knobMax) + ", got '" + text + "'";
      return false;
    }
    value = first | second << kKnobBits;
  } else {
    const int32_t max = (1 << fieldBits(setting->element)) - 1;
    if (!parseBounded(text, max, value)) {
      error = name + " expects a value 0.." + std::to_string(max) + ", got '" + text + "'";
      return false;
    }
  }
  int32_t values[kParameterCount] = {};
  unpackRecord(record, values);
  values[setting->element] = value;
  packRecord(values, record);
  sealRecord(record, (record[kRecordLength - 1] & 1) != 0);
  return true;
}

std::string formatSetting(const SettingName& setting, int32_t value) {
  if (!setting.twoKnobs) return std::to_string(value);
  const int32_t knobMask = (1 << kKnobBits) - 1;
  return std::to_string(value & knobMask) + "/" + std::to_string((value >> kKnobBits) & knobMask);
}

}  // namespace lumivex

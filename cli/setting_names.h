#pragma once
// Readable names of the record's settings for the command line:
// "mix", "line-width-left" and so on, with values checked against the
// field's bit width (two-knob fields as "draft/fine", each knob 9 bits).
#include <cstdint>
#include <string>

namespace lumivex {

struct SettingName {
  const char* name;
  int element;     // field number (element index) in the record's layout
  bool twoKnobs;   // 18-bit field: first knob | second << 9
};

constexpr int kSettingNameCount = 20;
extern const SettingName kSettingNames[kSettingNameCount];

// Bit count of an element in the field layout; 0 when it is not stored.
int fieldBits(int element);

// Parses "FIELD=VALUE" and writes the value into the sealed record, which is
// resealed keeping its mark bit. false with a one-line reason otherwise.
bool applySetting(const std::string& assignment, uint8_t* record, std::string& error);

// "42" or "42/0".
std::string formatSetting(const SettingName& setting, int32_t value);

}  // namespace lumivex

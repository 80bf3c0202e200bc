#pragma once
// The factory presets as data: resource name and the unpacked field values.
// The module's preset resources and the command line are both built from this table.
#include <cstdint>

namespace lumivex {

constexpr int kFactoryPresetCount = 28;
constexpr int kDefaultPresetIndex = 9;  // GLOW_WIRE

struct FactoryPreset {
  const char* resourceName;  // e.g. "GLOW_WIRE"
  // Field values by element index 0, 6..24; two-knob fields as first | second << 9.
  int32_t values[25];
};

extern const FactoryPreset kFactoryPresets[kFactoryPresetCount];

// The sealed record (mark bit clear) of a factory preset; an index outside
// the table gives 64 zero bytes, which no reader accepts.
void factoryPresetRecord(int index, uint8_t* record /* 64 bytes */);

}  // namespace lumivex

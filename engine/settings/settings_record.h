#pragma once
// The 64-byte settings record: checksum, version bytes, bit-packed fields and
// the mark bit. Every place a setting is stored (registry, host descriptor,
// preset resources, preset files) carries exactly these bytes.
#include <cstddef>
#include <cstdint>

#include "platform/registry_names.h"  // kFilterKeyPath: "Last Used" and the user presets

namespace lumivex {

constexpr int kRecordLength = 64;
constexpr int kWorkingBlockBytes = 256;
constexpr int kParameterCount = 150;
constexpr uint8_t kVersionByte = 0x19;
constexpr uint8_t kSecondVersionByte = 0x01;
constexpr int kFirstFieldBit = 48;
constexpr uint8_t kLayoutEnd = 255;
// A layout walk stops here even without an end marker.
constexpr int kMaxLayoutPairs = 150;

// (element index, bit count) pairs ended by element index 255.
extern const uint8_t kFieldLayout[];

uint32_t recordChecksum(const uint8_t* bytes, size_t length);
bool isValidRecord(const uint8_t* record);
void sealRecord(uint8_t* record, bool mark);
// values has kParameterCount entries; entries the layout does not name are untouched.
void unpackRecord(const uint8_t* record, int32_t* values, const uint8_t* layout = kFieldLayout);
// Calls visit(element) for every parameter element the layout stores.
template <typename Visit>
void forEachLayoutField(const uint8_t* layout, Visit visit) {
  if (!layout) return;
  for (int pair = 0; pair < kMaxLayoutPairs && layout[2 * pair] != kLayoutEnd; ++pair)
    if (layout[2 * pair] < kParameterCount) visit(layout[2 * pair]);
}
void packRecord(const int32_t* values, uint8_t* record, const uint8_t* layout = kFieldLayout);

// Little-endian helpers shared by the descriptor and the record.
uint32_t loadLe32(const uint8_t* p);
void storeLe32(uint8_t* p, uint32_t v);

}  // namespace lumivex

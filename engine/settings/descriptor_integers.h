#pragma once
// The settings record as the host's scripting descriptor carries it: sixteen
// integers with the keys 'kk00'..'kk0?', integer i being the little-endian
// int32 of record bytes 4i..4i+3. The module and the test host both use this.
#include <cstdint>

#include "engine/settings/settings_record.h"

namespace lumivex {

constexpr uint32_t kDescriptorKeyBase = 0x6B6B3030;  // 'kk00'
constexpr int kDescriptorIntegers = kRecordLength / 4;

constexpr uint32_t descriptorKey(int i) { return kDescriptorKeyBase + static_cast<uint32_t>(i); }

inline int32_t descriptorInteger(const uint8_t* record, int i) {
  return static_cast<int32_t>(loadLe32(record + 4 * i));
}

inline void setDescriptorInteger(uint8_t* record, int i, int32_t value) {
  storeLe32(record + 4 * i, static_cast<uint32_t>(value));
}

}  // namespace lumivex

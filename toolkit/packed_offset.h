#pragma once
// Offsets of a widget's texts arrive packed in one 32-bit number: x in the
// high half, y in the low half, each biased by 0x8000.
#include <cstdint>

namespace lumivex {

inline int unpackOffsetX(uint32_t packed) { return int(packed >> 16) - 0x8000; }
inline int unpackOffsetY(uint32_t packed) { return int(packed & 0xFFFF) - 0x8000; }

}  // namespace lumivex

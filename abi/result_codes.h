#pragma once
// The 16-bit result codes shared by the engine and the host interface.
#include <cstdint>

namespace lumivex {

constexpr int16_t noErr = 0;
constexpr int16_t memFullErr = -108;
constexpr int16_t userCanceledErr = -128;
constexpr int16_t filterBadParameters = -30100;
constexpr int16_t filterBadMode = -30101;

}  // namespace lumivex

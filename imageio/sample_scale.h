#pragma once
// 16-bit samples: files use 0..65535, the host 0..32768 (32768 is white).
#include <cstdint>

namespace lumivex {

constexpr uint32_t kHostWhite16 = 32768;

inline uint16_t fileToHost16(uint32_t v) {
  return uint16_t((v * 32768u + 32767u) / 65535u);
}

inline uint16_t hostToFile16(uint32_t h) {
  if (h > kHostWhite16) h = kHostWhite16;
  return uint16_t((h * 65535u + 16384u) / 32768u);
}

}  // namespace lumivex

#pragma once
// An interleaved image in host layout: 8-bit samples, or 16-bit samples at
// the host's scale (0..32768, little-endian in memory).
#include <cstdint>
#include <string>
#include <vector>

namespace lumivex {

struct Image {
  int32_t width = 0;
  int32_t height = 0;
  int32_t planes = 3;      // 3 RGB or 4 RGBA
  bool sixteenBit = false;
  std::vector<uint8_t> data;  // rowBytes() * height bytes

  int32_t rowBytes() const { return width * planes * (sixteenBit ? 2 : 1); }
};

}  // namespace lumivex

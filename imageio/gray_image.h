#pragma once
// An 8-bit single-plane image: the selection masks of the command line.
#include <cstdint>
#include <vector>

namespace lumivex {

struct GrayImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> data;  // width * height bytes, rows top to bottom
};

}  // namespace lumivex

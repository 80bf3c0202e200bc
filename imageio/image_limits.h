#pragma once
// Bounds on what the image readers accept. Every size product is taken in
// 64 bits against these, so a hostile header cannot overflow a row length.
#include <cstdint>

namespace lumivex {

constexpr int64_t kMaxImageSide = 1 << 20;
constexpr int64_t kMaxImagePixels = int64_t(1) << 30;

inline bool acceptableImageSize(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

}  // namespace lumivex

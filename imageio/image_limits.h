#pragma once
// Bounds on what the image readers accept. Every size product is taken in
// 64 bits against these, so a hostile header cannot overflow a row length
// nor make a reader allocate for far more pixels than it may hold.
#include <cstdint>
#include <string>

namespace lumivex {

constexpr int64_t kMaxImageSide = 1 << 20;
// The largest image a host can hand the filter (16-bit rectangles).
constexpr int64_t kDefaultPixelLimit = int64_t{32767} * 32767;

// The pixel limit of every reader (lumivex apply --max-pixels).
int64_t pixelLimit();
void setPixelLimit(int64_t pixels);

inline bool acceptableImageSize(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= pixelLimit();
}

// acceptableImageSize, with the reason in error ("PATH: ...") when it is not.
bool imageSizeAllowed(int64_t width, int64_t height, const std::string& path, std::string& error);

}  // namespace lumivex

#include "imageio/image_limits.h"

#include <atomic>

namespace lumivex {

namespace {

std::atomic<int64_t> gPixelLimit{kDefaultPixelLimit};

}  // namespace

int64_t pixelLimit() { return gPixelLimit.load(); }

void setPixelLimit(int64_t pixels) { gPixelLimit.store(pixels < 1 ? 1 : pixels); }

bool imageSizeAllowed(int64_t width, int64_t height, const std::string& path, std::string& error) {
  if (acceptableImageSize(width, height)) return true;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
    error = path + ": image size " + size + " out of range";
  else
    error = path + ": " + size + " pixels, more than the limit of " + std::to_string(pixelLimit()) +
            " (--max-pixels)";
  return false;
}

}  // namespace lumivex

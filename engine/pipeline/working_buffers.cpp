#include "engine/pipeline/working_buffers.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "engine/pipeline/render_state.h"
#include "platform/huge_pages.h"

namespace lumivex {

uint64_t workingBufferBytes(int32_t previewWidth, int32_t imageWidth, int32_t imageHeight) {
  const uint64_t columns = static_cast<uint64_t>(std::max({previewWidth, imageWidth, 0}));
  const uint64_t rows = static_cast<uint64_t>(std::max(imageHeight, kPreviewHeight));
  return 6 * columns * rows;
}

bool WorkingBuffers::allocate(int32_t previewWidth, int32_t imageWidth, int32_t imageHeight) {
  release();
  // A 32-bit module given a huge image must fail cleanly, not wrap around.
  const uint64_t bytes = workingBufferBytes(previewWidth, imageWidth, imageHeight);
  if (bytes > static_cast<uint64_t>(PTRDIFF_MAX)) return false;
  for (auto& buffer : buffers) {
    buffer = new (std::nothrow) int16_t[static_cast<size_t>(bytes / 2)];
    if (!buffer) {
      release();
      return false;
    }
    adviseHugePages(buffer, static_cast<size_t>(bytes));
  }
  return true;
}

void WorkingBuffers::release() {
  for (auto& buffer : buffers) {
    delete[] buffer;
    buffer = nullptr;
  }
}

}  // namespace lumivex

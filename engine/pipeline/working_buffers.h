#pragma once
// The five working buffers of a run: int16 triplets over
// max(preview width, W) x max(H, 600) pixels each.
#include <cstddef>
#include <cstdint>

namespace lumivex {

struct WorkingBuffers {
  int16_t* buffers[5] = {};
  WorkingBuffers() = default;
  WorkingBuffers(const WorkingBuffers&) = delete;
  WorkingBuffers& operator=(const WorkingBuffers&) = delete;
  ~WorkingBuffers() { release(); }
  // false (and nothing held) when any buffer cannot be allocated.
  bool allocate(int32_t previewWidth, int32_t imageWidth, int32_t imageHeight);
  void release();
};

uint64_t workingBufferBytes(int32_t previewWidth, int32_t imageWidth, int32_t imageHeight);

}  // namespace lumivex

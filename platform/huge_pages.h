#pragma once
// Large buffers written in full soon after they are allocated: on Linux the
// kernel is asked to back them with huge pages, which turns thousands of
// first-touch page faults per buffer into a few. Elsewhere nothing happens.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumivex {

void adviseHugePages(void* start, size_t bytes);

// Room for at least `bytes` in v, growing at least twofold so that a buffer
// grown row by row costs linear time. New storage gets the advice before the
// contents move into it, so not even the move touches small pages. Throws
// std::bad_alloc.
void reserveHugePages(std::vector<uint8_t>& v, size_t bytes);

// v resized to `bytes` (new bytes zero) in storage that reserveHugePages
// gave it. Throws std::bad_alloc.
void resizeHugePages(std::vector<uint8_t>& v, size_t bytes);

}  // namespace lumivex

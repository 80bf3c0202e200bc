#pragma once
// Large buffers written in full soon after they are allocated: on Linux the
// kernel is asked to back them with huge pages, which turns thousands of
// first-touch page faults per buffer into a few. Elsewhere nothing happens.
#include <cstddef>

namespace lumivex {

void adviseHugePages(void* start, size_t bytes);

}  // namespace lumivex

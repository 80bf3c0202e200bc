#include "platform/huge_pages.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace lumivex {

void adviseHugePages(void* start, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // The advice takes whole pages; the kernel uses huge ones where the range
  // covers an aligned 2 MB. A refusal only leaves the small pages.
  constexpr uintptr_t kPage = 4096;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(start) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

void reserveHugePages(std::vector<uint8_t>& v, size_t bytes) {
  if (bytes <= v.capacity()) return;
  std::vector<uint8_t> grown;
  const size_t capacity = v.capacity() > SIZE_MAX / 2 ? bytes : std::max(bytes, 2 * v.capacity());
  grown.reserve(capacity);
  adviseHugePages(grown.data(), capacity);
  grown.assign(v.begin(), v.end());
  v.swap(grown);
}

void resizeHugePages(std::vector<uint8_t>& v, size_t bytes) {
  reserveHugePages(v, bytes);
  v.resize(bytes);
}

}  // namespace lumivex

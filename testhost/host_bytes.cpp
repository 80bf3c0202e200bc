#include "testhost/host_bytes.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace lumivex {

namespace {
size_t pageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}
}  // namespace

HostBytes& HostBytes::operator=(HostBytes&& other) noexcept {
  if (this != &other) {
    release();
    take(other);
  }
  return *this;
}

void HostBytes::take(HostBytes& other) {
  data_ = other.data_;
  size_ = other.size_;
  region_ = other.region_;
  heap_ = other.heap_;
  other.data_ = nullptr;
  other.size_ = 0;
  other.region_ = nullptr;
  other.heap_ = false;
}

void HostBytes::release() {
  if (region_) VirtualFree(region_, 0, MEM_RELEASE);
  if (heap_) delete[] data_;
  data_ = nullptr;
  size_ = 0;
  region_ = nullptr;
  heap_ = false;
}

bool HostBytes::assign(size_t size, uint8_t fill, bool guarded) {
  release();
  if (!guarded) {
    // One spare byte keeps even an empty buffer at a real address.
    data_ = new (std::nothrow) uint8_t[size + 1];
    if (!data_) return false;
    heap_ = true;
  } else {
    const size_t page = pageSize();
    const size_t body = (size + page - 1) / page * page;
    auto* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, body + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!base) return false;
    DWORD old = 0;
    VirtualProtect(base + body, page, PAGE_NOACCESS, &old);
    region_ = base;
    data_ = base + body - size;
  }
  size_ = size;
  std::memset(data_, fill, size);
  return true;
}

}  // namespace lumivex

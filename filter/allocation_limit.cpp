#include "filter/allocation_limit.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace lumivex {

namespace {

std::atomic<uint64_t> gLimit{0};  // 0: no limit
std::atomic<uint64_t> gAllocated{0};

void* allocate(std::size_t size) noexcept {
  const uint64_t limit = gLimit.load(std::memory_order_relaxed);
  if (limit != 0 && gAllocated.fetch_add(size, std::memory_order_relaxed) + size > limit) return nullptr;
  return std::malloc(size ? size : 1);
}

uint64_t limitFromEnvironment() {
  char text[32];
  const DWORD length = GetEnvironmentVariableA("LUMIVEX_TEST_ALLOCATION_LIMIT", text, sizeof text);
  if (length == 0 || length >= sizeof text) return 0;
  return std::strtoull(text, nullptr, 10);
}

}  // namespace

void startAllocationCount() {
  static const uint64_t limit = limitFromEnvironment();
  gLimit.store(0);
  gAllocated.store(0);
  gLimit.store(limit);
}

}  // namespace lumivex

// The module's allocations, all through lumivex::allocate and std::free.
void* operator new(std::size_t size) {
  if (void* p = lumivex::allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return lumivex::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return lumivex::allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

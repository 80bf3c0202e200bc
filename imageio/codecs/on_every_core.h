#pragma once
// Independent pieces of a codec's work spread over the render's worker count
// (LUMIVEX_THREADS, else every core).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "platform/worker_pool.h"

namespace lumivex {

// Runs task(i) for i in [0, count) on up to workerCount() threads; false when
// any task returned false.
template <typename Task>
bool onEveryCore(size_t count, Task task) {
  const size_t threads = std::min<size_t>(static_cast<size_t>(workerCount()), count);
  std::atomic<size_t> next{0};
  std::atomic<bool> ok{true};
  auto work = [&] {
    for (size_t i = next++; i < count; i = next++)
      if (!task(i)) ok = false;
  };
  std::vector<std::thread> pool;
  try {
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (...) {
    // Fewer threads, same result.
  }
  work();
  for (std::thread& t : pool) t.join();
  return ok;
}

}  // namespace lumivex

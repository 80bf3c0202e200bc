#pragma once
// Independent pieces of an encoder's work spread over every core.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace lumivex {

// Runs task(i) for i in [0, count) on up to every core; false when any task
// returned false.
template <typename Task>
bool onEveryCore(size_t count, Task task) {
  const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), count);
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

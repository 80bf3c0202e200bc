#include "engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lumivex {

namespace {

constexpr int32_t kMaxWorkers = 64;

std::atomic<int32_t> gOverride{0};

}  // namespace

int32_t workerCountFrom(const char* text, unsigned cores) {
  if (text && *text) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (*end == '\0' && n >= 1) return static_cast<int32_t>(std::min<long>(n, kMaxWorkers));
  }
  return static_cast<int32_t>(std::clamp<unsigned>(cores, 1, kMaxWorkers));
}

int32_t workerCount() {
  const int32_t forced = gOverride.load();
  if (forced > 0) return forced;
  static const int32_t fromEnvironment =
      workerCountFrom(std::getenv("LUMIVEX_THREADS"), std::thread::hardware_concurrency());
  return fromEnvironment;
}

void setWorkerCount(int32_t count) { gOverride.store(std::clamp(count, 0, kMaxWorkers)); }

void forEachBand(int32_t begin, int32_t end, int32_t workers,
                 const std::function<void(int32_t, int32_t)>& body) {
  if (end <= begin) return;
  const int64_t rows = static_cast<int64_t>(end) - begin;
  const int32_t bands = static_cast<int32_t>(std::clamp<int64_t>(workers, 1, rows));
  auto bandStart = [&](int32_t k) { return static_cast<int32_t>(begin + rows * k / bands); };
  if (bands == 1) {
    body(begin, end);
    return;
  }
  // A band that throws (std::bad_alloc from a table) must not end the
  // process: the first exception is kept, every thread is joined, and it is
  // thrown again on the calling thread.
  std::exception_ptr failure;
  std::mutex failureLock;
  auto guarded = [&](int32_t k) {
    try {
      body(bandStart(k), bandStart(k + 1));
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::vector<int32_t> leftOver;
  try {
    threads.reserve(static_cast<size_t>(bands - 1));
    leftOver.reserve(static_cast<size_t>(bands - 1));
  } catch (...) {
    body(begin, end);  // no room to track threads: all bands here
    return;
  }
  for (int32_t k = 1; k < bands; ++k) {
    // Whatever stops a thread from starting (no resources, no memory), its
    // band is computed here instead.
    try {
      threads.emplace_back(guarded, k);
    } catch (...) {
      leftOver.push_back(k);
    }
  }
  guarded(0);
  for (const int32_t k : leftOver) guarded(k);
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace lumivex

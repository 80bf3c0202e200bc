#include "platform/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <cstdlib>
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

namespace {

// A render hands out a chunk of rows every fraction of a millisecond, and
// putting a thread to sleep and waking it costs a system call each way
// (expensive under virtualisation), so a waiting thread first watches for a
// short while.
template <typename Ready>
void spinUntil(Ready ready) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::microseconds(100);
  for (int i = 0; !ready(); ++i) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if ((i & 63) == 63 && Clock::now() >= until) return;
  }
}

// Worker threads that live for one render: started on the first parallel
// band, joined when the render's RenderThreads scope ends. Rows are handed
// out in small grains from a shared counter, so a thread slowed by other
// work on the machine takes fewer of them.
class Pool {
 public:
  explicit Pool(int32_t helpers) {
    for (int32_t i = 0; i < helpers; ++i) {
      try {
        threads_.emplace_back([this] { serve(); });
      } catch (...) {
        break;  // fewer helpers; the calling thread computes whatever is left
      }
    }
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  int32_t helpers() const { return static_cast<int32_t>(threads_.size()); }

  // With `watch`, every band's completion is recorded, and the calling
  // thread reports the complete leading rows to watch after each of its own
  // bands; when watch returns false no further band starts. Returns false
  // then.
  bool run(int32_t begin, int32_t end, int32_t helpersWanted, int32_t grain,
           const std::function<void(int32_t, int32_t)>& body, const std::function<bool(int32_t)>* watch = nullptr) {
    bool stopped = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      body_ = &body;
      begin_ = begin;
      end_ = end;
      grain_ = grain;
      const size_t bands = watch ? static_cast<size_t>((int64_t{end} - begin + grain - 1) / grain) : 0;
      bandDone_.reset(bands ? new std::atomic<bool>[bands] : nullptr);
      for (size_t i = 0; i < bands; ++i) bandDone_[i].store(false, std::memory_order_relaxed);
      next_.store(begin);
      seats_ = std::min(helpersWanted, helpers());
      busy_ = 0;
      error_ = nullptr;
      ++generation_;
    }
    wake_.notify_all();
    std::exception_ptr mine;
    try {
      if (watch)
        stopped = !workWatched(*watch);
      else
        work();
    } catch (...) {
      mine = std::current_exception();
      next_.store(end);  // the others stop taking rows
    }
    std::unique_lock<std::mutex> lock(mutex_);
    seats_ = 0;  // late helpers find no seat
    if (busy_ != 0) {
      lock.unlock();
      spinUntil([this] { return busy_.load(std::memory_order_acquire) == 0; });
      lock.lock();
    }
    done_.wait(lock, [this] { return busy_ == 0; });
    body_ = nullptr;
    bandDone_.reset();
    if (!mine) mine = error_;
    lock.unlock();
    if (mine) std::rethrow_exception(mine);
    return !stopped;
  }

 private:
  void work() {
    for (;;) {
      const int32_t b = next_.fetch_add(grain_);
      if (b >= end_) return;
      (*body_)(b, std::min(end_, b + grain_));
      if (bandDone_) bandDone_[(b - begin_) / grain_].store(true, std::memory_order_release);
    }
  }

  // The calling thread's share of a watched run; false once watch said stop.
  bool workWatched(const std::function<bool(int32_t)>& watch) {
    const size_t bands = static_cast<size_t>((int64_t{end_} - begin_ + grain_ - 1) / grain_);
    size_t complete = 0;
    for (;;) {
      const int32_t b = next_.fetch_add(grain_);
      if (b >= end_) return true;
      (*body_)(b, std::min(end_, b + grain_));
      bandDone_[(b - begin_) / grain_].store(true, std::memory_order_release);
      while (complete < bands && bandDone_[complete].load(std::memory_order_acquire)) ++complete;
      const int64_t rows = std::min<int64_t>(int64_t{begin_} + int64_t{grain_} * static_cast<int64_t>(complete), end_);
      if (!watch(static_cast<int32_t>(rows))) {
        next_.store(end_);
        return false;
      }
    }
  }

  void serve() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (!stopping_ && generation_ == seen) {
        lock.unlock();
        spinUntil([&] { return generation_.load(std::memory_order_acquire) != seen; });
        lock.lock();
      }
      wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && seats_ > 0); });
      if (stopping_) return;
      seen = generation_;
      --seats_;
      ++busy_;
      lock.unlock();
      try {
        work();
      } catch (...) {
        next_.store(end_);
        lock.lock();
        if (!error_) error_ = std::current_exception();
        lock.unlock();
      }
      lock.lock();
      if (--busy_ == 0) done_.notify_all();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int32_t, int32_t)>* body_ = nullptr;
  std::atomic<int32_t> next_{0};
  int32_t begin_ = 0, end_ = 0, grain_ = 1, seats_ = 0;
  std::unique_ptr<std::atomic<bool>[]> bandDone_;  // watched runs only
  // Changed under mutex_ only; atomic so that a waiting thread can watch them
  // without it.
  std::atomic<int32_t> busy_{0};
  std::atomic<uint64_t> generation_{0};
  bool stopping_ = false;
  std::exception_ptr error_;
};

struct Scope {
  std::unique_ptr<Pool> pool;
  int32_t depth = 0;
};
Scope gScope;  // rendering is single-threaded: only the host's thread opens scopes

}  // namespace

RenderThreads::RenderThreads() { ++gScope.depth; }

RenderThreads::~RenderThreads() {
  if (--gScope.depth == 0) gScope.pool.reset();
}

namespace {

// The pool of the render's scope with at least `helpers` threads, or one for
// this call only (`own`).
Pool* poolFor(int32_t helpers, std::unique_ptr<Pool>& own) {
  if (gScope.depth == 0) {
    own.reset(new Pool(helpers));
    return own.get();
  }
  if (!gScope.pool || gScope.pool->helpers() < helpers) {
    gScope.pool.reset();
    gScope.pool.reset(new Pool(helpers));
  }
  return gScope.pool.get();
}

}  // namespace

bool forEachRowWatched(int32_t begin, int32_t end, int32_t workers,
                       const std::function<void(int32_t, int32_t)>& body,
                       const std::function<bool(int32_t)>& watch) {
  if (end <= begin) return true;
  const int64_t rows = static_cast<int64_t>(end) - begin;
  const int32_t threads = static_cast<int32_t>(std::clamp<int64_t>(workers, 1, rows));
  if (threads == 1) {
    for (int32_t row = begin; row < end; ++row) {
      body(row, row + 1);
      if (!watch(row + 1)) return false;
    }
    return true;
  }
  std::unique_ptr<Pool> own;
  return poolFor(threads - 1, own)->run(begin, end, threads - 1, 1, body, &watch);
}

void forEachBand(int32_t begin, int32_t end, int32_t workers,
                 const std::function<void(int32_t, int32_t)>& body) {
  if (end <= begin) return;
  const int64_t rows = static_cast<int64_t>(end) - begin;
  const int32_t threads = static_cast<int32_t>(std::clamp<int64_t>(workers, 1, rows));
  if (threads == 1) {
    body(begin, end);
    return;
  }
  // Outside a render's scope the threads live for this call only.
  std::unique_ptr<Pool> own;
  Pool* pool = poolFor(threads - 1, own);
  const int32_t grain = static_cast<int32_t>(std::max<int64_t>(1, rows / (int64_t{threads} * 8)));
  pool->run(begin, end, threads - 1, grain, body);
}

}  // namespace lumivex

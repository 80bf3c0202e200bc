#include "engine/worker_pool.h"

#include <atomic>
#include <new>
#include <vector>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

TEST(WorkerPool, CountFromTheEnvironmentValue) {
  struct Case {
    const char* text;
    unsigned cores;
    int32_t expected;
  } cases[] = {
      {nullptr, 4, 4}, {"", 4, 4},      {"1", 8, 1},   {"3", 2, 3},   {"0", 6, 6},
      {"-2", 6, 6},    {"2x", 6, 6},    {"abc", 0, 1}, {nullptr, 0, 1}, {"100000", 2, 64},
  };
  for (const Case& c : cases)
    EXPECT_EQ(workerCountFrom(c.text, c.cores), c.expected) << (c.text ? c.text : "(unset)") << ", " << c.cores;
}

TEST(WorkerPool, BandsCoverEveryRowOnce) {
  struct Case {
    int32_t begin, end, workers;
  } cases[] = {{0, 10, 1}, {0, 10, 3}, {5, 7, 8}, {3, 4, 4}, {0, 600, 7}, {9, 9, 4}};
  for (const Case& c : cases) {
    std::vector<std::atomic<int>> hits(static_cast<size_t>(c.end) + 1);
    std::atomic<int> calls{0};
    forEachBand(c.begin, c.end, c.workers, [&](int32_t b, int32_t e) {
      ++calls;
      EXPECT_LT(b, e);
      for (int32_t row = b; row < e; ++row) ++hits[static_cast<size_t>(row)];
    });
    for (int32_t row = 0; row <= c.end; ++row)
      EXPECT_EQ(hits[static_cast<size_t>(row)].load(), row >= c.begin && row < c.end ? 1 : 0) << row;
    EXPECT_LE(calls.load(), std::max(c.workers, 1));
  }
}

// A table that cannot be allocated inside a worker's band must reach the
// caller (which reports memFullErr), not end the process; the other bands
// still run to their end before it is thrown.
TEST(WorkerPool, ExceptionOfAnyBandIsThrownOnTheCallingThreadAfterAllBands) {
  for (int32_t failing : {0, 2, 3}) {
    std::atomic<int> finished{0};
    auto run = [&] {
      forEachBand(0, 40, 4, [&](int32_t b, int32_t) {
        if (b == failing * 10) throw std::bad_alloc();
        ++finished;
      });
    };
    EXPECT_THROW(run(), std::bad_alloc) << "band " << failing;
    EXPECT_EQ(finished.load(), 3) << "band " << failing;
  }
}

}  // namespace
}  // namespace lumivex

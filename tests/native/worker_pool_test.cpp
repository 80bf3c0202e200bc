/*
 * Tests how rows are shared out among threads: the worker count read from text, forEachBand with
 * its bands of rows, and forEachRowWatched, which reports progress and can be stopped. Callbacks
 * run on several threads at once, so they tally into atomics that the test reads after the call
 * returns. Some cases hold a RenderThreads object for the whole scope, and the band test runs both
 * with and without one.
 */
#include "platform/worker_pool.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// Text that is missing, empty, not wholly a number, zero or negative falls back to the core count,
// or to 1 when that is 0. Large values are capped: "100000" gives 64.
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

TEST(WorkerPool, BandsCoverEveryRowOnceOnAtMostTheWorkers) {
  struct Case {
    int32_t begin, end, workers;
  } cases[] = {{0, 10, 1}, {0, 10, 3}, {5, 7, 8}, {3, 4, 4}, {0, 600, 7}, {9, 9, 4}};
  for (const bool inRender : {false, true}) {
    std::unique_ptr<RenderThreads> scope(inRender ? new RenderThreads : nullptr);
    for (const Case& c : cases) {
      // One slot more than the rows, so a band running past the end shows up as a hit on row
      // c.end.
      std::vector<std::atomic<int>> hits(static_cast<size_t>(c.end) + 1);
      std::atomic<int> running{0}, mostAtOnce{0};
      forEachBand(c.begin, c.end, c.workers, [&](int32_t b, int32_t e) {
        const int now = ++running;
        // Raises the maximum without a lock: a failed exchange reloads seen, and the loop ends
        // once the stored value is at least now.
        for (int seen = mostAtOnce.load(); now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
        }
        EXPECT_LT(b, e);
        for (int32_t row = b; row < e; ++row) ++hits[static_cast<size_t>(row)];
        --running;
      });
      for (int32_t row = 0; row <= c.end; ++row)
        EXPECT_EQ(hits[static_cast<size_t>(row)].load(), row >= c.begin && row < c.end ? 1 : 0) << row;
      EXPECT_LE(mostAtOnce.load(), std::max(c.workers, 1));
    }
  }
}

TEST(WorkerPool, ExceptionOfABandReachesTheCaller) {
  const RenderThreads scope;
  // The first, a middle and the last row fail in turn. The throw comes before the increment, so
  // the failing row is never counted and the total stays below 100.
  for (int32_t failing : {0, 57, 99}) {
    std::atomic<int> rows{0};
    EXPECT_THROW(forEachBand(0, 100, 3,
                             [&](int32_t b, int32_t e) {
                               for (int32_t row = b; row < e; ++row) {
                                 if (row == failing) throw std::runtime_error("band");
                                 ++rows;
                               }
                             }),
                 std::runtime_error);
    EXPECT_LT(rows.load(), 100);
  }
  // The threads serve the next call as before.
  std::atomic<int> rows{0};
  forEachBand(0, 100, 3, [&](int32_t b, int32_t e) { rows += e - b; });
  EXPECT_EQ(rows.load(), 100);
}

TEST(WorkerPool, WatchSeesOnlyCompleteLeadingRows) {
  // The other threads' rows are slow, so the calling thread runs ahead of
  // rows still under way.
  const RenderThreads scope;
  const std::thread::id caller = std::this_thread::get_id();
  for (int32_t workers : {1, 2, 4}) {
    std::vector<std::atomic<int>> done(40);
    int32_t lastSeen = 0;
    const bool completed = forEachRowWatched(
        0, 40, workers,
        [&](int32_t b, int32_t e) {
          EXPECT_EQ(e, b + 1);
          const bool mine = std::this_thread::get_id() == caller;
          std::this_thread::sleep_for(std::chrono::microseconds(mine ? 300 : 3000));
          ++done[static_cast<size_t>(b)];
        },
        [&](int32_t rows) {
          // The reported count promises that rows 0 to rows - 1 are finished, not merely that this
          // many are done somewhere. With row 3 still running and row 4 done, the watch may be
          // told at most 3.
          for (int32_t row = 0; row < rows; ++row) EXPECT_EQ(done[static_cast<size_t>(row)].load(), 1) << rows;
          EXPECT_GE(rows, lastSeen);
          lastSeen = rows;
          return true;
        });
    EXPECT_TRUE(completed);
    for (const std::atomic<int>& d : done) EXPECT_EQ(d.load(), 1) << workers << " workers";
  }
  // A watch that says stop: no row starts after it.
  std::atomic<int> rows{0};
  // With one worker the watch returns true for 1 to 4 and false at 5, so exactly five rows have
  // run and the call returns false.
  EXPECT_FALSE(forEachRowWatched(0, 1000, 1, [&](int32_t b, int32_t e) { rows += e - b; },
                                 [&](int32_t done) { return done < 5; }));
  EXPECT_EQ(rows.load(), 5);
}

}  // namespace
}  // namespace lumivex

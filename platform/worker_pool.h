#pragma once
// Rows of one pass are independent, so a chunk of rows can be split into
// bands computed side by side. Threads live for one render at most: the host
// may unload the module at any time, and threads kept alive across renders
// would have to be joined while the loader holds its lock.
#include <cstdint>
#include <functional>

namespace lumivex {

// LUMIVEX_THREADS, read once; unset or invalid means one per core.
// 1 computes everything on the calling thread.
int32_t workerCount();
// The count for a value of LUMIVEX_THREADS (null when unset) on a machine
// with `cores` cores (0 when unknown).
int32_t workerCountFrom(const char* text, unsigned cores);
// Overrides the count (tests and benchmarks); 0 returns to the environment's.
void setWorkerCount(int32_t count);

// Calls body(bandBegin, bandEnd) for consecutive bands covering [begin, end),
// on up to `workers` threads at once (the calling thread is one of them),
// handing out small bands as threads become free; returns when all are done.
// An exception from body is passed on to the caller after the others stop.
// Threads that cannot be started leave their share to the others.
void forEachBand(int32_t begin, int32_t end, int32_t workers,
                 const std::function<void(int32_t, int32_t)>& body);

// For a pass whose driver calls back at certain rows: body(row, row + 1) for
// every row of [begin, end) as forEachBand would, while the calling thread,
// after each row it computed, calls watch(rows), rows being the first row not
// yet complete (every row before it is). When watch returns false no further
// row starts, and the call returns false once the rows under way are done.
bool forEachRowWatched(int32_t begin, int32_t end, int32_t workers,
                       const std::function<void(int32_t, int32_t)>& body,
                       const std::function<bool(int32_t)>& watch);

// While one exists (on the rendering thread), forEachBand keeps its worker
// threads between calls; the last one to end joins them. A render holds one,
// so its threads are started once and never outlive it.
class RenderThreads {
 public:
  RenderThreads();
  ~RenderThreads();
  RenderThreads(const RenderThreads&) = delete;
  RenderThreads& operator=(const RenderThreads&) = delete;
};

}  // namespace lumivex

#pragma once
// Rows of one pass are independent, so a chunk of rows can be split into
// bands computed side by side. Threads live for one call only: the host may
// unload the module at any time, and threads kept alive across calls would
// have to be joined while the loader holds its lock.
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
// at most `workers` of them at once; the calling thread computes one band
// itself and returns when all are done. A thread that cannot be started,
// for whatever reason, leaves its band to the calling thread. An exception
// thrown by a band is thrown again here once every band has ended.
void forEachBand(int32_t begin, int32_t end, int32_t workers,
                 const std::function<void(int32_t, int32_t)>& body);

}  // namespace lumivex

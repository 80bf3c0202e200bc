/*
 * Reduces the forward and backward sums of each direction slot to per-pixel statistics of a tile:
 * extremes, totals, and the slots where the extremes and the smallest difference first occur.
 * tileStatsFor picks a function from one of two tables, and that function reads a filled TileSums
 * and writes a TileStats. The portable form walks whole rows of pixels and keeps its running
 * values in the output itself, while the vector forms finish one block of lanes through all slots
 * before storing it. Nothing carries over between calls, and channels and pixels are independent
 * of each other.
 */
#include "engine/rows/fractal_tile_stats.h"

#include <cstring>

#include "engine/simd/form_regions.h"
#include "engine/simd/form_table.h"

namespace lumivex {

namespace {

// Pixel by pixel the same steps as the per-pixel statistics: a later slot
// replaces the best so far only when it is strictly better. Written over
// whole rows of lanes so that the compiler vectorises it for each target.
__attribute__((always_inline)) inline void statsBody(const TileSums& sums, TileStats& t) {
  for (int c = 0; c < 3; ++c) {
    // The smallest difference is only needed while scanning, since TileStats keeps its slot but
    // not its value.
    int32_t bestAsym[kTile];
    // Seeding from slot 0 gives every extreme a real value with a matching slot of 0. The scan
    // below visits slot 0 again: no strict comparison succeeds there, and the totals start at
    // zero, so it is still counted once.
    for (int j = 0; j < kTile; ++j) {
      const int32_t a = sums.a[0][c][j], b = sums.b[0][c][j];
      t.minA[c][j] = t.maxA[c][j] = a;
      t.minB[c][j] = t.maxB[c][j] = b;
      t.minS[c][j] = t.maxS[c][j] = a + b;
      t.argminA[c][j] = t.argmaxA[c][j] = t.argmaxB[c][j] = t.argminS[c][j] = t.argmaxS[c][j] = 0;
      t.argsym[c][j] = 0;
      t.total[c][j] = t.lowSum[c][j] = t.highSum[c][j] = 0;
      bestAsym[j] = a > b ? a - b : b - a;
    }
    for (int32_t o = 0; o < kRaySlots; ++o) {
      const int32_t* A = sums.a[o][c];
      const int32_t* B = sums.b[o][c];
      for (int j = 0; j < kTile; ++j) {
        const int32_t a = A[j], b = B[j], sum = a + b;
        // The slot must be updated before its extreme, because both lines test against the old
        // value; in the other order the slot would never change. With a = 5, 3, 3 over three
        // slots, slot 1 wins and the tie at slot 2 leaves it there.
        t.argminA[c][j] = a < t.minA[c][j] ? o : t.argminA[c][j];
        t.minA[c][j] = a < t.minA[c][j] ? a : t.minA[c][j];
        t.argmaxA[c][j] = a > t.maxA[c][j] ? o : t.argmaxA[c][j];
        t.maxA[c][j] = a > t.maxA[c][j] ? a : t.maxA[c][j];
        t.minB[c][j] = b < t.minB[c][j] ? b : t.minB[c][j];
        t.argmaxB[c][j] = b > t.maxB[c][j] ? o : t.argmaxB[c][j];
        t.maxB[c][j] = b > t.maxB[c][j] ? b : t.maxB[c][j];
        t.argminS[c][j] = sum < t.minS[c][j] ? o : t.argminS[c][j];
        t.minS[c][j] = sum < t.minS[c][j] ? sum : t.minS[c][j];
        t.argmaxS[c][j] = sum > t.maxS[c][j] ? o : t.argmaxS[c][j];
        t.maxS[c][j] = sum > t.maxS[c][j] ? sum : t.maxS[c][j];
        // This is the sum that needs the tileStatsExact bound: it gathers 32 terms, two per slot.
        // Samples up to 32767 allow a total weight of 2048, since 32 * 32767 * 2048 = 2147418112
        // still fits in int32.
        t.total[c][j] += sum;
        // The smaller side of each slot goes to lowSum and the larger to highSum, so the two add
        // up to total. For a = 7 and b = 4 they grow by 4 and 7, and total by 11.
        t.lowSum[c][j] += a < b ? a : b;
        t.highSum[c][j] += a < b ? b : a;
        const int32_t asym = a > b ? a - b : b - a;
        t.argsym[c][j] = asym < bestAsym[j] ? o : t.argsym[c][j];
        bestAsym[j] = asym < bestAsym[j] ? asym : bestAsym[j];
      }
    }
  }
}

void statsPortable(const TileSums& sums, TileStats& t) { statsBody(sums, t); }

#if defined(__x86_64__)
// The same steps on one vector of pixels at a time (GCC's vector types, `?:`
// choosing per lane), so that the running extremes of a block live in
// registers through the 16 slots instead of in memory.
// By reference: vectors passed by value would change the calling convention.
template <typename V>
__attribute__((always_inline)) inline void loadLanes(V& v, const int32_t* p) {
  // The copy has no alignment requirement, so p may point anywhere in an int32_t array.
  std::memcpy(&v, p, sizeof v);
}

template <typename V>
__attribute__((always_inline)) inline void storeLanes(int32_t* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}

// V sets the lane count, which must divide kTile or the last block would run past the row: 8 lanes
// make four blocks of 32 pixels, 16 lanes make two. kSlots removes the slot tracking at compile
// time.
template <typename V, bool kSlots>
__attribute__((always_inline)) inline void statsLanes(const TileSums& sums, TileStats& t) {
  constexpr int kLanes = sizeof(V) / sizeof(int32_t);
  for (int c = 0; c < 3; ++c) {
    for (int j = 0; j < kTile; j += kLanes) {
      V a, b;
      loadLanes(a, sums.a[0][c] + j);
      loadLanes(b, sums.b[0][c] + j);
      V minA = a, maxA = a, minB = b, maxB = b, minS = a + b, maxS = minS;
      V argminA = V{}, argmaxA = V{}, argmaxB = V{}, argminS = V{}, argmaxS = V{}, argsym = V{};
      V total = V{}, low = V{}, high = V{};
      V bestAsym = a > b ? a - b : b - a;
      for (int32_t o = 0; o < kRaySlots; ++o) {
        loadLanes(a, sums.a[o][c] + j);
        loadLanes(b, sums.b[o][c] + j);
        const V sum = a + b;
        // This block has to stay ahead of the extreme updates below, because its comparisons need
        // the extremes as they were before slot o.
        if constexpr (kSlots) {
          // Adding a scalar to a zero vector puts o in every lane.
          const V slot = V{} + o;
          argminA = a < minA ? slot : argminA;
          argmaxA = a > maxA ? slot : argmaxA;
          argmaxB = b > maxB ? slot : argmaxB;
          argminS = sum < minS ? slot : argminS;
          argmaxS = sum > maxS ? slot : argmaxS;
          const V asym = a > b ? a - b : b - a;
          argsym = asym < bestAsym ? slot : argsym;
          bestAsym = asym < bestAsym ? asym : bestAsym;
        }
        minA = a < minA ? a : minA;
        maxA = a > maxA ? a : maxA;
        minB = b < minB ? b : minB;
        maxB = b > maxB ? b : maxB;
        minS = sum < minS ? sum : minS;
        maxS = sum > maxS ? sum : maxS;
        total += sum;
        low += a < b ? a : b;
        high += a < b ? b : a;
      }
      storeLanes(t.minA[c] + j, minA);
      storeLanes(t.maxA[c] + j, maxA);
      storeLanes(t.minB[c] + j, minB);
      storeLanes(t.maxB[c] + j, maxB);
      storeLanes(t.minS[c] + j, minS);
      storeLanes(t.maxS[c] + j, maxS);
      storeLanes(t.total[c] + j, total);
      storeLanes(t.lowSum[c] + j, low);
      storeLanes(t.highSum[c] + j, high);
      // Without kSlots the slot arrays in t are not written, so they hold whatever the caller had
      // there.
      if constexpr (kSlots) {
        storeLanes(t.argminA[c] + j, argminA);
        storeLanes(t.argmaxA[c] + j, argmaxA);
        storeLanes(t.argmaxB[c] + j, argmaxB);
        storeLanes(t.argminS[c] + j, argminS);
        storeLanes(t.argmaxS[c] + j, argmaxS);
        storeLanes(t.argsym[c] + j, argsym);
      }
    }
  }
}

typedef int32_t Int32x8 __attribute__((vector_size(32)));
typedef int32_t Int32x16 __attribute__((vector_size(64)));

LUMIVEX_BEGIN_AVX2
template <bool kSlots>
void statsAvx2(const TileSums& sums, TileStats& t) {
  // The body is always inlined, so its vector code is generated within this function and its
  // region.
  statsLanes<Int32x8, kSlots>(sums, t);
}
LUMIVEX_END_FORM

LUMIVEX_BEGIN_AVX512
template <bool kSlots>
void statsAvx512(const TileSums& sums, TileStats& t) {
  statsLanes<Int32x16, kSlots>(sums, t);
}
LUMIVEX_END_FORM
#endif

// No SSE2 form: eight or sixteen lanes are what pay here.
template <bool kSlots>
struct StatsForms {
  FormTable<TileStatsFn> table;
  explicit StatsForms(const char* name)
      : table(name, statsPortable, nullptr, LUMIVEX_AVX2_FORM(statsAvx2<kSlots>),
              LUMIVEX_AVX512_FORM(statsAvx512<kSlots>)) {}
};
// Both tables share statsPortable, which fills the slot arrays in either case; only the vector
// forms differ.
const StatsForms<false> kStatsForms("tile statistics");
const StatsForms<true> kSlotStatsForms("tile statistics with slots");

}  // namespace

// Callers that read any of argminA to argsym must pass slots as true, whatever the form.
TileStatsFn tileStatsFor(KernelForm form, bool slots) {
  return slots ? kSlotStatsForms.table[form] : kStatsForms.table[form];
}

}  // namespace lumivex

#include "engine/fractal_tile_stats.h"

namespace lumivex {

namespace {

// Pixel by pixel the same steps as the per-pixel statistics: a later slot
// replaces the best so far only when it is strictly better. Written over
// rows of lanes so that the compiler vectorises it for each target; a block
// of kBlock pixels at a time keeps its running extremes in registers.
template <int kBlock>
__attribute__((always_inline)) inline void statsBody(const TileSums& sums, TileStats& t) {
  for (int c = 0; c < 3; ++c) {
   for (int j0 = 0; j0 < kTile; j0 += kBlock) {
    int32_t bestAsym[kTile];
    for (int j = j0; j < j0 + kBlock; ++j) {
      const int32_t a = sums.a[0][c][j], b = sums.b[0][c][j];
      t.minA[c][j] = t.maxA[c][j] = a;
      t.minB[c][j] = t.maxB[c][j] = b;
      t.minS[c][j] = t.maxS[c][j] = a + b;
      t.argminA[c][j] = t.argmaxA[c][j] = t.argmaxB[c][j] = t.argminS[c][j] = t.argmaxS[c][j] = 0;
      t.argsym[c][j] = 0;
      t.total[c][j] = t.lowSum[c][j] = t.highSum[c][j] = 0;
      bestAsym[j] = a > b ? a - b : b - a;
    }
    for (int32_t o = 0; o < 16; ++o) {
      const int32_t* A = sums.a[o][c];
      const int32_t* B = sums.b[o][c];
      for (int j = j0; j < j0 + kBlock; ++j) {
        const int32_t a = A[j], b = B[j], sum = a + b;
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
        t.total[c][j] += sum;
        t.lowSum[c][j] += a < b ? a : b;
        t.highSum[c][j] += a < b ? b : a;
        const int32_t asym = a > b ? a - b : b - a;
        t.argsym[c][j] = asym < bestAsym[j] ? o : t.argsym[c][j];
        bestAsym[j] = asym < bestAsym[j] ? asym : bestAsym[j];
      }
    }
   }
  }
}

void statsPortable(const TileSums& sums, TileStats& t) { statsBody<kTile>(sums, t); }

#if defined(__x86_64__)
__attribute__((target("avx2"))) void statsAvx2(const TileSums& sums, TileStats& t) { statsBody<8>(sums, t); }
__attribute__((target("avx512f,avx512bw"))) void statsAvx512(const TileSums& sums, TileStats& t) {
  statsBody<16>(sums, t);
}
#endif

}  // namespace

TileStatsFn tileStatsFor(KernelForm form) {
#if defined(__x86_64__)
  if (form == KernelForm::avx2) return statsAvx2;
  if (form == KernelForm::avx512vnni) return statsAvx512;
#else
  (void)form;
#endif
  return statsPortable;
}

}  // namespace lumivex

#include "engine/ops/fractal_pixel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/exactmath/exact_math.h"
#include "engine/ops/hsv_int.h"
#include "engine/ops/kernel_math.h"
#include "engine/ops/ray_addressing.h"
#include "engine/ops/weight_divisor.h"
#include "engine/rows/fractal_tile_blend.h"
#include "engine/rows/fractal_tile_stats.h"
#include "engine/rows/fractal_tile_sums.h"
#include "engine/rows/hsv_block.h"
#include "engine/rows/padded_input.h"

namespace lumivex {

namespace {

// The statistics are kept in 64 bits: with 8-bit inputs and the pipeline's
// radii they never leave the int32 range, so the results equal the int32
// arithmetic, and for extreme radii or out-of-range inputs they stay defined.
struct RayStats {
  int64_t a[3][16], b[3][16];
  int64_t minA[3], maxA[3], minB[3], maxB[3], minS[3], maxS[3];
  int32_t argminA[3], argmaxA1, argmaxB[3], argmaxS0, argmaxS1, argminS2, argsym[3];
  int64_t total[3], lowSum[3], highSum[3];

  int64_t s(int c, int o) const { return a[c][o] + b[c][o]; }
};

template <typename Addressing>
void sumRays(const RayKernel& k, const Addressing& address, const int16_t* input,
             const int16_t* centre, RayStats& st) {
  const int32_t N = k.stepCount;
  const int32_t* w = k.stepWeights.data();
  for (int o = 0; o < kRaySlots; ++o) {
    int64_t a0 = 0, a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
    const size_t row = static_cast<size_t>(o) * N;
    for (int32_t s = 0; s < N; ++s) {
      const int16_t* pa = address.forward(input, centre, row + s);
      const int16_t* pb = address.backward(input, centre, row + s);
      const int64_t ws = w[s];
      a0 += ws * pa[0];
      a1 += ws * pa[1];
      a2 += ws * pa[2];
      b0 += ws * pb[0];
      b1 += ws * pb[1];
      b2 += ws * pb[2];
    }
    st.a[0][o] = a0;
    st.a[1][o] = a1;
    st.a[2][o] = a2;
    st.b[0][o] = b0;
    st.b[1][o] = b1;
    st.b[2][o] = b2;
  }
}

// Extremes and their first positions: a later slot replaces the best so far
// only when it is strictly better. One channel at a time in locals, which
// keeps the loop in registers.
void gatherStats(RayStats& st) {
  for (int c = 0; c < 3; ++c) {
    const int64_t* A = st.a[c];
    const int64_t* B = st.b[c];
    int64_t minA = A[0], maxA = A[0], minB = B[0], maxB = B[0];
    int64_t minS = A[0] + B[0], maxS = minS;
    int32_t argminA = 0, argmaxA = 0, argmaxB = 0, argminS = 0, argmaxS = 0, argsym = 0;
    int64_t total = 0, low = 0, high = 0;
    int64_t bestAsym = A[0] > B[0] ? A[0] - B[0] : B[0] - A[0];
    for (int o = 0; o < kRaySlots; ++o) {
      const int64_t a = A[o], b = B[o], sum = a + b;
      argminA = a < minA ? o : argminA;
      minA = a < minA ? a : minA;
      argmaxA = a > maxA ? o : argmaxA;
      maxA = a > maxA ? a : maxA;
      minB = b < minB ? b : minB;
      argmaxB = b > maxB ? o : argmaxB;
      maxB = b > maxB ? b : maxB;
      argminS = sum < minS ? o : argminS;
      minS = sum < minS ? sum : minS;
      argmaxS = sum > maxS ? o : argmaxS;
      maxS = sum > maxS ? sum : maxS;
      total += sum;
      low += a < b ? a : b;
      high += a < b ? b : a;
      const int64_t asym = a > b ? a - b : b - a;
      argsym = asym < bestAsym ? o : argsym;
      bestAsym = asym < bestAsym ? asym : bestAsym;
    }
    st.minA[c] = minA;
    st.maxA[c] = maxA;
    st.minB[c] = minB;
    st.maxB[c] = maxB;
    st.minS[c] = minS;
    st.maxS[c] = maxS;
    st.total[c] = total;
    st.lowSum[c] = low;
    st.highSum[c] = high;
    st.argminA[c] = argminA;
    st.argmaxB[c] = argmaxB;
    st.argsym[c] = argsym;
    if (c == 0) st.argmaxS0 = argmaxS;
    if (c == 1) {
      st.argmaxA1 = argmaxA;
      st.argmaxS1 = argmaxS;
    }
    if (c == 2) st.argminS2 = argminS;
  }
}

// Division by the total weight; a kernel without weight yields 0. The
// reference divides plainly; the row forms use WeightDivisor, which must
// give the same quotients.
struct PlainDivision {
  int32_t tw;
  int64_t operator()(int64_t v) const {
    if (tw == 0) return 0;
    if (tw == -1) return v == INT64_MIN ? v : -v;
    return v / tw;
  }
};

struct Derived {
  int64_t hi[3], lo[3], mean[3], side[3], bmin[3], avgHigh[3], avgLow[3];
};

// The settings give 0..511; the limit keeps the 64-bit products in range
// for any value.
int64_t sideMixOf(double sideMix) { return clampInt64(truncToInt32(sideMix), -16384, 16384); }

// The terms only the textures use.
template <typename PerWeight>
void deriveTextureTerms(const RayStats& st, const PerWeight& perWeight, Derived& d) {
  for (int c = 0; c < 3; ++c) {
    const int64_t highSide = std::max(st.maxA[c], st.maxB[c]);
    d.side[c] = perWeight(highSide * 64);
    d.bmin[c] = perWeight(st.minB[c] * 64);
    d.avgHigh[c] = perWeight(st.highSum[c] * kByteStep) / 16;
    d.avgLow[c] = perWeight(st.lowSum[c] * kByteStep) / 16;
  }
}

// The terms only the textures use are computed only when a texture applies.
template <typename PerWeight>
Derived derive(const RayStats& st, const PerWeight& perWeight, double sideMix, bool textureTerms) {
  const int64_t mix = sideMixOf(sideMix);
  Derived d;
  for (int c = 0; c < 3; ++c) {
    const int64_t lowSide = std::min(st.minA[c], st.minB[c]);
    const int64_t highSide = std::max(st.maxA[c], st.maxB[c]);
    const int64_t LO = ((100 - mix) * st.minS[c] + 2 * mix * lowSide) / 100;
    const int64_t HI = ((100 - mix) * st.maxS[c] + 2 * mix * highSide) / 100;
    d.hi[c] = perWeight(HI * 64);
    d.lo[c] = perWeight(LO * 64);
    d.mean[c] = perWeight(st.total[c] * 64) / 16;
  }
  if (textureTerms) deriveTextureTerms(st, perWeight, d);
  return d;
}

// The blend's weight of the mean.
double smoothnessOf(double blur) {
  const double b = blur / 80;
  return b * b * 80 + 0.01;
}

void lineBlend(const Derived& d, double linesMode, double blur, int64_t core[3]) {
  const double Q = smoothnessOf(blur);
  double bright = ((d.hi[0] - d.mean[0]) / 1000.0 + (d.hi[1] - d.mean[1]) / 1000.0 +
                   (d.hi[2] - d.mean[2]) / 1000.0) /
                  3;
  double dark = ((d.mean[0] - d.lo[0]) / 1000.0 + (d.mean[1] - d.lo[1]) / 1000.0 +
                 (d.mean[2] - d.lo[2]) / 1000.0) /
                3;
  if (linesMode == 2) bright = 0;
  if (linesMode == 0) dark = 0;
  bright = std::max(bright, 0.0);
  dark = std::max(dark, 0.0);
  const double pb = exactPow(bright, 2.5);
  const double pd = exactPow(dark, 2.5);
  for (int c = 0; c < 3; ++c) {
    const double v = (d.mean[c] * Q + d.hi[c] * pb + d.lo[c] * pd) / (Q + pb + pd);
    core[c] = clampInt64(truncToInt32(v), 0, kSampleMax);
  }
}

template <typename PerWeight>
struct Texture {
  const RayStats& st;
  const Derived& d;
  const int64_t* core;
  double P;
  const PerWeight& perWeight;
  int32_t H, Sat, V;

  int64_t inv(int64_t v) const { return P > 1 ? 32767 - v : v; }
  int64_t amountA(int64_t l) const { return ((l / 3) * (32767 - Sat) + l * Sat) / 21844; }
  int64_t amountB(int64_t l) const { return ((l / 30) * (32767 - Sat) + l * Sat) / 21844; }
  int64_t damp(int64_t v) const { return V < 8192 ? ((v - V + 8192) * V) / 8192 : v; }
  int64_t wave(double x, int64_t hs) const {
    if (hs == 0) return 0;
    return clampInt64(truncToInt32((0.5 - 0.5 * exactCos(x)) * kSampleMax), 0, kSampleMax);
  }
  // The colour is left in HSV: the caller converts it (hsvTexture).
  static void fromHsv(int64_t h, int64_t s, int64_t v, int64_t C[3]) {
    C[0] = saturateToInt32(h);
    C[1] = saturateToInt32(s);
    C[2] = saturateToInt32(v);
  }

  // Computes the texture colour C of `mode` (in HSV where hsvTexture says
  // so, else in RGB) and returns the blend amount.
  [[gnu::always_inline]] int64_t apply(int32_t mode, int64_t l, int64_t C[3]) const {
    const int64_t D = (d.hi[0] - d.lo[0]) + (d.hi[1] - d.lo[1]) + (d.hi[2] - d.lo[2]);
    const int64_t Hs = d.hi[0] + d.hi[1] + d.hi[2];
    switch (mode) {
      case 0: {
        const int64_t sum = int64_t{st.argmaxS1} + st.argmaxS0 + st.argminS2 + st.argmaxA1 +
                            st.argminA[2] + st.argminA[0];
        fromHsv(H, Sat, sum * 32767 / 96, C);
        return amountA(l);
      }
      case 1: {
        const int64_t turn = int64_t{st.argmaxS0} - st.argmaxS1 - st.argminA[2] -
                             st.argminA[0] + st.argminS2 + st.argmaxA1;
        const int64_t x = (turn * 32767 / 16) / 2;
        const int64_t v = std::min<int64_t>(x < 0 ? -x : x, kSampleMax);
        const int64_t sat = V < 16383 ? (int64_t{2} * Sat * V) / 32767 : Sat;
        fromHsv(H, sat, v, C);
        return l;
      }
      case 2:
        fromHsv(H, Sat, inv(clampInt64(D, 0, kSampleMax)), C);
        return amountA(l);
      case 3: {
        const double x = hsRatio(D, Hs) * (4 * kPi);
        fromHsv(H, Sat, inv(wave(x, Hs)), C);
        return amountB(l);
      }
      case 4: {
        double a = 5.0 * D;
        a += st.argminA[0] < 8 ? d.side[0] : -d.side[0];
        a += st.argminA[1] > 8 ? d.side[1] : -d.side[1];
        a += st.argminA[2] < 8 ? d.side[2] : -d.side[2];
        a += st.argmaxB[0] > 8 ? d.bmin[0] : -d.bmin[0];
        a += st.argmaxB[1] < 8 ? d.bmin[1] : -d.bmin[1];
        a += st.argmaxB[2] > 8 ? d.bmin[2] : -d.bmin[2];
        const double x = Hs != 0 ? (a * 0.2 / Hs + 0.5) * (3 * kPi) : 0;
        fromHsv(H, Sat, damp(inv(wave(x, Hs))), C);
        return amountB(l);
      }
      case 5:
        if (P == 2) {
          int64_t sum = 0;
          for (int c = 0; c < 3; ++c) sum += (d.lo[c] - d.mean[c]) * 14 + 32767;
          fromHsv(H, Sat, damp(sum / 3), C);
          return amountB(l);
        }
        for (int c = 0; c < 3; ++c) {
          C[c] = P == 0 ? (12 * d.hi[c] - 65534) / 2 - 4 * d.mean[c]
                        : 9 * d.mean[c] - 8 * core[c];
        }
        return l;
      case 6:
        for (int c = 0; c < 3; ++c) {
          if (P == 2) {
            C[c] = 5 * d.lo[c] - 4 * d.avgLow[c];
          } else if (P == 0) {
            C[c] = 5 * d.avgHigh[c] - 3 * d.mean[c] - 32767;
          } else {
            C[c] = 15 * d.avgLow[c] - 13 * d.avgHigh[c] + 32767;
          }
        }
        return l;
      case 7:
        for (int c = 0; c < 3; ++c) {
          const int a = st.argsym[c];
          const int64_t next = st.s(c, (a + 2) & (kRaySlots - 1)), here = st.s(c, a),
                        prev = st.s(c, (a - 2) & (kRaySlots - 1));
          int64_t x = next;
          if (P == 2) x = std::min({next, here, prev});
          if (P == 0) x = std::max({next, here, prev});
          C[c] = perWeight(x * 64);
        }
        return l;
      default:
        for (int c = 0; c < 3; ++c) C[c] = core[c];
        return l;
    }
  }

  static double hsRatio(int64_t D, int64_t Hs) {
    return Hs != 0 ? static_cast<double>(D) / static_cast<double>(Hs) : 0;
  }
};

int32_t textureMode(double m) {
  const int32_t mode = truncToInt32(m);
  return static_cast<double>(mode) == m ? mode : -1;
}

// The textures whose colour is made in HSV from the core's hue and
// saturation; only they read the core's HSV.
bool hsvTexture(int32_t mode, double lines) { return (mode >= 0 && mode <= 4) || (mode == 5 && lines == 2); }

// The texture colour C blended into the core with amount l.
void blendTexture(int64_t l, const int64_t C[3], const int64_t core[3], int16_t* out) {
  for (int c = 0; c < 3; ++c) out[c] = toSample15((l * C[c] + (100 - l) * core[c]) / 100);
}

// The settings give at most about 1155; the limit keeps products in range.
int64_t blendAmountOf(const RayKernel& k) { return clampInt64(truncToInt32(k.p[kParamTextureAmount]), -(1 << 20), 1 << 20); }

// Whether the kernel's texture reads the slots of the extremes (argminA ..
// argsym); the statistics of most settings can leave them out.
bool textureReadsSlots(const RayKernel& k) {
  const int32_t mode = textureMode(k.p[kParamTextureMode]);
  return blendAmountOf(k) != 0 && (mode == 0 || mode == 1 || mode == 4 || mode == 7);
}

// The texture of a pixel blended into its core (amount != 0).
template <typename PerWeight>
void applyTexture(const RayKernel& k, const RayStats& st, const Derived& d, const int64_t core[3],
                  int64_t amount, const PerWeight& perWeight, int16_t* out) {
  Texture<PerWeight> tex{st, d, core, k.p[kParamLinesMode], perWeight, 0, 0, 0};
  rgbToHsvInt(static_cast<int32_t>(core[0]), static_cast<int32_t>(core[1]),
              static_cast<int32_t>(core[2]), tex.H, tex.Sat, tex.V);
  int64_t C[3];
  const int32_t mode = textureMode(k.p[kParamTextureMode]);
  const int64_t l = tex.apply(mode, amount, C);
  if (hsvTexture(mode, k.p[kParamLinesMode])) {
    int32_t r, g, b;
    hsvToRgbInt(static_cast<int32_t>(C[0]), static_cast<int32_t>(C[1]), static_cast<int32_t>(C[2]), r, g, b);
    C[0] = r, C[1] = g, C[2] = b;
  }
  blendTexture(l, C, core, out);
}

// Everything after the statistics.
template <typename PerWeight>
void finishStats(const RayKernel& k, const RayStats& st, const PerWeight& perWeight, int16_t* out) {
  const int64_t amount = blendAmountOf(k);
  const Derived d = derive(st, perWeight, k.p[kParamSideMix], amount != 0);
  int64_t core[3];
  lineBlend(d, k.p[kParamLinesMode], k.p[kParamBlur], core);

  if (amount == 0) {
    for (int c = 0; c < 3; ++c) out[c] = static_cast<int16_t>(core[c]);
    return;
  }
  applyTexture(k, st, d, core, amount, perWeight, out);
}

template <typename PerWeight>
void finishPixel(const RayKernel& k, RayStats& st, const PerWeight& perWeight, int16_t* out) {
  gatherStats(st);
  finishStats(k, st, perWeight, out);
}

template <typename Addressing>
void fractalCompute(const RayKernel& k, const Addressing& address, const int16_t* input,
                    const int16_t* centre, int16_t* out) {
  RayStats st;
  sumRays(k, address, input, centre, st);
  finishPixel(k, st, PlainDivision{k.totalWeight}, out);
}

// Rows from a padded input: every pixel through the per-row offset tables.
// Where the total weight and the step weights allow (see fractal_tile_sums.h)
// the sums of a whole tile run in 32 bits, in vectors.
constexpr int32_t kMaxTileWeight = 65535;

bool tilesExact(const RayKernel& k) {
  if (k.totalWeight > kMaxTileWeight) return false;
  for (int32_t s = 0; s < k.stepCount; ++s)
    if (k.stepWeights[s] < 0 || k.stepWeights[s] > INT16_MAX) return false;
  return true;
}

// The positions of the extremes of pixel j of a tile, with its sums when
// `withSums`: what the textures read besides the derived terms.
void pixelPositions(const TileStats& ts, const TileSums& sums, int32_t j, bool withSums, RayStats& st) {
  if (withSums) {
    for (int o = 0; o < kRaySlots; ++o) {
      for (int c = 0; c < 3; ++c) {
        st.a[c][o] = sums.a[o][c][j];
        st.b[c][o] = sums.b[o][c][j];
      }
    }
  }
  for (int c = 0; c < 3; ++c) {
    st.argminA[c] = ts.argminA[c][j];
    st.argmaxB[c] = ts.argmaxB[c][j];
    st.argsym[c] = ts.argsym[c][j];
  }
  st.argmaxS0 = ts.argmaxS[0][j];
  st.argmaxA1 = ts.argmaxA[1][j];
  st.argmaxS1 = ts.argmaxS[1][j];
  st.argminS2 = ts.argminS[2][j];
}

// The statistics of pixel j of a tile, with its sums when `withSums`.
void pixelStats(const TileStats& ts, const TileSums& sums, int32_t j, bool withSums, RayStats& st) {
  pixelPositions(ts, sums, j, withSums, st);
  for (int c = 0; c < 3; ++c) {
    st.minA[c] = ts.minA[c][j];
    st.maxA[c] = ts.maxA[c][j];
    st.minB[c] = ts.minB[c][j];
    st.maxB[c] = ts.maxB[c][j];
    st.minS[c] = ts.minS[c][j];
    st.maxS[c] = ts.maxS[c][j];
    st.total[c] = ts.total[c][j];
    st.lowSum[c] = ts.lowSum[c][j];
    st.highSum[c] = ts.highSum[c][j];
  }
}

static_assert(kHsvBlock == kTile, "a tile's textures convert in one block");

// The step after a tile's statistics: the blend in lanes where the form has
// them, then the textures (their HSV conversions in blocks); else everything
// per pixel.
class TileFinish {
 public:
  TileFinish(const RayKernel& k, KernelForm form)
      : k_(k),
        form_(form),
        amount_(blendAmountOf(k)),
        mode_(textureMode(k.p[kParamTextureMode])),
        perWeight_(k.totalWeight),
        blendTile_(k.totalWeight != 0 ? tileBlendFor(form) : nullptr),
        sumsRead_(amount_ != 0 && mode_ == 7),
        hsv_(hsvTexture(mode_, k.p[kParamLinesMode])) {
    const int64_t mix = sideMixOf(k.p[kParamSideMix]);
    settings_ = {static_cast<double>(100 - mix), static_cast<double>(2 * mix), static_cast<double>(k.totalWeight),
                 smoothnessOf(k.p[kParamBlur]), k.p[kParamLinesMode] == 2, k.p[kParamLinesMode] == 0};
  }

  // Pixels 0..count - 1; `sums` is read by the textures only.
  void run(const TileStats& ts, const TileSums& sums, int32_t count, int16_t* out) {
    if (!blendTile_) {
      RayStats st;
      for (int32_t j = 0; j < count; ++j) {
        pixelStats(ts, sums, j, amount_ != 0, st);
        finishStats(k_, st, perWeight_, out + 3 * j);
      }
      return;
    }
    blendTile_(settings_, ts, amount_ != 0, blend_);
    if (amount_ == 0) {
      for (int32_t j = 0; j < count; ++j)
        for (int c = 0; c < 3; ++c) out[3 * j + c] = static_cast<int16_t>(blend_.core[c][j]);
      return;
    }
    textureTile(ts, sums, count, out);
  }

 private:
  // The textures after the blend in lanes: the cores' HSV and the colours'
  // way back to RGB in blocks, the rest pixel by pixel. The blocks' unused
  // tail keeps values of earlier tiles (or the zeros of the start), which
  // are in the conversions' ranges.
  void textureTile(const TileStats& ts, const TileSums& sums, int32_t count, int16_t* out) {
    switch (mode_) {
      case 0: return textureTileOf<0>(ts, sums, count, out);
      case 1: return textureTileOf<1>(ts, sums, count, out);
      case 2: return textureTileOf<2>(ts, sums, count, out);
      case 3: return textureTileOf<3>(ts, sums, count, out);
      case 4: return textureTileOf<4>(ts, sums, count, out);
      case 5: return textureTileOf<5>(ts, sums, count, out);
      case 6: return textureTileOf<6>(ts, sums, count, out);
      case 7: return textureTileOf<7>(ts, sums, count, out);
      default: return textureTileOf<-1>(ts, sums, count, out);  // the core itself
    }
  }

  // With the mode fixed the texture's own steps inline into the loop.
  template <int32_t Mode>
  void textureTileOf(const TileStats& ts, const TileSums& sums, int32_t count, int16_t* out) {
    // The extremes' positions, and the terms beyond hi, lo and mean, are
    // read by a few textures only.
    constexpr bool positionsRead = Mode == 0 || Mode == 1 || Mode == 4 || Mode == 7;
    constexpr bool sideTermsRead = Mode == 4 || Mode == 6;
    if (hsv_) {
      for (int c = 0; c < 3; ++c) std::copy(blend_.core[c], blend_.core[c] + count, cores_.c[c]);
      rgbToHsvBlock(form_, cores_, coreHsv_);
    }
    RayStats st;
    for (int32_t j = 0; j < count; ++j) {
      if (positionsRead) pixelPositions(ts, sums, j, sumsRead_, st);
      Derived d;
      int64_t core[3];
      for (int c = 0; c < 3; ++c) {
        d.hi[c] = static_cast<int64_t>(blend_.hi[c][j]);
        d.lo[c] = static_cast<int64_t>(blend_.lo[c][j]);
        d.mean[c] = static_cast<int64_t>(blend_.mean[c][j]);
        if (sideTermsRead) {
          d.side[c] = static_cast<int64_t>(blend_.side[c][j]);
          d.bmin[c] = static_cast<int64_t>(blend_.bmin[c][j]);
          d.avgHigh[c] = static_cast<int64_t>(blend_.avgHigh[c][j]);
          d.avgLow[c] = static_cast<int64_t>(blend_.avgLow[c][j]);
        }
        core[c] = blend_.core[c][j];
      }
      const Texture<WeightDivisor> tex{st, d, core, k_.p[kParamLinesMode], perWeight_,
                                       coreHsv_.c[0][j], coreHsv_.c[1][j], coreHsv_.c[2][j]};
      int64_t C[3];
      const int64_t l = tex.apply(Mode, amount_, C);
      if (!hsv_) {
        blendTexture(l, C, core, out + 3 * j);
        continue;
      }
      // The HSV textures' amounts are the blend amount (at most 2^20 in
      // magnitude) or, mixed by the saturation, it and a third or a
      // thirtieth of it, times at most 32767 / 21844: within 2^21.
      amounts_[j] = static_cast<int32_t>(l);
      for (int c = 0; c < 3; ++c) colourHsv_.c[c][j] = static_cast<int32_t>(C[c]);
    }
    if (!hsv_) return;
    hsvToRgbBlock(form_, colourHsv_, colour_);
    blendBlock(form_, amounts_, colour_, cores_, blended_);
    for (int32_t j = 0; j < count; ++j)
      for (int c = 0; c < 3; ++c) out[3 * j + c] = static_cast<int16_t>(blended_.c[c][j]);
  }

  const RayKernel& k_;
  KernelForm form_;
  int64_t amount_;
  int32_t mode_;
  WeightDivisor perWeight_;
  TileBlendFn blendTile_;  // nullptr: everything per pixel
  bool sumsRead_;          // only the symmetry texture reads the sums
  bool hsv_;               // a texture made in HSV (hsvTexture)
  TileBlendSettings settings_;
  TileBlend blend_;
  HsvPlanes cores_{}, coreHsv_{}, colourHsv_{}, colour_{}, blended_{};
  int32_t amounts_[kHsvBlock]{};
};

template <typename Sample>
void fractalTiles(const RayKernel& k, const PaddedInput& in, const Sample* const rowPlanes[3],
                  const RowOffsets& offsets, int16_t* outRow) {
  const int32_t N = k.stepCount;
  std::vector<int16_t> weights(static_cast<size_t>(offsets.steps), 0);
  for (int32_t s = 0; s < N; ++s) weights[s] = static_cast<int16_t>(k.stepWeights[s]);
  std::vector<int32_t> pairs(static_cast<size_t>(offsets.steps / 2));
  for (size_t p = 0; p < pairs.size(); ++p)
    pairs[p] = static_cast<int32_t>(static_cast<uint16_t>(weights[2 * p]) |
                                    (static_cast<uint32_t>(static_cast<uint16_t>(weights[2 * p + 1])) << 16));
  const TileSteps steps{offsets.forward.data(), offsets.backward.data(), pairs.data(), weights.data(),
                        offsets.steps};
  const KernelForm form = activeKernelForm();
  const TileSumsFn<Sample> sumTile = tileSumsFor<Sample>(form);
  const TilePairSumsFn<Sample> sumPair = tilePairSumsFor<Sample>(form);
  const TileRunSumsFn<Sample> sumRun = tileRunSumsFor<Sample>(form);
  const TileStatsFn statsOfTile =
      tileStatsExact(in.maxAbs(), k.totalWeight) ? tileStatsFor(form, textureReadsSlots(k)) : nullptr;
  const WeightDivisor perWeight(k.totalWeight);
  TileFinish finish(k, form);
  // A run's sums are too large for a host thread's stack.
  const std::unique_ptr<TileSums[]> sums(new TileSums[kTileRun]);
  TileStats ts{};  // zeros where the statistics leave out the slots
  RayStats st;
  const auto finishTile = [&](const TileSums& tile, int32_t column) {
    const int32_t count = std::min(kTile, in.width() - column);
    int16_t* out = outRow + 3 * int64_t{column};
    if (statsOfTile) {
      statsOfTile(tile, ts);
      finish.run(ts, tile, count, out);
      return;
    }
    for (int32_t j = 0; j < count; ++j) {
      for (int o = 0; o < kRaySlots; ++o) {
        for (int c = 0; c < 3; ++c) {
          st.a[c][o] = tile.a[o][c][j];
          st.b[c][o] = tile.b[o][c][j];
        }
      }
      finishPixel(k, st, perWeight, out + 3 * j);
    }
  };
  // Tiles go in runs, then in pairs, a last odd one alone. A group starts
  // only where its last tile has a pixel of the row, so it reads at most
  // kTile - 1 pixels past the row (kRowOverhang).
  const auto fits = [&](int32_t column, int32_t tiles) { return column + (tiles - 1) * kTile < in.width(); };
  for (int32_t column = 0; column < in.width();) {
    const Sample* planes[3] = {rowPlanes[0] + column, rowPlanes[1] + column, rowPlanes[2] + column};
    const int32_t tiles = fits(column, kTileRun) ? kTileRun : fits(column, 2) ? 2 : 1;
    if (tiles == kTileRun)
      sumRun(planes, steps, sums.get());
    else if (tiles == 2)
      sumPair(planes, steps, sums.get());
    else
      sumTile(planes, steps, sums[0]);
    for (int32_t t = 0; t < tiles; ++t) finishTile(sums[t], column + t * kTile);
    column += tiles * kTile;
  }
}

// The same sums pixel by pixel in 64 bits, for kernels beyond the tiles' range.
template <typename Sample>
void fractalPixelsPadded(const RayKernel& k, const PaddedInput& in, const Sample* const planes[3],
                         const RowOffsets& offsets, int16_t* outRow) {
  const int32_t N = k.stepCount;
  const int32_t* w = k.stepWeights.data();
  const WeightDivisor perWeight(k.totalWeight);
  RayStats st;
  for (int32_t column = 0; column < in.width(); ++column) {
    for (int o = 0; o < kRaySlots; ++o) {
      const int32_t* fwd = offsets.forward.data() + static_cast<size_t>(o) * offsets.steps;
      const int32_t* bwd = offsets.backward.data() + static_cast<size_t>(o) * offsets.steps;
      for (int c = 0; c < 3; ++c) {
        const Sample* p = planes[c] + column;
        int64_t a = 0, b = 0;
        for (int32_t s = 0; s < N; ++s) {
          a += int64_t{w[s]} * p[fwd[s]];
          b += int64_t{w[s]} * p[bwd[s]];
        }
        st.a[c][o] = a;
        st.b[c][o] = b;
      }
    }
    finishPixel(k, st, perWeight, outRow + 3 * int64_t{column});
  }
}

void passThrough(const int16_t* in, int16_t* out) {
  for (int c = 0; c < 3; ++c) out[c] = toSample15(int64_t{in[c]} * kByteStep);
}

}  // namespace

void fractalFinishTile(const RayKernel& k, KernelForm form, const TileStats& stats, const TileSums& sums,
                       int32_t count, int16_t* out) {
  TileFinish(k, form).run(stats, sums, count, out);
}

int fractalPixelReference(const RayKernel& k, int32_t row, int32_t column,
                          const int16_t* input, int16_t* output) {
  if (!k.dirty) return 0;
  const int64_t i = int64_t{k.width} * row + column;
  if (k.effectiveRadius < 4) {
    passThrough(input + 3 * i, output + 3 * i);
    return 1;
  }
  fractalCompute(k, ClampedAddressing(k, row, column), input, input + 3 * i, output + 3 * i);
  return 1;
}

int fractalPixel(const RayKernel& k, int32_t row, int32_t column, const int16_t* input,
                 int16_t* output) {
  if (!k.dirty) return 0;
  const int64_t i = int64_t{k.width} * row + column;
  if (k.effectiveRadius < 4) {
    passThrough(input + 3 * i, output + 3 * i);
    return 1;
  }
  if (nearBorder(k, row, column)) {
    fractalCompute(k, ClampedAddressing(k, row, column), input, input + 3 * i,
                   output + 3 * i);
  } else {
    fractalCompute(k, InteriorAddressing{k.linearOffset.data()}, input, input + 3 * i,
                   output + 3 * i);
  }
  return 1;
}

int fractalRow(const RayKernel& k, const PaddedInput& in, int32_t row, int16_t* output) {
  if (!k.dirty) return 0;
  int16_t* outRow = output + 3 * int64_t{in.width()} * row;
  if (k.effectiveRadius < 4) {
    const int16_t* inRow = in.source() + 3 * int64_t{in.width()} * row;
    for (int32_t column = 0; column < in.width(); ++column) passThrough(inRow + 3 * column, outRow + 3 * column);
    return 1;
  }
  const bool tiled = tilesExact(k);
  RowOffsets offsets;
  offsets.build(k, in, row, tiled);
  withRowPlanes(in, row, [&](const auto& planes) {
    if (tiled)
      fractalTiles(k, in, planes, offsets, outRow);
    else
      fractalPixelsPadded(k, in, planes, offsets, outRow);
  });
  return 1;
}

}  // namespace lumivex

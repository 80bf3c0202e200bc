/*
 * Computes one output pixel from weighted sums along 16 rays and their mirror images through the
 * pixel. The sums are reduced to extremes, means and slot positions, from which a core colour is
 * blended out of the mean, the bright and the dark extremes. A texture colour chosen by mode is
 * then mixed into that core. Both entry points share this path and differ only in addressing: the
 * reference clamps every coordinate, while the other uses linear offsets away from the borders.
 */
#include "engine/fractal_pixel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/hsv_int.h"
#include "engine/kernel_math.h"

namespace lumivex {

namespace {

// The statistics are kept in 64 bits: with 8-bit inputs and the pipeline's
// radii they never leave the int32 range, so the results equal the int32
// arithmetic, and for extreme radii or out-of-range inputs they stay defined.
struct RayStats {
  // First index the channel, second the slot: a holds the forward ray's weighted sum, b that of
  // the opposite ray.
  int64_t a[3][16], b[3][16];
  int64_t minA[3], maxA[3], minB[3], maxB[3], minS[3], maxS[3];
  // Slot positions are kept just for the channels that the texture modes read, hence the single
  // fields beside the arrays.
  int32_t argminA[3], argmaxA1, argmaxB[3], argmaxS0, argmaxS1, argminS2, argsym[3];
  int64_t total[3], lowSum[3], highSum[3];

  int64_t s(int c, int o) const { return a[c][o] + b[c][o]; }
};

// Coordinates are limited to 0..height-2 and 0..width-2, so with width 100 the last column read is
// 98. An image one pixel wide or high still gets index 0.
struct ClampedAddressing {
  const RayKernel& k;
  int64_t row, column, maxRow, maxColumn;

  ClampedAddressing(const RayKernel& kernel, int32_t r, int32_t c)
      : k(kernel), row(r), column(c), maxRow(std::max(kernel.height - 2, 0)),
        maxColumn(std::max(kernel.width - 2, 0)) {}

  const int16_t* at(const int16_t* input, int64_t r, int64_t c) const {
    r = clampInt64(r, 0, maxRow);
    c = clampInt64(c, 0, maxColumn);
    return input + 3 * (r * k.width + c);
  }
  const int16_t* forward(const int16_t* input, const int16_t*, size_t i) const {
    return at(input, row + k.dy[i], column + k.dx[i]);
  }
  const int16_t* backward(const int16_t* input, const int16_t*, size_t i) const {
    return at(input, row - k.dy[i], column - k.dx[i]);
  }
};

// Skips the clamping, so it may be used only where nearBorder is false. The offsets count pixels;
// the factor 3 turns them into interleaved samples.
struct InteriorAddressing {
  const std::ptrdiff_t* offsets;
  const int16_t* forward(const int16_t*, const int16_t* centre, size_t i) const {
    return centre + 3 * offsets[i];
  }
  const int16_t* backward(const int16_t*, const int16_t* centre, size_t i) const {
    return centre - 3 * offsets[i];
  }
};

template <typename Addressing>
void sumRays(const RayKernel& k, const Addressing& address, const int16_t* input,
             const int16_t* centre, RayStats& st) {
  const int32_t N = k.stepCount;
  const int32_t* w = k.stepWeights.data();
  for (int o = 0; o < 16; ++o) {
    int64_t a0 = 0, a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
    // The tables hold N consecutive steps per slot: with N = 10, slot 3 uses entries 30 to 39. The
    // weights depend on the step alone and serve all slots.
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
// only when it is strictly better.
void gatherStats(RayStats& st) {
  // Slot 0 seeds the extremes but not the sums, because the loop below visits slot 0 again: it
  // adds to the total there, while the strict comparisons leave the extremes unchanged.
  for (int c = 0; c < 3; ++c) {
    st.minA[c] = st.maxA[c] = st.a[c][0];
    st.minB[c] = st.maxB[c] = st.b[c][0];
    st.minS[c] = st.maxS[c] = st.s(c, 0);
    st.argminA[c] = st.argmaxB[c] = st.argsym[c] = 0;
    st.total[c] = 0;
    st.lowSum[c] = st.highSum[c] = 0;
  }
  st.argmaxA1 = st.argmaxS0 = st.argmaxS1 = st.argminS2 = 0;
  for (int o = 0; o < 16; ++o) {
    for (int c = 0; c < 3; ++c) {
      const int64_t a = st.a[c][o], b = st.b[c][o], s = a + b;
      if (a < st.minA[c]) {
        st.minA[c] = a;
        st.argminA[c] = o;
      }
      if (a > st.maxA[c]) {
        st.maxA[c] = a;
        if (c == 1) st.argmaxA1 = o;
      }
      st.minB[c] = std::min(st.minB[c], b);
      if (b > st.maxB[c]) {
        st.maxB[c] = b;
        st.argmaxB[c] = o;
      }
      if (s < st.minS[c]) {
        st.minS[c] = s;
        if (c == 2) st.argminS2 = o;
      }
      if (s > st.maxS[c]) {
        st.maxS[c] = s;
        if (c == 0) st.argmaxS0 = o;
        if (c == 1) st.argmaxS1 = o;
      }
      st.total[c] += s;
    }
  }
  for (int c = 0; c < 3; ++c) {
    // An absolute difference is never negative, so -1 marks that no slot has been taken yet.
    // argsym ends as the first slot whose two opposite rays differ least.
    int64_t bestAsym = -1;
    for (int o = 0; o < 16; ++o) {
      const int64_t a = st.a[c][o], b = st.b[c][o];
      st.lowSum[c] += std::min(a, b);
      st.highSum[c] += std::max(a, b);
      const int64_t asym = a > b ? a - b : b - a;
      if (bestAsym < 0 || asym < bestAsym) {
        bestAsym = asym;
        st.argsym[c] = o;
      }
    }
  }
}

// Division by the total weight; a kernel without weight yields 0.
inline int64_t perWeight(int64_t v, int32_t tw) { return tw != 0 ? v / tw : 0; }

// Pair sums are scaled by 64 and averages of single rays by 128, which puts both on one scale. If
// tw is the sum of the step weights, a uniform input of 255 gives a mean of 510 * 64 = 32640, the
// value passThrough gets from 255 * 128. side and bmin are single rays scaled by 64, so they reach
// half of that.
struct Derived {
  int64_t hi[3], lo[3], mean[3], side[3], bmin[3], avgHigh[3], avgLow[3];
};

Derived derive(const RayStats& st, int32_t tw, double sideMix) {
  // The settings give 0..511; the limit keeps the 64-bit products in range
  // for any value.
  const int64_t mix = clampInt64(truncToInt32(sideMix), -16384, 16384);
  Derived d;
  for (int c = 0; c < 3; ++c) {
    const int64_t lowSide = std::min(st.minA[c], st.minB[c]);
    const int64_t highSide = std::max(st.maxA[c], st.maxB[c]);
    // Mixes the pair extreme with the single-ray extreme, doubled to match a pair. For mix 50,
    // minS 200 and lowSide 80 this is (50 * 200 + 100 * 80) / 100 = 180; a mix above 100
    // extrapolates.
    const int64_t LO = ((100 - mix) * st.minS[c] + 2 * mix * lowSide) / 100;
    const int64_t HI = ((100 - mix) * st.maxS[c] + 2 * mix * highSide) / 100;
    d.hi[c] = perWeight(HI * 64, tw);
    d.lo[c] = perWeight(LO * 64, tw);
    d.mean[c] = perWeight(st.total[c] * 64, tw) / 16;
    d.side[c] = perWeight(highSide * 64, tw);
    d.bmin[c] = perWeight(st.minB[c] * 64, tw);
    d.avgHigh[c] = perWeight(st.highSum[c] * 128, tw) / 16;
    d.avgLow[c] = perWeight(st.lowSum[c] * 128, tw) / 16;
  }
  return d;
}

// Weighted average of mean, hi and lo. The weight of the mean grows with the square of blur, those
// of the extremes with the 2.5th power of their average distance from the mean. At blur 80 the
// mean weighs 80.01; a distance of 4000 on the bright side gives bright = 4 and pb = 32.
void lineBlend(const Derived& d, double linesMode, double blur, int64_t core[3]) {
  const double b = blur / 80;
  // The added 0.01 keeps the divisor above zero when blur is 0 and the area is flat.
  const double Q = b * b * 80 + 0.01;
  double bright = ((d.hi[0] - d.mean[0]) / 1000.0 + (d.hi[1] - d.mean[1]) / 1000.0 +
                   (d.hi[2] - d.mean[2]) / 1000.0) /
                  3;
  double dark = ((d.mean[0] - d.lo[0]) / 1000.0 + (d.mean[1] - d.lo[1]) / 1000.0 +
                 (d.mean[2] - d.lo[2]) / 1000.0) /
                3;
  if (linesMode == 2) bright = 0;
  if (linesMode == 0) dark = 0;
  // A negative base raised to 2.5 would be NaN and spoil the blend, so the distances are cut at 0
  // first.
  bright = std::max(bright, 0.0);
  dark = std::max(dark, 0.0);
  const double pb = std::pow(bright, 2.5);
  const double pd = std::pow(dark, 2.5);
  for (int c = 0; c < 3; ++c) {
    const double v = (d.mean[c] * Q + d.hi[c] * pb + d.lo[c] * pd) / (Q + pb + pd);
    core[c] = clampInt64(truncToInt32(v), 0, 32767);
  }
}

// P is the same setting that lineBlend takes as linesMode. H, Sat and V describe the core colour
// and must be filled in before apply is called.
struct Texture {
  const RayStats& st;
  const Derived& d;
  const int64_t* core;
  double P;
  int32_t tw;
  int32_t H, Sat, V;

  int64_t inv(int64_t v) const { return P > 1 ? 32767 - v : v; }
  // The blend amount rises with the core's saturation: l = 90 gives 45 for a grey core and 135 at
  // full saturation. amountB starts lower, at 4 for the same l, and reaches the same top.
  int64_t amountA(int64_t l) const { return ((l / 3) * (32767 - Sat) + l * Sat) / 21844; }
  int64_t amountB(int64_t l) const { return ((l / 30) * (32767 - Sat) + l * Sat) / 21844; }
  // Pulls the value down for dark cores: V = 0 gives 0, V = 4096 turns 8192 into 6144, and from V
  // = 8192 on the value passes unchanged.
  int64_t damp(int64_t v) const { return V < 8192 ? ((v - V + 8192) * V) / 8192 : v; }
  int64_t wave(double x, int64_t hs) const {
    if (hs == 0) return 0;
    return clampInt64(truncToInt32((0.5 - 0.5 * std::cos(x)) * 32767), 0, 32767);
  }
  void fromHsv(int64_t h, int64_t s, int64_t v, int64_t C[3]) const {
    int32_t r, g, b;
    hsvToRgbInt(saturateToInt32(h), saturateToInt32(s), saturateToInt32(v), r, g, b);
    C[0] = r;
    C[1] = g;
    C[2] = b;
  }

  // Computes the texture colour C of `mode` and returns the blend amount.
  int64_t apply(int32_t mode, int64_t l, int64_t C[3]) const {
    const int64_t D = (d.hi[0] - d.lo[0]) + (d.hi[1] - d.lo[1]) + (d.hi[2] - d.lo[2]);
    const int64_t Hs = d.hi[0] + d.hi[1] + d.hi[2];
    switch (mode) {
      case 0: {
        // Six slot numbers of at most 15 add up to 90 at most, so the value stays at or below
        // 30719 without a clamp.
        const int64_t sum = int64_t{st.argmaxS1} + st.argmaxS0 + st.argminS2 + st.argmaxA1 +
                            st.argminA[2] + st.argminA[0];
        fromHsv(H, Sat, sum * 32767 / 96, C);
        return amountA(l);
      }
      case 1: {
        const int64_t turn = int64_t{st.argmaxS0} - st.argmaxS1 - st.argminA[2] -
                             st.argminA[0] + st.argminS2 + st.argmaxA1;
        // The signed slot sum lies within -45..45. A turn of 10 gives 10239, and from 32 on in
        // either direction the limit below holds the value at 32767.
        const int64_t x = (turn * 32767 / 16) / 2;
        const int64_t v = std::min<int64_t>(x < 0 ? -x : x, 32767);
        // Below half brightness the saturation fades in proportion to V, so a black core gets a
        // grey texture.
        const int64_t sat = V < 16383 ? (int64_t{2} * Sat * V) / 32767 : Sat;
        fromHsv(H, sat, v, C);
        return l;
      }
      case 2:
        fromHsv(H, Sat, inv(clampInt64(D, 0, 32767)), C);
        return amountA(l);
      case 3: {
        // A spread equal to Hs runs through two full waves; a ratio of 0.25 gives an angle of pi,
        // the first crest.
        const double x = hsRatio(D, Hs) * (4 * kPi);
        fromHsv(H, Sat, inv(wave(x, Hs)), C);
        return amountB(l);
      }
      case 4: {
        double a = 5.0 * D;
        // The slot positions choose only the signs. Both comparisons are strict, so slot 8 takes
        // the minus sign in all six lines.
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
          // A flat channel contributes 32767, and each unit that lo lies below the mean takes away
          // 14: a gap of 1000 leaves 18767.
          for (int c = 0; c < 3; ++c) sum += (d.lo[c] - d.mean[c]) * 14 + 32767;
          fromHsv(H, Sat, damp(sum / 3), C);
          return amountB(l);
        }
        for (int c = 0; c < 3; ++c) {
          // C is not limited here and may leave the sample range. The second form pushes away from
          // the core: mean 10000 and core 11000 give 2000.
          C[c] = P == 0 ? (12 * d.hi[c] - 65534) / 2 - 4 * d.mean[c]
                        : 9 * d.mean[c] - 8 * core[c];
        }
        return l;
      case 6:
        for (int c = 0; c < 3; ++c) {
          if (P == 2) {
            C[c] = 5 * d.lo[c] - 4 * d.avgLow[c];
          } else if (P == 0) {
            // In a flat area of 20000 both averages equal the mean and the result is 2 * 20000 -
            // 32767 = 7233.
            C[c] = 5 * d.avgHigh[c] - 3 * d.mean[c] - 32767;
          } else {
            C[c] = 15 * d.avgLow[c] - 13 * d.avgHigh[c] + 32767;
          }
        }
        return l;
      case 7:
        for (int c = 0; c < 3; ++c) {
          const int a = st.argsym[c];
          // The mask wraps round the 16 slots: for a = 1 the slot two before is 15.
          const int64_t next = st.s(c, (a + 2) & 15), here = st.s(c, a),
                        prev = st.s(c, (a - 2) & 15);
          int64_t x = next;
          if (P == 2) x = std::min({next, here, prev});
          if (P == 0) x = std::max({next, here, prev});
          C[c] = perWeight(x * 64, tw);
        }
        return l;
      default:
        // An unknown mode returns the core itself, so the later blend leaves it unchanged whatever
        // the amount.
        for (int c = 0; c < 3; ++c) C[c] = core[c];
        return l;
    }
  }

  static double hsRatio(int64_t D, int64_t Hs) {
    return Hs != 0 ? static_cast<double>(D) / static_cast<double>(Hs) : 0;
  }
};

// Only whole numbers select a mode: 2.5 truncates to 2, differs from the input and gives -1, as
// does NaN.
int32_t textureMode(double m) {
  const int32_t mode = truncToInt32(m);
  return static_cast<double>(mode) == m ? mode : -1;
}

template <typename Addressing>
void fractalCompute(const RayKernel& k, const Addressing& address, const int16_t* input,
                    const int16_t* centre, int16_t* out) {
  RayStats st;
  sumRays(k, address, input, centre, st);
  gatherStats(st);
  const int32_t tw = k.totalWeight;
  const Derived d = derive(st, tw, k.p[5]);
  int64_t core[3];
  lineBlend(d, k.p[2], k.p[8], core);

  // The settings give at most about 1155; the limit keeps products in range.
  const int64_t amount = clampInt64(truncToInt32(k.p[6]), -(1 << 20), 1 << 20);
  // The core is already limited to 0..32767, so the narrowing cast loses nothing and the HSV
  // conversion can be skipped.
  if (amount == 0) {
    for (int c = 0; c < 3; ++c) out[c] = static_cast<int16_t>(core[c]);
    return;
  }
  Texture tex{st, d, core, k.p[2], tw, 0, 0, 0};
  rgbToHsvInt(static_cast<int32_t>(core[0]), static_cast<int32_t>(core[1]),
              static_cast<int32_t>(core[2]), tex.H, tex.Sat, tex.V);
  int64_t C[3];
  const int64_t l = tex.apply(textureMode(k.p[7]), amount, C);
  // The amount is a percentage that may exceed 100 and then overshoots the texture colour: l =
  // 150, C = 20000 and core = 10000 give 25000.
  for (int c = 0; c < 3; ++c) out[c] = toSample15((l * C[c] + (100 - l) * core[c]) / 100);
}

// With width 100 and R = 10 the interior columns are 10 to 88. A reach of 10 from column 88 ends
// at 98, the last column that clamped addressing would read.
bool nearBorder(const RayKernel& k, int32_t row, int32_t column) {
  const int64_t R = k.effectiveRadius;
  return column < R || row < R || column > int64_t{k.width} - R - 2 ||
         row > int64_t{k.height} - R - 2;
}

void passThrough(const int16_t* in, int16_t* out) {
  for (int c = 0; c < 3; ++c) out[c] = toSample15(int64_t{in[c]} * 128);
}

}  // namespace

// Returns 0 and leaves the output untouched when the kernel is not dirty, otherwise 1 after
// writing three samples. A radius below 4 only rescales the input.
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

// Must keep the same early exits as fractalPixelReference; only the addressing may differ, and
// nearBorder decides that for each pixel.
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

}  // namespace lumivex

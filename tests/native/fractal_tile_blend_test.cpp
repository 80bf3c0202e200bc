// The lines' blend in double lanes against the per-pixel code: the power
// x^2.5 bit for bit over its hard cases, and whole tiles of statistics
// (random, flat, extreme) in every kernel form.
#include "engine/rows/fractal_tile_blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/exactmath/double_bits.h"
#include "engine/exactmath/exact_math.h"
#include "engine/ops/fractal_pixel.h"
#include "kernel_fixtures.h"

namespace lumivex {
namespace {

// Values the lanes must settle as exactPow does: the powers of the blend's
// own quotients, random doubles over and beyond the fast range, results that
// are doubles or midpoints between two (t^5 for whole t, which the rounding
// test can never decide), the range's edges, zeros, subnormals and
// non-finite values.
std::vector<double> powerCases() {
  std::vector<double> x;
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {0.0, -0.0, 1.0, 2.0, 0.25, 0x1p-1074, 0x1p-1022, 0x1.8p-1050, 0x1p-300, 0x1p300,
                   std::numeric_limits<double>::max(), 1e308, inf, -inf, -1.0, -0x1p-1074,
                   std::numeric_limits<double>::quiet_NaN()}) {
    x.push_back(v);
    x.push_back(std::nextafter(v, inf));
    x.push_back(std::nextafter(v, -inf));
  }
  for (int64_t k = 0; k < 100000; ++k) x.push_back(double(k) / 1000.0 / 3);
  // t^2 for whole t: t^5 needs up to 5 log2 t bits; from t = 1553 on, odd t
  // give 54 bits, an exact midpoint. Scaled by powers of 4 the results
  // scale by powers of 2.
  for (int64_t t = 1; t < 1800; ++t)
    for (int e : {-140, -60, 0, 50, 140}) x.push_back(std::ldexp(double(t * t), 2 * e));
  // (2^52 + j)^2.5 = 2^130 + 5 j 2^77 + 1.875 j^2 2^26 + ...: for odd j a
  // midpoint plus about j^2 2^-104 of the result, within the fast path's
  // error bound.
  for (int64_t j = -200; j <= 200; ++j)
    for (int e : {-140, -30, 0, 60}) x.push_back(std::ldexp(double((int64_t{1} << 52) + j), 2 * e));
  std::mt19937_64 rng(25);
  for (int i = 0; i < 150000; ++i) {
    const double m = 1 + double(rng() >> 11) * 0x1p-53;
    x.push_back(std::ldexp(m, int(rng() % 700) - 350));
  }
  for (int i = 0; i < 2000; ++i) x.push_back(std::ldexp(double(rng() >> 12), -1074));  // subnormals
  return x;
}

TEST(TileBlendBitExact, PowerLanesGiveExactPow) {
  const std::vector<double> x = powerCases();
  std::vector<double> expected(x.size()), got(x.size());
  for (size_t i = 0; i < x.size(); ++i) expected[i] = exactPow(x[i], 2.5);
  for (KernelForm form : {KernelForm::sse2, KernelForm::avx2, KernelForm::avx512vnni}) {
    if (!processorRuns(form)) continue;
    SCOPED_TRACE(kernelFormName(form));
    // Odd lengths leave partial vectors at the end.
    powTwoAndAHalf(form, x.data(), got.data(), x.size() - 3);
    int wrong = 0;
    for (size_t i = 0; i + 3 < x.size() && wrong < 10; ++i) {
      if (bitsOf(got[i]) != bitsOf(expected[i]) && (got[i] == got[i] || expected[i] == expected[i]))
        ADD_FAILURE() << "pow(" << std::hexfloat << x[i] << ", 2.5) = " << got[i] << ", expected " << expected[i],
            ++wrong;
    }
  }
}

// Statistics of a tile as sums of samples up to `maxAbs` weighted by
// `totalWeight` give them, or anything in int32 when `anyInt32` (the blend
// alone must stay exact there). A third of the pixels are flat or nearly
// so: no lines, the blend's weights 0 or tiny, the result close to a whole
// number, where a changed order of operations shows first.
void randomTile(std::mt19937& rng, int64_t maxAbs, int32_t totalWeight, bool anyInt32, TileStats& t,
                TileSums& sums) {
  const int64_t m = anyInt32 ? INT32_MAX / 2 : maxAbs * totalWeight;
  auto in = [&](int64_t limit) {
    return int32_t(std::uniform_int_distribution<int64_t>(-limit, limit)(rng));
  };
  for (int32_t j = 0; j < kTile; ++j) {
    const int kind = int(rng() % 3);
    const int32_t flat = rng() % 2 ? in(m) : int32_t(int64_t{in(maxAbs)} * totalWeight);
    for (int c = 0; c < 3; ++c) {
      auto value = [&](int64_t limit, int32_t scale) {
        if (kind == 0) return int32_t(int64_t{flat} * scale / 2);
        if (kind == 1) return int32_t(int64_t{flat} * scale / 2 + in(int64_t{scale} * totalWeight / 16));
        return in(limit);
      };
      t.minA[c][j] = value(m, 2), t.maxA[c][j] = value(m, 2);
      t.minB[c][j] = value(m, 2), t.maxB[c][j] = value(m, 2);
      t.minS[c][j] = value(2 * m, 4), t.maxS[c][j] = value(2 * m, 4);
      t.total[c][j] = anyInt32 ? in(INT32_MAX) : value(32 * m, 64);
      t.lowSum[c][j] = value(16 * m, 32), t.highSum[c][j] = value(16 * m, 32);
      for (auto* arg : {t.argminA, t.argmaxA, t.argmaxB, t.argminS, t.argmaxS, t.argsym})
        arg[c][j] = int32_t(rng() % 16);
      for (int o = 0; o < 16; ++o) sums.a[o][c][j] = in(m), sums.b[o][c][j] = in(m);
    }
  }
}

TEST(TileBlendBitExact, EveryFormGivesThePerPixelFinish) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    double lines, mix, blur, amount, mode;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0},      {0, 35, 15, 0, 0},     {2, 511, 127, 0, 0},  {1, -40, 80, 0, 0},
      {3, 1e12, 1e12, 0, 0}, {1, -1e12, 1e200, 0, 0}, {nan, nan, nan, 0, 0}, {0, 20, inf, 0, 0},
      {1, 30, 25, 35, 0},   {0, 30, 25, 35, 1},    {2, 30, 25, 35, 2},   {1, 50, 10, 80, 3},
      {2, 50, 10, 80, 4},   {0, 511, 127, 1155, 5}, {2, 90, 0, 20, 6},   {1, 10, 60, 100, 7},
      {0, 10, 60, 100, 7},  {1, 10, 60, 100, 9},
      // Weights of the mean at which the lines' tiny powers move the
      // result by about an ulp.
      {1, 35, 500, 0, 0},  {1, 0, 2000, 0, 0},  {0, 0, 8000, 0, 0},  {2, 20, 30000, 0, 0}, {1, 0, 1e5, 0, 0},
  };
  std::mt19937 rng(1155);
  int wrong = 0;
  for (const Case& c : cases) {
    for (int round = 0; round < 40 && wrong < 5; ++round) {
      RayKernel k;
      k.p[kParamLinesMode] = c.lines, k.p[kParamSideMix] = c.mix, k.p[kParamBlur] = c.blur, k.p[kParamTextureAmount] = c.amount, k.p[kParamTextureMode] = c.mode;
      const int32_t weights[] = {1, 3, 100, 65535, int32_t(rng() % 65535) + 1};
      k.totalWeight = weights[round % 5];
      const int64_t maxAbs = round % 4 == 0 ? 255 : INT32_MAX / (32 * int64_t{k.totalWeight});
      // The textures' own integer terms assume statistics of real sums.
      const bool anyInt32 = c.amount == 0 && round % 4 == 3;
      TileStats stats;
      TileSums sums;
      randomTile(rng, maxAbs, k.totalWeight, anyInt32, stats, sums);
      const int32_t count = round % 3 == 0 ? 7 : kTile;
      std::vector<int16_t> expected(3 * kTile, -7), got;
      fractalFinishTile(k, KernelForm::portable, stats, sums, count, expected.data());
      for (int32_t f = 1; f < kKernelFormCount; ++f) {
        const KernelForm form = static_cast<KernelForm>(f);
        if (!processorRuns(form)) continue;
        got.assign(3 * kTile, -7);
        fractalFinishTile(k, form, stats, sums, count, got.data());
        if (got != expected && ++wrong <= 5)
          ADD_FAILURE() << kernelFormName(form) << ": lines " << c.lines << " mix " << c.mix << " blur " << c.blur
                        << " amount " << c.amount << " mode " << c.mode << " weight " << k.totalWeight;
      }
    }
  }
}

}  // namespace
}  // namespace lumivex

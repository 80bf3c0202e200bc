#include "engine/ops/ray_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/exactmath/exact_math.h"
#include "engine/ops/kernel_math.h"

namespace lumivex {

RayKernel gKernels[4];

namespace {

std::ptrdiff_t saturateToPtrdiff(int64_t v) {
  const int64_t lo = std::numeric_limits<std::ptrdiff_t>::min();
  const int64_t hi = std::numeric_limits<std::ptrdiff_t>::max();
  return static_cast<std::ptrdiff_t>(clampInt64(v, lo, hi));
}

// The terms of cost row i (the centre's tone) that do not depend on the sample.
struct CostRowTerms {
  double g, baseTerm;
};

CostRowTerms costRowTerms(int i, double s) {
  const double x = i / 255.0;
  const double f = (1 - x) * (4 * x);
  const double F = 1 - (f * f) * (f * f);
  return {(1 - 0.7 * F) * (s / 200 * 0.8) + 0.1, (F + 1) * 10};
}

void buildCostTable(std::vector<int32_t>& cost, int32_t shape, int32_t R) {
  cost.resize(256 * 256);
  const double scale = 37.0 / R;
  for (int i = 0; i < 256; ++i) {
    const auto [g, baseTerm] = costRowTerms(i, shape);
    for (int n = 0; n < 256; ++n) {
      const double h = std::abs(i - n) / 255.0;
      const double q = 1 - (g - h) / g;
      const double q2 = q * q;
      cost[i * 256 + n] = truncToInt32(scale * (baseTerm + 1000 * q2 * q2));
    }
  }
}

// One entry the way the vector forms compute it; -1 where their truncation
// would not give the plain one.
int32_t formulaEntry(const RayKernel& k, int c, int d) {
  const double q = static_cast<double>(d) * k.costSlope[c];
  const double q2 = q * q;
  const double v = k.costScale * (k.costBase[c] + 1000 * q2 * q2);
  return v >= 0 && v < 2147483647.0 ? static_cast<int32_t>(v) : -1;
}

// A division in the table's own arithmetic becomes a multiplication here, so
// each entry is checked rather than assumed.
void buildCostFormula(RayKernel& k, int32_t shape, int32_t R) {
  k.costScale = 37.0 / R;
  k.costSlope.resize(256);
  k.costBase.resize(256);
  for (int i = 0; i < 256; ++i) {
    const auto [g, baseTerm] = costRowTerms(i, shape);
    k.costSlope[i] = 1 / (255 * g);
    k.costBase[i] = baseTerm;
  }
  bool same = true;
  for (int c = 0; c < 256 && same; ++c)
    for (int n = 0; n < 256 && same; ++n) same = formulaEntry(k, c, std::abs(n - c)) == k.cost[c * 256 + n];
  k.costByFormula = same;
}

void buildFlatReach(std::vector<int32_t>& reach, const std::vector<int32_t>& cost) {
  reach.assign(256, 0);
  for (int c = 0; c < 256; ++c) {
    const int32_t* row = cost.data() + 256 * c;
    int d = 1;
    for (; d < 256; ++d) {
      const bool below = c - d < 0 || row[c - d] == row[c];
      const bool above = c + d > 255 || row[c + d] == row[c];
      if (!below || !above) break;
    }
    reach[c] = d - 1;
  }
}

// Raw step ends up to the first one that reaches R; returns N. A spacing that
// would never reach R (base in (-1, 0] or NaN, unreachable from the settings)
// is ended at k = R, which no ordinary base exceeds.
int32_t buildStepEnds(std::vector<int32_t>& E, double base, int32_t R) {
  E.clear();
  for (int32_t k = 0;; ++k) {
    const double raw = base > 0 ? exactPow(base, static_cast<double>(k)) + k
                                : (static_cast<double>(k) + 1) * -base;
    int32_t end = truncToInt32(raw);
    if (k == R && end < R) end = R;
    E.push_back(end);
    if (end >= R) return k;
  }
}

// Sum of the radial profile over distances first..last, in percent units.
int64_t profileSum(int32_t first, int32_t last, int32_t R) {
  const double t = std::max(R, 1);
  // The profile is exactly 0 from distance R on.
  last = std::min(last, R - 1);
  int64_t sum = 0;
  for (int32_t m = std::max(first, 0); m <= last; ++m) {
    const double v = 0.5 * (t - m) / t;
    const double a = std::min(std::max(exactPow((1 - v) * (4 * v), 1.5), 0.0), 1.0);
    sum += static_cast<int64_t>(a * 100);
  }
  return sum;
}

}  // namespace

void RayKernel::resetForRun() {
  radius = -1;
  shape = -1;
  width = -1;
  height = -1;
  invalidate = -1;
  dirty = 1;
  interleavedOrder = 1;
  base = 1.3;
}

bool RayKernel::paramsChanged(double extra) {
  double x = extra;
  for (int i = 0; i < kKernelParamCount; ++i) {
    x = x + (static_cast<double>(i) * 0.0625 * kPi + 1.321) * (p[i] + 2.36587);
  }
  if (x == lastChecksum) return false;
  lastChecksum = x;
  return true;
}

void RayKernel::prepare(int32_t newRadius, int32_t newShape, int32_t newWidth,
                        int32_t newHeight) {
  const bool geometryChanged = newRadius != radius || newShape != shape || newWidth != width ||
                               newHeight != height;
  const int64_t extra = int64_t{newRadius} + newShape + newWidth + newHeight;
  const bool paramsDiffer = paramsChanged(static_cast<double>(extra));
  if (geometryChanged || invalidate != 0 || paramsDiffer) dirty = 1;

  radius = newRadius;
  shape = newShape;
  width = newWidth;
  height = newHeight;
  invalidate = 0;
  const int32_t R = std::max(radius, 3);
  effectiveRadius = R;
  sampleCount = 0;

  if (costRadius != R || costShape != shape || cost.size() != 256 * 256) {
    buildCostTable(cost, shape, R);
    maxCost = *std::max_element(cost.begin(), cost.end());
    buildFlatReach(flatReach, cost);
    buildCostFormula(*this, shape, R);
    costShape = shape;
    costRadius = R;
  }

  std::vector<int32_t>& E = stepEnds;
  const int32_t N = buildStepEnds(E, base, R);
  stepCount = N;
  E.push_back(E[N]);  // E[N + 1] := E[N]

  if (N >= 1 && E[N - 1] > 0) {
    const int64_t d = E[N - 1];
    for (int32_t j = N - 1; j >= 0; --j) E[j] = static_cast<int32_t>((int64_t{R - 1} * E[j]) / d);
  }

  stepLengths.assign(N + 1, 0);
  stepWeights.assign(N + 1, 0);
  dx.assign(static_cast<size_t>(N) * 16, 0);
  dy.assign(static_cast<size_t>(N) * 16, 0);
  linearOffset.assign(static_cast<size_t>(N) * 16, 0);

  const double absBase = std::fabs(base);
  const double twist = p[kParamTwist] * 16 / 80;
  int64_t total = 0;
  for (int32_t k = 0; k < R && k <= N; ++k) {
    const int32_t end = E[k];
    const int32_t start = k >= 1 ? E[k - 1] : 0;
    stepLengths[k] = end - start;
    stepWeights[k] = truncToInt32(static_cast<double>(profileSum(start + 1, end, R)) / absBase);
    if (end >= R) break;
    // The total stays within int32, so the pixel operations' 64-bit sums
    // cannot overflow; only weights far beyond the settings' reach are cut.
    stepWeights[k] = static_cast<int32_t>(std::min<int64_t>(stepWeights[k], INT32_MAX - total));
    total += stepWeights[k];
    for (int32_t o = 0; o < kRaySlots; ++o) {
      const int32_t a = interleavedOrder ? (((o >> 3) + 2 * o) & (kRaySlots - 1)) : o;
      const double theta = (a + 0.5 - static_cast<double>(k) * twist / R) * -kPi * 0.0625;
      const int32_t ox = static_cast<int32_t>(
          clampInt64(truncToInt32(exactSin(theta) * end), 1 - int64_t{R}, R - 1));
      const int32_t oy = static_cast<int32_t>(
          clampInt64(truncToInt32(exactCos(theta) * end), 1 - int64_t{R}, R - 1));
      const size_t i = static_cast<size_t>(o) * N + k;
      dx[i] = ox;
      dy[i] = oy;
      linearOffset[i] = saturateToPtrdiff(int64_t{oy} * width + ox);
      ++sampleCount;
    }
  }
  totalWeight = static_cast<int32_t>(total);
}

}  // namespace lumivex

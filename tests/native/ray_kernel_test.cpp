#include "engine/ops/ray_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "kernel_fixtures.h"

namespace lumivex {
namespace {

std::vector<int32_t> head(const std::vector<int32_t>& v, int32_t n) {
  return std::vector<int32_t>(v.begin(), v.begin() + n);
}

struct StepCase {
  double base;
  int32_t radius;
  int32_t N;
  std::vector<int32_t> ends;     // E[0 .. N], E[N] raw
  std::vector<int32_t> weights;  // w[0 .. N - 1]
};

TEST(RayKernelSteps, WorkedTables) {
  const StepCase cases[] = {
      {1.9, 34, 6, {1, 2, 5, 10, 19, 33, 53}, {52, 52, 153, 239, 336, 183}},
      {-1, 10, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {98, 94, 86, 76, 64, 51, 36, 21, 8}},
      // Sums over three distances divided by 3: 294/3, 286/3, ...
      {-3, 30, 9, {3, 6, 9, 12, 16, 19, 22, 25, 29, 30}, {98, 95, 88, 79, 88, 50, 36, 21, 8}},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.base);
    KernelSetup s;
    s.radius = c.radius;
    s.base = c.base;
    const RayKernel k = makeKernel(s, 100, 80);
    ASSERT_EQ(k.stepCount, c.N);
    EXPECT_EQ(k.effectiveRadius, c.radius);
    EXPECT_EQ(head(k.stepEnds, c.N + 1), c.ends);
    EXPECT_EQ(k.stepEnds[c.N + 1], k.stepEnds[c.N]);
    EXPECT_EQ(head(k.stepWeights, c.N), c.weights);
    int32_t total = 0, previous = 0;
    for (int32_t i = 0; i < c.N; ++i) {
      total += c.weights[i];
      EXPECT_EQ(k.stepLengths[i], c.ends[i] - previous);
      previous = c.ends[i];
    }
    EXPECT_EQ(k.totalWeight, total);
    EXPECT_EQ(k.sampleCount, 16 * c.N);
  }
}

TEST(RayKernelSteps, RadiusBelowThreeActsAsThree) {
  KernelSetup s;
  s.radius = 3;
  const RayKernel three = makeKernel(s, 20, 20);
  for (int32_t r : {-5, 0, 1, 2}) {
    s.radius = r;
    const RayKernel k = makeKernel(s, 20, 20);
    EXPECT_EQ(k.effectiveRadius, 3) << r;
    EXPECT_EQ(k.stepEnds, three.stepEnds) << r;
    EXPECT_EQ(k.stepWeights, three.stepWeights) << r;
    EXPECT_EQ(k.linearOffset, three.linearOffset) << r;
    EXPECT_EQ(k.cost, three.cost) << r;
  }
}

struct DirectionCase {
  int32_t order;
  double twistParam;  // p[4]
  int32_t slot, step;
  int32_t dx, dy;
};

TEST(RayKernelDirections, OffsetsOfSlotsAndTwist) {
  // Radius 34, base 1.9: step 5 ends at 33, step 4 at 19.
  const DirectionCase cases[] = {
      {0, 0, 0, 5, -3, 32},    // angle 0: next to straight down
      {0, 0, 8, 5, -32, -3},   // angle 8: next to straight left
      {1, 0, 2, 5, -25, 20},   // interleaved: slot 2 carries angle 4
      {1, 0, 8, 5, -9, 31},    // interleaved: slot 8 carries angle 1
      {0, 50, 0, 5, 6, 32},    // twist 10 turns step 5 by 50/34 of a slot
      {0, -50, 0, 4, -6, 17},  // and the other way
  };
  for (const DirectionCase& c : cases) {
    KernelSetup s;
    s.radius = 34;
    s.interleavedOrder = c.order;
    s.twist = c.twistParam;
    const RayKernel k = makeKernel(s, 100, 80);
    const size_t i = size_t(c.slot) * k.stepCount + c.step;
    EXPECT_EQ(k.dx[i], c.dx) << c.slot << " " << c.twistParam;
    EXPECT_EQ(k.dy[i], c.dy) << c.slot << " " << c.twistParam;
    EXPECT_EQ(k.linearOffset[i], c.dy * 100 + c.dx);
  }
}

TEST(RayKernelDirections, OffsetsStayInsideRadiusEvenWithStrongTwist) {
  for (double twist : {-1e9, -50.0, 0.0, 37.5, 1e9}) {
    KernelSetup s = fractalSetup(18);
    s.twist = twist;
    const RayKernel k = makeKernel(s, 64, 64);
    for (size_t i = 0; i < k.dx.size(); ++i) {
      EXPECT_LE(std::abs(k.dx[i]), k.effectiveRadius - 1);
      EXPECT_LE(std::abs(k.dy[i]), k.effectiveRadius - 1);
    }
  }
}

TEST(RayKernelCost, MidToneAndExtremes) {
  KernelSetup s;
  s.radius = 34;
  s.shape = 0;
  const RayKernel k = makeKernel(s, 100, 80);
  // Equal tones cost the base term: 10 for mid-tones, 20 at black and white.
  EXPECT_EQ(k.cost[128 * 256 + 128], 10);
  EXPECT_EQ(k.cost[0], 21);  // trunc(37/34 * 20)
  EXPECT_EQ(k.cost[255 * 256 + 255], 21);
  // The cost rises steeply with the tonal difference and is symmetric in it.
  EXPECT_GT(k.cost[128 * 256 + 160], 1000);
  EXPECT_EQ(k.cost[128 * 256 + 160], k.cost[128 * 256 + 96]);
  // A wider tolerance makes the same difference cheaper.
  s.shape = 200;
  const RayKernel wide = makeKernel(s, 100, 80);
  EXPECT_LT(wide.cost[128 * 256 + 160], k.cost[128 * 256 + 160]);
}

// The vector forms compute costs by arithmetic only where that reproduces
// every entry of the table; over the settings' ranges it always does.
TEST(RayKernelCost, ArithmeticFormReproducesTheTable) {
  KernelSetup s;
  for (const int32_t shape : {0, 1, 10, 40, 71, 100, 200, 255, 511}) {
    for (const int32_t radius : {3, 4, 9, 34, 64, 139, 500, 3000}) {
      s.shape = shape;
      s.radius = radius;
      EXPECT_TRUE(makeKernel(s, 100, 80).costByFormula) << "shape " << shape << " R" << radius;
    }
  }
  // A tolerance near zero saturates entries at INT32_MAX, where the
  // arithmetic's truncation does not follow.
  s.shape = -25;
  s.radius = 34;
  const RayKernel saturated = makeKernel(s, 100, 80);
  EXPECT_EQ(saturated.maxCost, INT32_MAX);
  EXPECT_FALSE(saturated.costByFormula);
}

// A kernel prepared again keeps its cost table only while shape and radius
// stay; every other preparation gives the table a fresh kernel would build.
TEST(RayKernelCost, PreparedAgainEqualsFresh) {
  RayKernel k;
  const int32_t steps[][2] = {{34, 0}, {34, 0}, {34, 200}, {60, 200}, {34, 0}, {2, 0}, {3, 0}};
  for (const auto& step : steps) {
    k.prepare(step[0], step[1], 100, 80);
    RayKernel fresh;
    fresh.prepare(step[0], step[1], 100, 80);
    EXPECT_EQ(k.cost, fresh.cost) << step[0] << " " << step[1];
    EXPECT_EQ(k.maxCost, fresh.maxCost) << step[0] << " " << step[1];
  }
}

TEST(RayKernelDirtyFlag, ChangeDetection) {
  KernelSetup s;
  s.radius = 20;
  RayKernel k = makeKernel(s, 50, 40);
  EXPECT_EQ(k.dirty, 1);
  EXPECT_EQ(k.invalidate, 0);

  k.dirty = 0;
  k.prepare(20, 0, 50, 40);
  EXPECT_EQ(k.dirty, 0) << "unchanged second prepare";

  k.p[kParamChain] = 1.0;
  k.prepare(20, 0, 50, 40);
  EXPECT_EQ(k.dirty, 1) << "chain term changed";

  k.dirty = 0;
  k.prepare(20, 0, 50, 40);
  EXPECT_EQ(k.dirty, 0);
  k.prepare(20, 0, 51, 40);
  EXPECT_EQ(k.dirty, 1) << "width changed";

  k.dirty = 0;
  k.invalidate = 1;
  k.prepare(20, 0, 51, 40);
  EXPECT_EQ(k.dirty, 1) << "invalidated";
  k.prepare(20, 0, 51, 40);
  EXPECT_EQ(k.dirty, 1) << "prepare never clears the flag";
}

TEST(RayKernelDirtyFlag, ChecksumFollowsParameters) {
  RayKernel k;
  EXPECT_EQ(k.lastChecksum, -1.0);
  EXPECT_TRUE(k.paramsChanged(0));
  const double first = k.lastChecksum;
  EXPECT_FALSE(k.paramsChanged(0));
  k.p[3] = 1e-9;
  EXPECT_TRUE(k.paramsChanged(0));
  EXPECT_NE(k.lastChecksum, first);
}

// Whole tables of kernels as the pipeline sets them up, pinned so that every
// build (and every C library's pow, sin and cos) gives the same bytes.
TEST(RayKernelGolden, TablesOfTypicalKernels) {
  struct Case {
    KernelSetup setup;
    uint64_t hash;
    int32_t totalWeight;
  };
  auto width = [](int32_t radius, int32_t shape) {
    KernelSetup s;
    s.radius = radius;
    s.shape = shape;
    return s;
  };
  auto fractal = [](int32_t radius, double base, double twist) {
    KernelSetup s = fractalSetup(radius, base);
    s.twist = twist;
    return s;
  };
  const Case cases[] = {
      {width(34, 10), 0xf0d868497acccf36, 1015},
      {width(139, 71), 0xe977be9b2e238db1, 4242},
      {width(756, 145010), 0xda4160da8dd3d72e, 23203},
      {fractal(18, -1, 0), 0x2fea9dc76f690269, 1000},
      {fractal(35, -1, 17.68), 0xacae5e0918820624, 1996},
      {fractal(174, -8, -50), 0x1520159c212a5cfb, 1253},
  };
  for (const Case& c : cases) {
    const RayKernel k = makeKernel(c.setup, 600, 400);
    uint64_t h = fnv1a(k.cost);
    h = fnv1a(k.stepEnds, h);
    h = fnv1a(k.stepLengths, h);
    h = fnv1a(k.stepWeights, h);
    h = fnv1a(k.dx, h);
    h = fnv1a(k.dy, h);
    h = fnv1a(std::vector<int64_t>(k.linearOffset.begin(), k.linearOffset.end()), h);
    EXPECT_EQ(h, c.hash) << c.setup.radius << " " << c.setup.twist;
    EXPECT_EQ(k.totalWeight, c.totalWeight) << c.setup.radius;
  }
}

TEST(RayKernelReset, StartOfRun) {
  RayKernel k = makeKernel(fractalSetup(18, -2), 30, 30);
  k.dirty = 0;
  k.resetForRun();
  EXPECT_EQ(k.radius, -1);
  EXPECT_EQ(k.width, -1);
  EXPECT_EQ(k.invalidate, -1);
  EXPECT_EQ(k.dirty, 1);
  EXPECT_EQ(k.interleavedOrder, 1);
  EXPECT_EQ(k.base, 1.3);
}

}  // namespace
}  // namespace lumivex

namespace lumivex {
namespace {

void expectConsistentTables(const RayKernel& k) {
  const int32_t R = k.effectiveRadius, N = k.stepCount;
  ASSERT_GE(R, 3);
  ASSERT_GE(N, 0);
  ASSERT_EQ(k.stepEnds.size(), size_t(N) + 2);
  ASSERT_EQ(k.stepWeights.size(), size_t(N) + 1);
  ASSERT_EQ(k.dx.size(), size_t(N) * 16);
  ASSERT_EQ(k.linearOffset.size(), size_t(N) * 16);
  ASSERT_EQ(k.cost.size(), 65536u);
  int64_t total = 0;
  for (int32_t i = 0; i < N; ++i) {
    EXPECT_GE(k.stepEnds[i], 0);
    EXPECT_LT(k.stepEnds[i], R);
    EXPECT_GE(k.stepWeights[i], 0);
    total += k.stepWeights[i];
  }
  EXPECT_EQ(k.totalWeight, total);
  for (size_t i = 0; i < k.dx.size(); ++i) {
    ASSERT_LE(std::abs(k.dx[i]), R - 1);
    ASSERT_LE(std::abs(k.dy[i]), R - 1);
  }
}

TEST(BadInputRayKernel, ExtremeRadiiBasesAndParameters) {
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  struct Case {
    int32_t radius, shape;
    double base, twist;
  };
  const Case cases[] = {
      {378000, 145010, 1.9, 0},  // 9-bit line width scaled by a fit factor of 500
      {86000, 0, -498, 1400},    // fractal radius 511 at the same fit factor
      {516, 0, -1, -1400},       // the most steps the settings can give
      {40, -1000, 1.9, nan},     // tolerance below zero
      {40, INT32_MAX, 1.9, inf},
      {40, INT32_MIN, 0.0, 0},   // spacings that never reach the radius
      {40, 0, nan, 0},
      {40, 0, -0.5, 0},
      {40, 0, 1e-9, 0},
      {40, 0, -1e300, 0},
      {40, 0, 1e300, 0},
      {40, 0, inf, 0},
      {INT32_MIN, 0, 1.9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    SCOPED_TRACE(c.base);
    KernelSetup s;
    s.radius = c.radius;
    s.shape = c.shape;
    s.base = c.base;
    s.twist = c.twist;
    const RayKernel k = makeKernel(s, 7, 5);
    expectConsistentTables(k);
  }
  RayKernel k;
  for (double& v : k.p) v = nan;
  k.prepare(10, 0, INT32_MAX, INT32_MAX);
  expectConsistentTables(k);
  EXPECT_EQ(k.dirty, 1);
}

}  // namespace
}  // namespace lumivex

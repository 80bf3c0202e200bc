/*
 * Tests the smoothing of pixels along rays against results worked out by hand, a reference
 * implementation and stored digests. A test builds a RayKernel from a small setup, and smoothAll
 * runs the fast or the reference pixel form over an image. The bit-exact tests hold the pixel form
 * and the row forms to one reference output, under the available kernel forms, with costs computed
 * and looked up. Outputs are 128 times the sample scale, so 255 appears as 32640.
 */
#include "engine/ops/smooth_pixel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/rows/smooth_row_vector.h"
#include "engine/simd/kernel_dispatch.h"
#include "kernel_fixtures.h"

namespace lumivex {
namespace {

KernelSetup widthSetup(int32_t radius, int32_t shape = 0) {
  KernelSetup s;
  s.radius = radius;
  s.shape = shape;
  s.base = 1.9;
  return s;
}

// The output starts at -7, so samples that no call writes stay recognisable;
// CleanKernelWritesNothing relies on that. The checks in here are EXPECT because ASSERT cannot be
// used in a function that returns a value.
Image smoothAll(const RayKernel& k, const Image& in, bool reference = false) {
  Image out(in.width, in.height, -7);
  for (int32_t r = 0; r < in.height; ++r) {
    for (int32_t c = 0; c < in.width; ++c) {
      const int done = reference ? smoothPixelReference(k, r, c, in.data.data(), out.data.data())
                                 : smoothPixel(k, r, c, in.data.data(), out.data.data());
      EXPECT_EQ(done, k.dirty ? 1 : 0);
    }
  }
  return out;
}

// The average of a flat image is its own value however far the rays go, so the results are exact:
// 77 gives 77 * 128 = 9856.
TEST(SmoothPixel, UniformImageGivesScaledValue) {
  struct Case {
    int32_t width, height, radius;
    int16_t value;
  };
  const Case cases[] = {{40, 30, 10, 128}, {40, 30, 34, 0}, {90, 80, 34, 255},
                        {1, 1, 10, 77},    {1, 9, 5, 200},  {9, 1, 5, 13}};
  for (const Case& c : cases) {
    const RayKernel k = makeKernel(widthSetup(c.radius, 50), c.width, c.height);
    const Image out = smoothAll(k, Image(c.width, c.height, c.value));
    EXPECT_EQ(out.data, Image(c.width, c.height, int16_t(c.value * 128)).data)
        << c.width << "x" << c.height << " R" << c.radius;
  }
}

TEST(SmoothPixel, FlatMidToneWalkEndsAtDistanceTen) {
  // R = 34: steps end at 1, 2, 5, 10, 19, 33; a flat mid-tone costs 60 per
  // pixel of step length, so the budget runs out on the step to 19.
  const RayKernel k = makeKernel(widthSetup(34), 100, 100);
  // The ring of 129 must change the samples without changing the walk. If 129 had another cost,
  // the rays could stop elsewhere and the two results below would prove nothing.
  ASSERT_EQ(k.cost[128 * 256 + 129], k.cost[128 * 256 + 128]) << "fixture: 129 must cost as 128";
  // Paints 129 where the larger of the row and column distances from the centre is at least ring.
  // At 60 per pixel the walk has spent 60, 120, 300 and 600 at distances 1, 2, 5 and 10; the step
  // to 19 would make it 1140.
  auto ringOutput = [&](int32_t ring) {
    Image img(100, 100, 128);
    for (int32_t r = 0; r < 100; ++r)
      for (int32_t c = 0; c < 100; ++c)
        if (std::max(std::abs(r - 50), std::abs(c - 50)) >= ring) img.set(r, c, 129, 129, 129);
    Image out(100, 100);
    EXPECT_EQ(smoothPixel(k, 50, 50, img.data.data(), out.data.data()), 1);
    return out.px(50, 50)[0];
  };
  // Samples of the steps to 19 and 33 lie at least 11 pixels away in rows or
  // columns and are never used; those of the step to 10 lie 7 or more away.
  EXPECT_EQ(ringOutput(11), 128 * 128);
  EXPECT_GT(ringOutput(7), 128 * 128);
}

TEST(SmoothPixel, BrightPixelStopsTheRaysThatReachIt) {
  Image img(60, 60, 0);
  img.set(30, 30, 255, 255, 255);
  const RayKernel k = makeKernel(widthSetup(20), 60, 60);
  const Image out = smoothAll(k, img);
  // An exact 255 * 128 means that no black neighbour entered the average of the bright pixel. The
  // zeros below show the same in the other direction, even one pixel away.
  EXPECT_EQ(out.px(30, 30)[0], 255 * 128);
  for (int32_t d : {1, 2, 3, 5, 8}) {
    EXPECT_EQ(out.px(30, 30 + d)[0], 0) << d;
    EXPECT_EQ(out.px(30 - d, 30)[1], 0) << d;
  }
}

TEST(SmoothPixel, NeverSamplesLastRowOrColumn) {
  const int32_t w = 23, h = 17;
  const RayKernel k = makeKernel(widthSetup(10, 40), w, h);
  Image img = randomImage(w, h, 5);
  const Image before = smoothAll(k, img);
  for (int32_t r = 0; r < h; ++r) img.set(r, w - 1, 255, 0, 255);
  for (int32_t c = 0; c < w; ++c) img.set(h - 1, c, 0, 255, 0);
  const Image after = smoothAll(k, img);
  // The last row and column are left out of the comparison because their own centre samples were
  // changed; the other outputs must not move at all.
  for (int32_t r = 0; r < h - 1; ++r)
    for (int32_t c = 0; c < w - 1; ++c)
      for (int ch = 0; ch < 3; ++ch)
        ASSERT_EQ(after.px(r, c)[ch], before.px(r, c)[ch])
            << r << "," << c;
}

TEST(SmoothPixel, CleanKernelWritesNothing) {
  RayKernel k = makeKernel(widthSetup(10), 12, 12);
  k.dirty = 0;
  const Image out = smoothAll(k, randomImage(12, 12, 1));
  EXPECT_EQ(out.data, Image(12, 12, -7).data);
}

TEST(SmoothPixel, ToneLookupLimitedSumsNot) {
  // Values beyond 0..255 (a second-cycle input) index the cost table as 255
  // but enter the average as they are.
  Image img(30, 30, 250);
  img.set(15, 15, 262, 262, 262);
  const RayKernel k = makeKernel(widthSetup(100, 100), 30, 30);
  const Image out = smoothAll(k, img);
  EXPECT_GE(out.px(15, 15)[0], 250 * 128);
  EXPECT_GT(out.px(15, 16)[0], 250 * 128);
  // A flat 300 would give 38400, which saturates at 32767. Samples limited to 255 before summing
  // would give 32640 instead, so this value tells the two cases apart.
  const RayKernel small = makeKernel(widthSetup(8, 100), 5, 5);
  EXPECT_EQ(smoothAll(small, Image(5, 5, 300)).data, Image(5, 5, 32767).data);
}

// Runs body with every kernel form, and with the kernel's costs once computed
// (as built) and once looked up in its table.
template <typename Body>
void forEachFastForm(const RayKernel& k, Body body) {
  // If the kernel as built did not compute its costs, both passes below would use the table and
  // the computed path would go untested.
  EXPECT_TRUE(k.costByFormula);
  RayKernel lookedUp = k;
  lookedUp.costByFormula = false;
  forEachKernelForm([&] {
    for (const RayKernel* form : {&k, static_cast<const RayKernel*>(&lookedUp)}) {
      SCOPED_TRACE(form->costByFormula ? "costs computed" : "costs looked up");
      body(*form);
    }
  });
}

TEST(SmoothPixelBitExact, FastFormsMatchReferenceInEveryKernelForm) {
  struct Case {
    int32_t width, height, radius, shape;
    int lo = 0, hi = 255;  // sample values; outside 0..255 only the cost lookup is limited
  };
  const Case cases[] = {{1, 1, 10, 0},    {1, 13, 6, 20},  {13, 1, 6, 20},  {2, 2, 3, 0},
                        {37, 29, 4, 71},  {64, 48, 12, 0}, {64, 48, 34, 200}, {80, 75, 20, 10},
                        {45, 61, 64, 30}, {3, 70, 9, 15},  {41, 20, 12, 40, -300, 600}};
  uint32_t seed = 1;
  for (const Case& c : cases) {
    const RayKernel k = makeKernel(widthSetup(c.radius, c.shape), c.width, c.height);
    const Image img = randomImage(c.width, c.height, seed++, c.lo, c.hi);
    // The reference runs once per case and serves the pixel form and the row forms alike. The last
    // case draws samples from -300 to 600, so the cost lookup is limited there while the sums are
    // not.
    const Image expected = smoothAll(k, img, true);
    EXPECT_EQ(smoothAll(k, img).data, expected.data) << c.width << "x" << c.height << " R" << c.radius;
    forEachFastForm(k, [&](const RayKernel& form) {
      for (const PlaneSamples samples : kBothPlaneSamples)
        EXPECT_EQ(byRows(form, img, smoothRow, samples).data, expected.data)
            << "rows " << c.width << "x" << c.height << " R" << c.radius << " bytes " << (samples != PlaneSamples::int16);
    });
  }
}

TEST(SmoothPixelBitExact, SamplesAtTheEdgeOfTheFlatCost) {
  // An even tone with sparse samples just inside and just outside the band
  // where every entry equals the centre's own: the row forms skip lookups
  // only where that is exact.
  const int32_t kernels[][2] = {{34, 0}, {64, 71}, {139, 200}, {20, 40}};
  uint32_t seed = 7;
  for (const auto& kc : kernels) {
    const RayKernel k = makeKernel(widthSetup(kc[0], kc[1]), 90, 40);
    for (const int tone : {128, 20}) {
      const int reach = k.flatReach[tone];
      std::mt19937 rng(seed++);
      Image img(90, 40, static_cast<int16_t>(tone));
      for (int16_t& v : img.data) {
        // About one sample in 40 lands one step outside the flat band, a tenth of the rest on its
        // last value, and the others keep the tone. A lookup skipped one step too far shows at
        // these distances.
        const int d = (rng() % 40 == 0) ? reach + 1 : (rng() % 10 == 0 ? reach : 0);
        v = static_cast<int16_t>(std::clamp(tone + (rng() % 2 ? d : -d), 0, 255));
      }
      const Image expected = smoothAll(k, img, true);
      forEachFastForm(k, [&](const RayKernel& form) {
        for (const PlaneSamples samples : kBothPlaneSamples)
          EXPECT_EQ(byRows(form, img, smoothRow, samples).data, expected.data)
              << "R" << kc[0] << " shape " << kc[1] << " tone " << tone << " bytes " << (samples != PlaneSamples::int16);
      });
    }
  }
}

#if defined(__x86_64__)
// Every entry, not only those that the walks over a fixture happen to reach.
TEST(SmoothPixelBitExact, VectorCostArithmeticGivesEveryTableEntry) {
  // costsAvx512 is called directly below, not through the dispatch, so the processor must be asked
  // first.
  if (!processorRuns(KernelForm::avx512vnni)) GTEST_SKIP() << "the processor has no AVX-512";
  for (const int32_t shape : {0, 10, 71, 200, 511}) {
    for (const int32_t radius : {3, 34, 139, 3000}) {
      const RayKernel k = makeKernel(widthSetup(radius, shape), 100, 80);
      // Each call mixes 16 centres, as the lanes of a row do.
      std::vector<int32_t> table(256 * 256);
      // The centres of one call lie 16 apart: first = 3 gives 3, 19 and so on up to 243. Over the
      // 16 values of first they cover 0..255 once, filling the table in the layout of k.cost, 256
      // * centre + sample.
      for (int32_t first = 0; first < 16; ++first) {
        for (int32_t n = 0; n < 256; ++n) {
          int32_t centres[16], samples[16], costs[16];
          for (int32_t j = 0; j < 16; ++j) centres[j] = first + 16 * j, samples[j] = n;
          costsAvx512(k, centres, samples, costs);
          for (int32_t j = 0; j < 16; ++j) table[256 * centres[j] + n] = costs[j];
        }
      }
      EXPECT_EQ(table, k.cost) << "shape " << shape << " R" << radius;
    }
  }
}
#endif

TEST(SmoothPixelGolden, TypicalKernels) {
  const Image img = randomImage(60, 50, 78);
  const int32_t radii[][2] = {{34, 10}, {64, 71}, {139, 200}};
  // Digests of the whole output, in the order of radii. They also depend on randomImage,
  // makeKernel and fnv1a, so a change there can alter them while smoothPixel stays the same.
  const uint64_t expected[3] = {0xa8b3f5cd59579231, 0xde37afd3f05725c6, 0x53d13d7f8ebf5a38};
  for (int i = 0; i < 3; ++i) {
    const RayKernel k = makeKernel(widthSetup(radii[i][0], radii[i][1]), 60, 50);
    const uint64_t h = fnv1a(smoothAll(k, img).data);
    EXPECT_EQ(h, expected[i]) << radii[i][0];
  }
}

}  // namespace
}  // namespace lumivex

namespace lumivex {
namespace {

TEST(BadInputSmoothPixel, ExtremeKernelsOnTinyImagesOfAnyValues) {
  struct Case {
    int32_t radius, shape;
    double base;
  };
  const Case kernels[] = {
      {0, 10, 1.9},      {756, 145010, 1.9}, {378000, 10, 1.9}, {60, -1000, 1.9},
      {60, INT32_MAX, 1.9}, {60, 0, -1}, {60, 0, 0.0}, {60, 0, 1e300}, {60, 0, 1e-9},
  };
  const int32_t sizes[][2] = {{1, 1}, {1, 6}, {6, 1}, {4, 3}};
  uint32_t seed = 100;
  for (const Case& c : kernels) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(c.radius);
      KernelSetup s = widthSetup(c.radius, c.shape);
      s.base = c.base;
      const RayKernel k = makeKernel(s, size[0], size[1]);
      // No exact values are expected here. The first image draws from all of int16, the second
      // from 250 to 400, on both sides of the 255 limit of the cost lookup.
      expectWrittenSamples(smoothAll(k, randomImage(size[0], size[1], seed++, -32768, 32767)));
      expectWrittenSamples(smoothAll(k, randomImage(size[0], size[1], seed++, 250, 400)));
    }
  }
}

}  // namespace
}  // namespace lumivex

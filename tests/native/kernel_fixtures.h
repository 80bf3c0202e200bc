#pragma once
// Kernels and images shared by the ray kernel and pixel operation tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/ops/ray_kernel.h"
#include "engine/rows/padded_input.h"
#include "engine/simd/kernel_dispatch.h"

namespace lumivex {

struct KernelSetup {
  int32_t radius = 10;
  int32_t shape = 0;
  double base = 1.9;
  int32_t interleavedOrder = 1;
  double linesMode = 1, twist = 0, sideMix = 0, textureAmount = 0, textureMode = 0, blur = 0;
};

inline RayKernel makeKernel(const KernelSetup& s, int32_t width, int32_t height) {
  RayKernel k;
  k.resetForRun();
  k.interleavedOrder = s.interleavedOrder;
  k.base = s.base;
  k.p[kParamLinesMode] = s.linesMode;
  k.p[kParamTwist] = s.twist;
  k.p[kParamSideMix] = s.sideMix;
  k.p[kParamTextureAmount] = s.textureAmount;
  k.p[kParamTextureMode] = s.textureMode;
  k.p[kParamBlur] = s.blur;
  k.prepare(s.radius, s.shape, width, height);
  return k;
}

// A fractal kernel as the pipeline sets one up (order 0, linear steps).
inline KernelSetup fractalSetup(int32_t radius, double base = -1) {
  KernelSetup s;
  s.radius = radius;
  s.base = base;
  s.interleavedOrder = 0;
  return s;
}

struct Image {
  int32_t width, height;
  std::vector<int16_t> data;
  Image(int32_t w, int32_t h, int16_t value = 0) : width(w), height(h), data(size_t(w) * h * 3, value) {}
  int16_t* px(int32_t row, int32_t column) { return &data[3 * (size_t(row) * width + column)]; }
  const int16_t* px(int32_t row, int32_t column) const {
    return &data[3 * (size_t(row) * width + column)];
  }
  void set(int32_t row, int32_t column, int16_t r, int16_t g, int16_t b) {
    int16_t* p = px(row, column);
    p[0] = r, p[1] = g, p[2] = b;
  }
};

// FNV-1a over the bytes of a vector: compact golden values that pin whole
// tables and images across builds.
template <typename T>
uint64_t fnv1a(const std::vector<T>& v, uint64_t h = 1469598103934665603ull) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(v.data());
  for (size_t i = 0; i < v.size() * sizeof(T); ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

inline Image randomImage(int32_t w, int32_t h, uint32_t seed, int lo = 0, int hi = 255) {
  Image img(w, h);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(lo, hi);
  // Smooth patches with noise, so walks both stop early and run far.
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t c = 0; c < w; ++c) {
      const bool flat = ((r / 7) + (c / 5)) % 3 == 0;
      for (int ch = 0; ch < 3; ++ch) {
        img.px(r, c)[ch] = static_cast<int16_t>(flat ? (lo + hi) / 2 + ch : dist(rng));
      }
    }
  }
  return img;
}

// The row forms read byte planes when every sample is 0..255, and 16-bit
// planes otherwise: both kinds must give the same bytes.
constexpr PlaneSamples kBothPlaneSamples[] = {PlaneSamples::int16, PlaneSamples::bytesWhenInRange};

// A row form (smoothRow, fractalRow) over every row of `in`, through a padded copy.
template <typename RowForm>
Image byRows(const RayKernel& k, const Image& in, RowForm rowForm, PlaneSamples samples = PlaneSamples::int16) {
  PaddedInput padded;
  padded.build(in.data.data(), in.width, in.height, marginFor(k), samples);
  Image out(in.width, in.height, -7);
  for (int32_t r = 0; r < in.height; ++r) EXPECT_EQ(rowForm(k, padded, r, out.data.data()), k.dirty ? 1 : 0);
  return out;
}

// Runs body() once with each kernel form this processor runs forced.
template <typename Body>
void forEachKernelForm(Body body) {
  for (int32_t f = 0; f < kKernelFormCount; ++f) {
    const KernelForm form = static_cast<KernelForm>(f);
    if (!processorRuns(form)) continue;
    setKernelForm(form);
    SCOPED_TRACE(kernelFormName(form));
    body();
  }
  resetKernelForm();
}

// Every written sample lies on the 15-bit scale.
inline void expectWrittenSamples(const Image& out) {
  for (int16_t v : out.data) {
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}

}  // namespace lumivex

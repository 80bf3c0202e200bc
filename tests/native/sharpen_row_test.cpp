// The sharpening over runs of samples in every form against the per-sample
// code: samples over the 15-bit range and beyond it (the kernel's own input
// need not stay within 8 bits), smoothed values over all of int16, gains
// from 0 to the ends of int32, runs of odd lengths.
#include "engine/rows/sharpen_row.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace lumivex {
namespace {

TEST(SharpenRowBitExact, EveryFormGivesThePerSampleValues) {
  std::mt19937 rng(3);
  const int32_t n = 3 * 301;
  std::vector<int32_t> inRange(n), wide(n);
  std::vector<int16_t> smoothed(n);
  std::uniform_int_distribution<int32_t> sample(0, 32767), any16(-32768, 32767);
  const int32_t sampleEdges[] = {0, 1, 127, 128, 32640, 32767};
  const int16_t smoothEdges[] = {0, 32767, -32768, -1, 255};
  for (int32_t k = 0; k < n; ++k) {
    inRange[k] = k % 7 == 0 ? sampleEdges[k / 7 % 6] : sample(rng);
    smoothed[k] = k % 5 == 0 ? smoothEdges[k / 5 % 5] : static_cast<int16_t>(k % 2 ? any16(rng) : sample(rng));
    wide[k] = any16(rng) * 128;
  }
  for (int32_t gain : {0, 1, 19, 20, 21, 2700, 32767, -32767, 32768, -40000, INT_MAX, INT_MIN}) {
    for (const std::vector<int32_t>* s : {&inRange, &wide}) {
      for (int32_t length : {n, 1, 2, 17, 255}) {
        std::vector<int16_t> expected(length), got(length);
        for (int32_t k = 0; k < length; ++k) expected[k] = sharpen((*s)[k], smoothed[k], gain);
        for (KernelForm form : {KernelForm::portable, KernelForm::sse2, KernelForm::avx2, KernelForm::avx512vnni}) {
          if (!processorRuns(form)) continue;
          sharpenRun(form, s->data(), smoothed.data(), length, gain, got.data());
          ASSERT_EQ(got, expected) << kernelFormName(form) << " gain " << gain << " length " << length
                                   << (s == &wide ? " wide samples" : "");
        }
      }
    }
  }
}

}  // namespace
}  // namespace lumivex

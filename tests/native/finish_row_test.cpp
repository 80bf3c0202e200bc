// The last pass's mix, mask and output over row segments in every form
// against the pixel by pixel form: 8 and 16 bits in and out, alpha, masks
// from 0 to 255, mixes from 0 to 100 (and beyond, where the forms fall
// back), tones from the 15-bit range to the ends of int32, columns in
// order and mapped, segments of odd lengths.
#include "engine/rows/finish_row.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace lumivex {
namespace {

constexpr int32_t kWidth = 300;  // more than one segment of the forms

std::vector<int32_t> tones(std::mt19937& rng) {
  const int32_t edges[] = {0,       1,        127,      128,        32767,      32768,    -1,      -128,
                           4194303, 4194304,  4194305,  -4194303,   -4194304,   -4194305, 3276799, 3276800,
                           INT_MAX, INT_MIN,  INT_MAX - 1, INT_MIN + 1, 100000000, -100000000};
  std::uniform_int_distribution<int32_t> level(0, 32767), any(INT_MIN, INT_MAX), pick(0, 9);
  std::vector<int32_t> t(3 * kWidth);
  for (size_t i = 0; i < t.size(); ++i) {
    const int32_t p = pick(rng);
    t[i] = p < 6 ? level(rng) : p < 8 ? edges[rng() % (sizeof edges / sizeof edges[0])] : any(rng);
  }
  return t;
}

TEST(FinishRowBitExact, EveryFormWritesThePixelByPixelBytes) {
  std::mt19937 rng(5);
  const std::vector<int32_t> toned = tones(rng);
  std::vector<uint8_t> source(8 * kWidth), mask(kWidth);
  for (uint8_t& b : source) b = static_cast<uint8_t>(rng());
  for (int32_t i = 0; i < 16; ++i) source[i] = i % 2 ? 0xFF : 0x7F;  // 16-bit samples at and above 32767
  for (int32_t i = 0; i < kWidth; ++i) mask[i] = i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : static_cast<uint8_t>(rng());
  std::vector<int64_t> identity(kWidth), mapped(kWidth);
  for (int32_t i = 0; i < kWidth; ++i) {
    identity[i] = i;
    mapped[i] = (i * 7 / 3) % kWidth;
  }
  const int32_t segments[][2] = {{0, kWidth}, {0, 1}, {3, 5}, {11, 257}, {kWidth - 2, 2}};
  for (int32_t planes : {3, 4}) {
    for (int io = 0; io < 4; ++io) {
      for (bool masked : {false, true}) {
        for (bool inOrder : {true, false}) {
          for (int64_t mix : {0, 1, 37, 99, 100, -3, 250}) {
            FinishRow r;
            r.source = source.data();
            r.sx = inOrder ? identity.data() : mapped.data();
            r.identity = inOrder;
            r.mask = masked ? mask.data() : nullptr;
            r.planes = planes;
            r.read16 = io & 1;
            r.write16 = io & 2;
            r.mix = mix;
            const int64_t outStep = (r.write16 ? 2 : 1) * planes;
            for (const auto& seg : segments) {
              std::vector<uint8_t> expected(outStep * kWidth, 0xCD);
              const int32_t* t = toned.data() + 3 * seg[0];
              finishRow(KernelForm::portable, r, seg[0], seg[1], t, expected.data() + outStep * seg[0]);
              for (KernelForm form : {KernelForm::sse2, KernelForm::avx2, KernelForm::avx512vnni}) {
                if (!processorRuns(form)) continue;
                std::vector<uint8_t> got(expected.size(), 0xCD);
                finishRow(form, r, seg[0], seg[1], t, got.data() + outStep * seg[0]);
                ASSERT_EQ(got, expected) << kernelFormName(form) << " planes " << planes << " read16 " << r.read16
                                         << " write16 " << r.write16 << " mask " << masked << " in order "
                                         << inOrder << " mix " << mix << " columns " << seg[0] << "+" << seg[1];
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace lumivex

// The tone curve over row segments in every form against the per-pixel
// code (mapWithCurves with the curve of each level from the table, or the
// curve itself for negative levels and without a table), on rows of random
// and edge pixels: black, white, greys, ties of two channels, every hue
// sector, negative levels.
#include "engine/rows/tone_row.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/exactmath/double_bits.h"
#include "engine/ops/saturate.h"

namespace lumivex {
namespace {

std::vector<int16_t> tonePixels() {
  std::vector<int16_t> px;
  auto add = [&](int32_t r, int32_t g, int32_t b) {
    px.push_back(static_cast<int16_t>(r));
    px.push_back(static_cast<int16_t>(g));
    px.push_back(static_cast<int16_t>(b));
  };
  for (int32_t v : {0, 1, 128, 16383, 16384, 32766, 32767, -1, -32768}) add(v, v, v);
  // Each channel the largest, alone or tied, in every order: every hue sector.
  const int32_t levels[] = {0, 1, 9000, 20000, 32767};
  for (int32_t r : levels)
    for (int32_t g : levels)
      for (int32_t b : levels) add(r, g, b);
  for (int32_t v : {-1, -200, -32768}) {
    add(v, 100, 30000);
    add(30000, v, 100);
    add(100, 30000, v);
  }
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> level(0, 32767), any(-32768, 32767), small(0, 40);
  for (int i = 0; i < 600; ++i) add(level(rng), level(rng), level(rng));
  for (int i = 0; i < 60; ++i) {
    const int32_t v = level(rng);
    add(v, v, v);
    add(v, v, level(rng));
    add(level(rng), v, v);
    add(v + small(rng) > 32767 ? v : v + small(rng), v, v);
  }
  for (int i = 0; i < 40; ++i) add(any(rng), any(rng), any(rng));
  return px;
}

struct Reference {
  std::vector<double> values;
  std::vector<int16_t> eightBit;
  std::vector<int32_t> levels;
};

// The per-pixel code, one pixel at a time.
Reference reference(const ToneCurve& curve, const double* table, const std::vector<int16_t>& px) {
  Reference r;
  for (size_t i = 0; i < px.size(); i += 3) {
    double y[3], cy[3];
    for (int c = 0; c < 3; ++c) {
      y[c] = toneInput(curve, px[i + c]);
      cy[c] = (table && px[i + c] >= 0) ? table[px[i + c]] : curve.curve(y[c]);
    }
    const Rgb o = curve.mapWithCurves(y, cy);
    for (double v : o.c) {
      r.values.push_back(v);
      r.eightBit.push_back(truncToInt16(v * 255));
      r.levels.push_back(truncToInt32(v * 32767));
    }
  }
  return r;
}

// The curve of the levels the pixels use; the rest of the table stays NaN.
std::vector<double> tableFor(const ToneCurve& curve, const std::vector<int16_t>& px) {
  std::vector<double> table(32768, std::numeric_limits<double>::quiet_NaN());
  for (int16_t l : px)
    if (l >= 0) table[l] = curve.curve(toneInput(curve, l));
  return table;
}

template <typename T, typename Same>
void expectRow(const char* what, const std::vector<T>& got, const std::vector<T>& expected, Same same,
               const std::vector<int16_t>& px) {
  int wrong = 0;
  for (size_t i = 0; i < expected.size() && wrong < 5; ++i) {
    if (same(got[i], expected[i])) continue;
    ADD_FAILURE() << what << " of pixel (" << px[i / 3 * 3] << ", " << px[i / 3 * 3 + 1] << ", "
                  << px[i / 3 * 3 + 2] << ") channel " << i % 3 << ": " << got[i] << ", expected " << expected[i];
    ++wrong;
  }
}

TEST(ToneRowBitExact, EveryFormGivesThePerPixelTones) {
  const std::vector<int16_t> all = tonePixels();
  // The forms run their lanes in blocks; rows of odd lengths end in partial ones.
  const int32_t rowLengths[] = {static_cast<int32_t>(all.size() / 3), 1, 3, 7, 33, 70};
  const int32_t depths[][2] = {{0, 0}, {12, 25}, {37, 88}, {100, 300}, {250, 0}, {511, 511}};
  for (int32_t mode : {0, 1, 2, 3}) {
    for (const auto& d : depths) {
      for (int32_t colorize : {0, 37, 100}) {
        const ToneCurve curve(mode, d[0] | (d[1] << 9), colorize);
        const std::vector<double> table = tableFor(curve, all);
        for (bool withTable : {true, false}) {
          // Without a table every channel takes the curve itself: a shorter row.
          const std::vector<int16_t> px(all.begin(), withTable ? all.end() : all.begin() + 3 * 200);
          const double* t = withTable ? table.data() : nullptr;
          const Reference expected = reference(curve, t, px);
          for (KernelForm form : {KernelForm::portable, KernelForm::sse2, KernelForm::avx2, KernelForm::avx512vnni}) {
            if (!processorRuns(form)) continue;
            SCOPED_TRACE(testing::Message() << kernelFormName(form) << " mode " << mode << " depth " << d[0] << "/"
                                            << d[1] << " colorize " << colorize << (withTable ? "" : " no table"));
            for (int32_t length : rowLengths) {
              const int32_t n = std::min<int32_t>(length, static_cast<int32_t>(px.size() / 3));
              const std::vector<int16_t> row(px.begin(), px.begin() + 3 * n);
              std::vector<double> values(row.size());
              std::vector<int16_t> eightBit(row.size());
              std::vector<int32_t> levels(row.size());
              toneRowValues(form, curve, t, row.data(), n, values.data());
              toneRow(form, curve, t, row.data(), n, 255, eightBit.data());
              toneRow(form, curve, t, row.data(), n, 32767, levels.data());
              auto head = [&](const auto& v) { return std::vector<typename std::decay_t<decltype(v)>::value_type>(
                                                   v.begin(), v.begin() + 3 * n); };
              expectRow("value", values, head(expected.values),
                        [](double a, double b) { return bitsOf(a) == bitsOf(b) || (a != a && b != b); }, row);
              expectRow("eight-bit", eightBit, head(expected.eightBit), std::equal_to<>(), row);
              expectRow("level", levels, head(expected.levels), std::equal_to<>(), row);
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace lumivex

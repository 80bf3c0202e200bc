#include "dialog/preview/preview_math.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/pipeline/preview_geometry.h"

namespace lumivex {
namespace {

// The two-pass reduction as first designed: a horizontal pass into a
// scratch image, then a vertical pass over it. It stops where it would read
// beyond the source rows. Returns, per target pixel, the value or -1 where it
// wrote nothing or averaged scratch that the horizontal pass never wrote.
std::vector<int> twoPassReduction(const ReductionSource& s, double r, int32_t columns, int32_t rows) {
  const int32_t stride = s.width + 2;
  std::vector<int> scratch(static_cast<size_t>(stride) * s.height, -1);
  for (int32_t i = 0; i < s.height; ++i) {
    int n = 0;
    double f = 0;
    for (int32_t k = 0; k < s.width; ++k) {
      const double sample = reductionSample(s, k, i);
      const double a = (n + 1) * r;
      const double b = std::min(a - k, 1.0);
      f += sample * b;
      if (a <= k + 1) {
        if (n < stride) scratch[static_cast<size_t>(i) * stride + n] = static_cast<int>(f / r);
        n += 1;
        f = (1 - b) * sample;
      }
    }
  }
  std::vector<int> out(static_cast<size_t>(columns) * rows, -1);
  for (int32_t j = 0; j < columns; ++j) {
    int k = 0, m = 0;
    double f = 0;
    bool unwritten = false;
    while (k < rows && m < s.height) {
      const double g = (k + 1) * r;
      const double h = std::min(g - m, 1.0);
      int sample = scratch[static_cast<size_t>(m) * stride + j];
      unwritten = unwritten || sample < 0;
      sample = std::max(sample, 0);
      m += 1;
      f += sample * h;
      if (g <= m) {
        if (!unwritten) out[static_cast<size_t>(k) * columns + j] = static_cast<int>(f / r);
        k += 1;
        f = (1 - h) * sample;
        unwritten = false;
      }
    }
  }
  return out;
}

// A deterministic pattern with every sample value.
std::vector<uint8_t> pattern(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> data(bytes);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>((i * 2654435761u + seed) >> 13);
  return data;
}

struct ReductionCase {
  int32_t width, height, planes;
  bool sixteenBit;
};

// Reduces channel 1 of a patterned image at the preview's own ratio and Fit
// geometry into a buffer of exactly the preview's size.
void checkReduction(const ReductionCase& c) {
  SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " planes " << c.planes
                                  << (c.sixteenBit ? " 16-bit" : ""));
  const PreviewGeometry geometry = computePreviewGeometry(c.width, c.height, 600);
  const double ratio = static_cast<float>(geometry.fitFactor);
  const PreviewExtent fit = previewExtent(c.width, c.height, geometry.previewWidth, 99);
  const int32_t bytes = c.sixteenBit ? 2 : 1;
  const int64_t rowBytes = int64_t{c.width} * c.planes * bytes;
  std::vector<uint8_t> image = pattern(static_cast<size_t>(rowBytes * c.height), c.width);

  ReductionSource source{image.data(), rowBytes, c.planes, 1, c.sixteenBit, c.width, c.height};
  std::vector<uint8_t> preview(static_cast<size_t>(geometry.previewWidth) * 600 * c.planes, 0);
  reduceChannel(source, ratio, {preview.data(), geometry.previewWidth, c.planes, 1, fit.columns, fit.rows});

  const std::vector<int> expected = twoPassReduction(source, ratio, fit.columns, fit.rows);
  int64_t open = 0;
  for (int32_t y = 0; y < 600; ++y) {
    for (int32_t x = 0; x < geometry.previewWidth; ++x) {
      const size_t at = (static_cast<size_t>(y) * geometry.previewWidth + x) * c.planes;
      if (x >= fit.columns || y >= fit.rows) {
        ASSERT_EQ(preview[at + 1], 0) << "beyond the Fit geometry at " << x << "," << y;
        continue;
      }
      ASSERT_EQ(preview[at], 0) << "another channel written at " << x << "," << y;
      const int want = expected[static_cast<size_t>(y) * fit.columns + x];
      if (want >= 0)
        ASSERT_EQ(preview[at + 1], want) << "at " << x << "," << y;
      else
        ++open;
    }
  }
  // Only the last column and the last row may be left open by the ratio's rounding.
  EXPECT_LE(open, fit.columns + fit.rows);
}

TEST(PreviewReduction, SameBytesAsTwoPassAndFillsTheFitGeometry) {
  const ReductionCase cases[] = {
      {1920, 1080, 3, false}, {1080, 1920, 3, false}, {1000, 800, 4, false},
      {1500, 1000, 3, true},  {900, 600, 3, false},   {640, 480, 4, true},
  };
  for (const ReductionCase& c : cases) checkReduction(c);
}

// Degenerate sizes: run under the sanitizers, where any read past the
// source or write past the preview buffer faults.
TEST(BadInputPreview, ReductionOfExtremeSizesStaysInBuffers) {
  const ReductionCase cases[] = {
      {1, 1, 3, false}, {2, 200, 3, false}, {200, 2, 4, false}, {10, 10, 3, true},
      {299, 4, 3, false}, {6000, 100, 3, false}, {100, 6000, 4, true},
  };
  for (const ReductionCase& c : cases) checkReduction(c);
}

TEST(PreviewReduction, OpenEdgeOfAUniformImageKeepsItsValue) {
  // 1920 / float(1920 / 900) leaves the 900th column just short of complete.
  const int32_t width = 1920, height = 1080;
  std::vector<uint8_t> image(static_cast<size_t>(width) * height, 200);
  const double ratio = static_cast<float>(1920.0 / 900);
  ASSERT_LT(width / ratio, 900.0);
  const PreviewExtent fit = previewExtent(width, height, 900, 99);
  ASSERT_EQ(fit.columns, 900);
  ASSERT_EQ(fit.rows, 506);
  std::vector<uint8_t> preview(900 * 600, 0);
  reduceChannel({image.data(), width, 1, 0, false, width, height}, ratio, {preview.data(), 900, 1, 0, 900, 506});
  for (int32_t y = 0; y < 506; ++y) {
    EXPECT_NEAR(preview[static_cast<size_t>(y) * 900 + 899], 200, 1) << "row " << y;
    EXPECT_NEAR(preview[static_cast<size_t>(y) * 900], 200, 1) << "row " << y;
  }
}

TEST(PreviewReduction, SamplesRatiosOneAndTwo) {
  // 16-bit: 0x8000 and above read 255, below value >> 7.
  const uint16_t wide[] = {32768, 32767, 128, 65535};
  std::vector<uint8_t> bytes(sizeof wide);
  for (size_t i = 0; i < 4; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(wide[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(wide[i] >> 8);
  }
  const ReductionSource sixteen{bytes.data(), 8, 1, 0, true, 4, 1};
  // A step of 1 is the mask: bytes, whatever the image's depth.
  EXPECT_EQ(reductionSample(sixteen, 0, 0), 0x00);
  ReductionSource pixels = sixteen;
  pixels.pixelStep = 4;
  const int reads[] = {255, 255, 1, 255};
  for (int c = 0; c < 4; ++c) {
    pixels.channel = c;
    EXPECT_EQ(reductionSample(pixels, 0, 0), reads[c]) << "sample " << wide[c];
  }

  // Ratio 1 copies; ratio 2 averages pairs across, then pairs of those down,
  // truncating each time.
  const uint8_t image[] = {10, 13, 200, 201, 7, 8, 0, 255};
  uint8_t copy[8] = {};
  reduceChannel({image, 4, 1, 0, false, 4, 2}, 1.0, {copy, 4, 1, 0, 4, 2});
  EXPECT_EQ(std::memcmp(copy, image, sizeof image), 0);
  uint8_t half[2] = {};
  reduceChannel({image, 4, 1, 0, false, 4, 2}, 2.0, {half, 2, 1, 0, 2, 1});
  EXPECT_EQ(half[0], (11 + 7) / 2);    // (10+13)/2 = 11, (7+8)/2 = 7
  EXPECT_EQ(half[1], (200 + 127) / 2);  // (200+201)/2 = 200, (0+255)/2 = 127
}

TEST(PreviewDisplay, ColoursCheckerboardAndBackground) {
  // 8 x 5 buffer, image 6 x 4: column 6.. and row 4 are background.
  const int32_t w = 8, h = 5;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 10, rgb[i + 1] = 20, rgb[i + 2] = 30;
  convertForDisplay(rgb.data(), 3, w, h, 6, 4);
  auto pixel3 = [&](int x, int y) {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel3(5, 3), (std::vector<int>{30, 20, 10}));
  EXPECT_EQ(pixel3(6, 0), (std::vector<int>{203, 217, 227}));
  EXPECT_EQ(pixel3(0, 4), (std::vector<int>{203, 217, 227}));

  // 4 planes: alpha 0 shows the 4 x 4 checkerboard, 255 the colour, 128 a blend.
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = 40, p[1] = 50, p[2] = 60, p[3] = 0;
    }
  rgba[(1 * w + 1) * 4 + 3] = 255;
  rgba[(1 * w + 2) * 4 + 3] = 128;
  convertForDisplay(rgba.data(), 4, w, h, 8, 4);
  auto pixel4 = [&](int x, int y) {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel4(0, 0), (std::vector<int>{192, 192, 192}));
  EXPECT_EQ(pixel4(4, 0), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(pixel4(4, 3), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(pixel4(7, 3), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(pixel4(1, 1), (std::vector<int>{60, 50, 40}));
  EXPECT_EQ(pixel4(2, 1), (std::vector<int>{(60 * 128 + 127 * 192) / 255, (50 * 128 + 127 * 192) / 255,
                                            (40 * 128 + 127 * 192) / 255}));
  EXPECT_EQ(pixel4(3, 4), (std::vector<int>{203, 217, 227}));
}

TEST(PreviewDisplay, FrameRingsAndMeterText) {
  const int32_t w = 6, h = 5;
  std::vector<uint8_t> bgr(static_cast<size_t>(w) * h * 3, 7);
  framePreview(bgr.data(), w, h);
  auto at = [&](int x, int y) { return bgr[(static_cast<size_t>(y) * w + x) * 3 + 2]; };  // red byte
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(5, 4), 0);
  EXPECT_EQ(at(1, 1), 255);
  EXPECT_EQ(at(4, 3), 255);
  EXPECT_EQ(at(2, 2), 7);

  const std::pair<uint32_t, std::string> texts[] = {
      {7, "0007 "}, {1234, "1234 "}, {16383, "16383 "}, {16384, "0000 "}, {16389, "0005 "}};
  for (const auto& [ms, text] : texts) {
    char out[16];
    meterText(out, sizeof out, ms);
    EXPECT_EQ(out, text) << ms << " ms";
  }
}

TEST(ProgressStripCells, OneCellPerCallAtMostAndResets) {
  ProgressCells cells;
  cells.cellCount = 5;
  // A total below the cell count counts as the cell count: one cell per call,
  // and the last cell stays.
  std::vector<int32_t> drawn;
  for (int i = 0; i < 7; ++i) drawn.push_back(progressStep(cells, 2));
  EXPECT_EQ(drawn, (std::vector<int32_t>{0, 1, 2, 3, 4, -1, -1}));

  progressStep(cells, -1);
  drawn.clear();
  for (int i = 0; i < 10; ++i) drawn.push_back(progressStep(cells, 10));
  EXPECT_EQ(drawn, (std::vector<int32_t>{0, -1, 1, -1, 2, -1, 3, -1, 4, -1}));
  EXPECT_EQ(progressStep(cells, -5), -1);
  EXPECT_EQ(cells.counter, 9);

  ProgressCells none;  // a strip narrower than a cell
  EXPECT_EQ(progressStep(none, 0), -1);
}

TEST(PreviewBitmap, SidesAreMultiplesOfFour) {
  EXPECT_EQ(previewBitmapSide(605), 604);
  EXPECT_EQ(previewBitmapSide(600), 600);
  EXPECT_EQ(previewBitmapSide(3), 0);
}

}  // namespace
}  // namespace lumivex

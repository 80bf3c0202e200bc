#include "dialog/preview/preview_math.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace lumivex {

namespace {

uint8_t sampleAt(const uint8_t* row, int64_t index, bool sixteenBit) {
  if (!sixteenBit) return row[index];
  const uint32_t value = row[2 * index] | (uint32_t{row[2 * index + 1]} << 8);
  return value >= 0x8000 ? 255 : static_cast<uint8_t>(value >> 7);
}

// sum / weight truncated; the weights of one output add up to weight, so
// this stays within a byte up to rounding.
uint8_t averaged(double sum, double weight) {
  if (!(weight > 0)) return 0;
  return static_cast<uint8_t>(std::min(sum / weight, 255.0));
}

// Horizontal pass of one source row into out[0..columns).
void reduceRow(const ReductionSource& source, int32_t y, double ratio, std::vector<uint8_t>& out) {
  const uint8_t* row = source.base + source.rowBytes * y;
  const bool wide = source.sixteenBit && source.pixelStep != 1;
  const int64_t columns = static_cast<int64_t>(out.size());
  int64_t n = 0;
  double sum = 0;
  double covered = 0;  // weight in sum, for an output that the ratio's rounding leaves open
  for (int64_t k = 0; k < source.width && n < columns; ++k) {
    const double sample = sampleAt(row, k * source.pixelStep + source.channel, wide);
    const double end = static_cast<double>(n + 1) * ratio;
    const double weight = std::min(end - static_cast<double>(k), 1.0);
    sum += sample * weight;
    covered += weight;
    if (end <= static_cast<double>(k + 1)) {
      out[n++] = averaged(sum, ratio);
      sum = (1 - weight) * sample;
      covered = 1 - weight;
    }
  }
  if (n < columns) out[n++] = averaged(sum, covered);
  std::fill(out.begin() + n, out.end(), uint8_t{0});
}

}  // namespace

uint8_t reductionSample(const ReductionSource& source, int32_t x, int32_t y) {
  const uint8_t* row = source.base + source.rowBytes * y;
  return sampleAt(row, int64_t{x} * source.pixelStep + source.channel, source.sixteenBit && source.pixelStep != 1);
}

void reduceChannel(const ReductionSource& source, double ratio, const ReductionTarget& target) {
  const int32_t columns = std::min(target.columns, target.rowPixels);
  if (!source.base || !target.base || columns <= 0 || target.rows <= 0 || source.width <= 0 || source.height <= 0)
    return;
  if (!(ratio >= 1)) ratio = 1;

  std::vector<uint8_t> row(static_cast<size_t>(columns));
  std::vector<double> sums(static_cast<size_t>(columns), 0.0);  // vertical average per column
  auto write = [&](int64_t k, int32_t j, double sum, double weight) {
    target.base[(k * target.rowPixels + j) * target.pixelStep + target.channel] = averaged(sum, weight);
  };
  int64_t k = 0;
  double covered = 0;
  for (int32_t m = 0; m < source.height && k < target.rows; ++m) {
    reduceRow(source, m, ratio, row);
    const double end = static_cast<double>(k + 1) * ratio;
    const double weight = std::min(end - m, 1.0);
    const bool complete = end <= static_cast<double>(m + 1);
    for (int32_t j = 0; j < columns; ++j) {
      sums[j] += row[j] * weight;
      if (complete) {
        write(k, j, sums[j], ratio);
        sums[j] = (1 - weight) * row[j];
      }
    }
    covered = complete ? 1 - weight : covered + weight;
    if (complete) ++k;
  }
  if (k < target.rows)
    for (int32_t j = 0; j < columns; ++j) write(k, j, sums[j], covered);
}

void reduceHostImage(const HostImage& host, int32_t planes, bool sixteenBit, double ratio,
                     const PreviewBuffers& buffers) {
  if (!host.inData || !buffers.source) return;
  ReductionSource source;
  source.base = host.inData;
  source.rowBytes = host.inRowBytes;
  source.pixelStep = planes;
  source.sixteenBit = sixteenBit;
  source.width = host.width;
  source.height = host.height;
  ReductionTarget target;
  target.base = buffers.source;
  target.rowPixels = buffers.rowPixels;
  target.pixelStep = planes;
  target.columns = buffers.columns;
  target.rows = buffers.rows;
  for (int32_t c = 0; c < std::min(planes, 4); ++c) {
    source.channel = target.channel = c;
    reduceChannel(source, ratio, target);
  }
  if (host.haveMask && host.maskData && buffers.mask) {
    ReductionSource mask = source;
    mask.base = host.maskData;
    mask.rowBytes = host.maskRowBytes;
    mask.pixelStep = 1;
    mask.channel = 0;
    mask.sixteenBit = false;
    ReductionTarget maskTarget = target;
    maskTarget.base = buffers.mask;
    maskTarget.pixelStep = 1;
    maskTarget.channel = 0;
    reduceChannel(mask, ratio, maskTarget);
  }
}

void convertForDisplay(uint8_t* buffer, int32_t planes, int32_t rowPixels, int32_t rows, int32_t imageColumns,
                       int32_t imageRows) {
  if (!buffer) return;
  for (int64_t row = 0; row < rows; ++row) {
    for (int64_t column = 0; column < rowPixels; ++column) {
      const int64_t p = row * rowPixels + column;
      uint8_t* out = buffer + 3 * p;
      if (row >= imageRows || column >= imageColumns) {
        out[0] = kPreviewBackgroundBlue;
        out[1] = kPreviewBackgroundGreen;
        out[2] = kPreviewBackgroundRed;
      } else if (planes == 4) {
        // All four bytes are read before three are written: front to back is safe in place.
        const uint8_t* in = buffer + 4 * p;
        const int r = in[0], g = in[1], b = in[2], a = in[3];
        const int v = ((row >> 2) & 1) == ((column >> 2) & 1) ? 192 : 255;
        out[0] = static_cast<uint8_t>((b * a + (255 - a) * v) / 255);
        out[1] = static_cast<uint8_t>((g * a + (255 - a) * v) / 255);
        out[2] = static_cast<uint8_t>((r * a + (255 - a) * v) / 255);
      } else {
        std::swap(out[0], out[2]);
      }
    }
  }
}

namespace {
void outline(uint8_t* bgr, int32_t width, int32_t height, int32_t left, int32_t top, int32_t right, int32_t bottom,
             const uint8_t (&colour)[3]) {
  auto put = [&](int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::copy(colour, colour + 3, bgr + 3 * (int64_t{y} * width + x));
  };
  for (int32_t x = left; x <= right; ++x) {
    put(x, top);
    put(x, bottom);
  }
  for (int32_t y = top; y <= bottom; ++y) {
    put(left, y);
    put(right, y);
  }
}
}  // namespace

void framePreview(uint8_t* bgr, int32_t width, int32_t height) {
  if (!bgr) return;
  static const uint8_t light[3] = {227, 244, 255};  // RGB(255, 244, 227)
  static const uint8_t black[3] = {0, 0, 0};
  outline(bgr, width, height, 1, 1, width - 2, height - 2, light);
  outline(bgr, width, height, 0, 0, width - 1, height - 1, black);
}

void meterText(char* out, size_t size, uint32_t elapsedMs) {
  if (size == 0) return;
  std::snprintf(out, size, "%.4i ", static_cast<int>(elapsedMs & 0x3FFF));
}

int32_t progressStep(ProgressCells& cells, int32_t total) {
  if (total == -1) {
    cells.counter = 0;
    cells.lastCell = -1;
    return -1;
  }
  if (total < 0) return -1;
  const int32_t t = std::max(total, cells.cellCount);
  if (t < 1) return -1;
  const int32_t cell = static_cast<int32_t>(int64_t{cells.counter} * cells.cellCount / t);
  int32_t drawn = -1;
  if (cell != cells.lastCell) {
    cells.lastCell = cell;
    drawn = cell;
  }
  cells.counter += 1;
  if (cells.counter >= t) cells.counter = t - 1;
  return drawn;
}

}  // namespace lumivex

#pragma once
// The preview's pixel arithmetic, free of any window: the bitmap size, the
// area-averaging reduction of the host image, the conversion of a rendered
// buffer into display pixels, the frame, the drawing-time text and the
// progress strip's cell steps. JPreview and ProgressStrip draw with these.
#include <cstddef>
#include <cstdint>

#include "engine/pipeline/render_job.h"

namespace lumivex {

// A side of the preview's bitmap: cut to a multiple of 4 (so a 24-bit row is
// whole 32-bit words), as the bitmap's 12 bits hold it.
inline int32_t previewBitmapSide(int32_t extent) { return extent & 0xFFC; }

// Where the background shows: the buffers' part beyond the image.
constexpr uint8_t kPreviewBackgroundRed = 227;
constexpr uint8_t kPreviewBackgroundGreen = 217;
constexpr uint8_t kPreviewBackgroundBlue = 203;

// One plane of a host image, read as 8-bit samples.
struct ReductionSource {
  const uint8_t* base = nullptr;
  int64_t rowBytes = 0;
  int32_t pixelStep = 1;  // samples per pixel
  int32_t channel = 0;
  bool sixteenBit = false;  // 16-bit little-endian samples (never for a step of 1: the mask)
  int32_t width = 0;
  int32_t height = 0;
};

// One plane of a preview buffer: interleaved, rowPixels pixels per row.
struct ReductionTarget {
  uint8_t* base = nullptr;
  int32_t rowPixels = 0;
  int32_t pixelStep = 1;
  int32_t channel = 0;
  int32_t columns = 0;  // filled part: at most rowPixels
  int32_t rows = 0;
};

// A sample as the reduction reads it: a byte, or a 16-bit sample of 0x8000
// or more as 255 and below as value >> 7.
uint8_t reductionSample(const ReductionSource& source, int32_t x, int32_t y);

// Area-averaging reduction by ratio (source pixels per target pixel, at
// least 1): horizontal, then vertical, each output truncated. Writes exactly
// columns x rows samples of the target; where rounding of the ratio leaves
// the last column or row without a completed average, the average of the
// pixels it covers is written. Reads only the source, writes only the target.
void reduceChannel(const ReductionSource& source, double ratio, const ReductionTarget& target);

// The reduced source and mask of a preview from the host's image: channels
// 0..2 (and 3 with 4 planes) into source, the mask into mask (when both the
// host's mask and the buffer exist). Buffers are rowPixels wide.
struct PreviewBuffers {
  uint8_t* source = nullptr;
  uint8_t* mask = nullptr;
  int32_t rowPixels = 0;
  int32_t columns = 0;
  int32_t rows = 0;
};
void reduceHostImage(const HostImage& host, int32_t planes, bool sixteenBit, double ratio,
                     const PreviewBuffers& buffers);

// In place: the rendered buffer (planes 3 or 4, rowPixels x rows) becomes
// 3-byte blue-green-red pixels. Inside the image (columns x rows of it)
// colours, over a 4 x 4 checkerboard of 192 and 255 where alpha is below 255;
// outside, the background colour.
void convertForDisplay(uint8_t* buffer, int32_t planes, int32_t rowPixels, int32_t rows, int32_t imageColumns,
                       int32_t imageRows);

// The preview's double frame inside a 3-byte bitmap of width x height:
// a light ring one pixel in, a black ring at the edge.
void framePreview(uint8_t* bgr, int32_t width, int32_t height);

// "%0.4i " of the elapsed milliseconds masked to 14 bits, into out[size].
void meterText(char* out, size_t size, uint32_t elapsedMs);

// The progress strip's state between calls.
struct ProgressCells {
  int32_t counter = 0;
  int32_t cellCount = 0;
  int32_t lastCell = -1;
};
// total -1 resets; total 0 or more moves on by one call out of
// max(total, cellCount) and returns the cell to draw, or -1 when the call
// reaches no new cell. Lower totals do nothing.
int32_t progressStep(ProgressCells& cells, int32_t total);

}  // namespace lumivex

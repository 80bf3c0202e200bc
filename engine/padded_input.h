#pragma once
// A working buffer laid out for the row forms of the pixel operations: one
// plane per channel, each row widened by margins that repeat the clamped
// border columns. Together with per-row offset tables that clamp the rows,
// every sample of every pixel is one table read away, with exactly the
// samples that the clamped border addressing gives.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ray_kernel.h"

namespace lumivex {

// Pixels a row form may read past the last column in one go (a tile).
constexpr int32_t kRowOverhang = 32;

class PaddedInput {
 public:
  // Copies `input` (width x height triplets) with `margin` columns on the
  // left and margin + kRowOverhang on the right. Sample columns are clamped
  // to 0 .. width - 2, so the margins and the last column repeat column
  // width - 2 (column 0 on the left).
  void build(const int16_t* input, int32_t width, int32_t height, int32_t margin);
  // The same copy with plane c in spare[c] (each `spareElements` long), memory
  // that the caller knows nobody reads while the copy is in use. False, and
  // nothing built, when a plane does not fit.
  bool buildInto(const int16_t* input, int32_t width, int32_t height, int32_t margin, int16_t* const spare[3],
                 size_t spareElements);
  // Gives the memory back (or lets go of the spare memory); build makes it again.
  void release();

  // Element of channel c at image column 0 of `row`.
  const int16_t* at(int32_t c, int32_t row) const {
    return planes_[c] + static_cast<size_t>(row) * stride_ + margin_;
  }
  std::ptrdiff_t stride() const { return stride_; }
  int32_t margin() const { return margin_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const int16_t* source() const { return source_; }
  // The largest magnitude of any sample (bounds the sums of the row forms).
  int32_t maxAbs() const { return maxAbs_; }
  // Whether every sample lies in lo..hi.
  bool within(int32_t lo, int32_t hi) const { return lo <= lowest_ && highest_ <= hi; }

 private:
  void setGeometry(int32_t width, int32_t height, int32_t margin);
  void copy(const int16_t* input);
  void copyRows(const int16_t* input, int32_t rowBegin, int32_t rowEnd, int32_t& lo, int32_t& hi);

  std::unique_ptr<int16_t[]> own_;
  size_t ownSize_ = 0;
  int16_t* planes_[3] = {};
  size_t planeSize_ = 0;
  std::ptrdiff_t stride_ = 0;
  int32_t margin_ = 0, width_ = 0, height_ = 0, maxAbs_ = 0, lowest_ = 0, highest_ = 0;
  const int16_t* source_ = nullptr;
};

// Offsets, in elements of a plane, from a pixel of one row to the samples of
// every (slot, step) entry of a kernel, both ways, rows clamped to
// 0 .. height - 2 as the border addressing does. Entry o * steps + s; with
// `evenSteps` each slot gets a zero-offset entry when N is odd, so that
// steps come in pairs (its weight is 0).
struct RowOffsets {
  std::vector<int32_t> forward, backward;
  int32_t steps = 0;  // entries per slot
  void build(const RayKernel& k, const PaddedInput& in, int32_t row, bool evenSteps);
};

// The margin a kernel's samples need.
inline int32_t marginFor(const RayKernel& k) { return k.effectiveRadius; }

}  // namespace lumivex

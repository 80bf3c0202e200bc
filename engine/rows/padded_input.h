#pragma once
// A working buffer laid out for the row forms of the pixel operations: one
// plane per channel, each row widened by margins that repeat the clamped
// border columns. Together with per-row offset tables that clamp the rows,
// every sample of every pixel is one table read away, with exactly the
// samples that the clamped border addressing gives.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ops/ray_kernel.h"

namespace lumivex {

// Pixels a row form may read past the last column in one go (a tile).
constexpr int32_t kRowOverhang = 32;

// How the planes hold their samples. Far ray steps read lines that no other
// pixel nearby reads, so large kernels wait on memory; bytes halve it. A copy
// asked for bytes falls back to 16 bits when any sample lies outside 0..255.
enum class PlaneSamples { int16, bytesWhenInRange };

class PaddedInput {
 public:
  // Copies `input` (width x height triplets) with `margin` columns on the
  // left and margin + kRowOverhang on the right. Sample columns are clamped
  // to 0 .. width - 2, so the margins and the last column repeat column
  // width - 2 (column 0 on the left).
  void build(const int16_t* input, int32_t width, int32_t height, int32_t margin,
             PlaneSamples samples = PlaneSamples::int16);
  // The same copy with plane c in spare[c] (each `spareElements` long), memory
  // that the caller knows nobody reads while the copy is in use. False, and
  // nothing built, when a plane does not fit.
  bool buildInto(const int16_t* input, int32_t width, int32_t height, int32_t margin, int16_t* const spare[3],
                 size_t spareElements, PlaneSamples samples = PlaneSamples::int16);
  // Gives the memory back (or lets go of the spare memory); build makes it again.
  void release();

  // Whether the planes hold bytes (then read them through bytesAt).
  bool bytes() const { return bytes_; }
  // Element of channel c at image column 0 of `row`.
  const int16_t* at(int32_t c, int32_t row) const {
    assert(!bytes_);
    return planes_[c] + static_cast<size_t>(row) * stride_ + margin_;
  }
  const uint8_t* bytesAt(int32_t c, int32_t row) const {
    assert(bytes_);
    return reinterpret_cast<const uint8_t*>(planes_[c]) + static_cast<size_t>(row) * stride_ + margin_;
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
  void copy(const int16_t* input, PlaneSamples samples);
  void copyAll(const int16_t* input);
  template <typename Sample>
  void copyRows(const int16_t* input, int32_t rowBegin, int32_t rowEnd, int32_t& lo, int32_t& hi);

  std::unique_ptr<int16_t[]> own_;
  size_t ownSize_ = 0;
  int16_t* planes_[3] = {};
  size_t planeSize_ = 0;
  std::ptrdiff_t stride_ = 0;
  int32_t margin_ = 0, width_ = 0, height_ = 0, maxAbs_ = 0, lowest_ = 0, highest_ = 0;
  const int16_t* source_ = nullptr;
  bool bytes_ = false;
};

// Calls use(planes) with column 0 of `row` in the three planes, as bytes or
// as 16-bit samples, whichever the copy holds.
template <typename Use>
void withRowPlanes(const PaddedInput& in, int32_t row, Use use) {
  if (in.bytes()) {
    const uint8_t* const planes[3] = {in.bytesAt(0, row), in.bytesAt(1, row), in.bytesAt(2, row)};
    use(planes);
  } else {
    const int16_t* const planes[3] = {in.at(0, row), in.at(1, row), in.at(2, row)};
    use(planes);
  }
}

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

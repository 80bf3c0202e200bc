#include "engine/rows/padded_input.h"

#include <algorithm>
#include <mutex>

#include "engine/rows/deinterleave_row.h"
#include "engine/simd/kernel_dispatch.h"
#include "platform/worker_pool.h"

namespace lumivex {

namespace {
// Below this many samples a thread costs more than the copy.
constexpr int64_t kParallelCopyPixels = 3 * 65536;
}  // namespace

void PaddedInput::setGeometry(int32_t width, int32_t height, int32_t margin) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  margin_ = std::max(margin, 0);
  stride_ = static_cast<std::ptrdiff_t>(width_) + 2 * margin_ + kRowOverhang;
  planeSize_ = static_cast<size_t>(stride_) * static_cast<size_t>(height_);
}

void PaddedInput::build(const int16_t* input, int32_t width, int32_t height, int32_t margin,
                        PlaneSamples samples) {
  setGeometry(width, height, margin);
  // Every element is written by the copy: no zeroing first.
  if (ownSize_ < 3 * planeSize_) {
    own_.reset();
    own_.reset(new int16_t[3 * planeSize_]);
    ownSize_ = 3 * planeSize_;
  }
  for (int c = 0; c < 3; ++c) planes_[c] = own_.get() + static_cast<size_t>(c) * planeSize_;
  copy(input, samples);
}

bool PaddedInput::buildInto(const int16_t* input, int32_t width, int32_t height, int32_t margin,
                            int16_t* const spare[3], size_t spareElements, PlaneSamples samples) {
  release();
  setGeometry(width, height, margin);
  if (planeSize_ > spareElements) {
    release();
    return false;
  }
  for (int c = 0; c < 3; ++c) planes_[c] = spare[c];
  copy(input, samples);
  return true;
}

// The byte planes take the first half of the 16-bit planes' memory, so either
// layout fits wherever the other does.
void PaddedInput::copy(const int16_t* input, PlaneSamples samples) {
  source_ = input;
  bytes_ = samples == PlaneSamples::bytesWhenInRange;
  if (bytes_) {
    copyAll(input);
    if (within(0, 255)) return;
    bytes_ = false;
  }
  copyAll(input);
}

void PaddedInput::copyAll(const int16_t* input) {
  // Rows are independent; only the extremes are gathered across bands.
  int32_t lo = 0, hi = 0;
  std::mutex extremes;
  const int64_t work = 3 * int64_t{width_} * height_;
  const int32_t workers = work < kParallelCopyPixels ? 1 : workerCount();
  forEachBand(0, height_, workers, [&](int32_t begin, int32_t end) {
    int32_t bandLo = 0, bandHi = 0;
    if (bytes_)
      copyRows<uint8_t>(input, begin, end, bandLo, bandHi);
    else
      copyRows<int16_t>(input, begin, end, bandLo, bandHi);
    const std::lock_guard<std::mutex> lock(extremes);
    lo = std::min(lo, bandLo);
    hi = std::max(hi, bandHi);
  });
  maxAbs_ = std::max(-lo, hi);
  lowest_ = lo;
  highest_ = hi;
}

// Bytes are split into 16-bit planes of one row first, then narrowed: the
// extremes come from the 16-bit values, so a copy with any sample outside
// 0..255 is known and made again in 16 bits.
template <typename Sample>
void PaddedInput::copyRows(const int16_t* input, int32_t rowBegin, int32_t rowEnd, int32_t& lo, int32_t& hi) {
  const int32_t lastColumn = std::max(width_ - 2, 0);
  // Column width - 1 is never sampled (its place holds column width - 2).
  const int32_t copied = std::min(lastColumn + 1, width_);
  const KernelForm form = activeKernelForm();
  constexpr bool kBytes = sizeof(Sample) == 1;
  std::vector<int16_t> rowPlanes(kBytes ? 3 * static_cast<size_t>(copied) : 0);
  for (int32_t row = rowBegin; row < rowEnd; ++row) {
    const int16_t* in = input + 3 * static_cast<int64_t>(width_) * row;
    Sample* body[3];
    for (int c = 0; c < 3; ++c)
      body[c] = reinterpret_cast<Sample*>(planes_[c]) + static_cast<size_t>(row) * stride_ + margin_;
    if constexpr (kBytes) {
      int16_t* const split[3] = {rowPlanes.data(), rowPlanes.data() + copied, rowPlanes.data() + 2 * copied};
      deinterleaveRow(form, in, copied, split, lo, hi);
      for (int c = 0; c < 3; ++c)
        for (int32_t x = 0; x < copied; ++x) body[c][x] = static_cast<uint8_t>(split[c][x]);
    } else {
      deinterleaveRow(form, in, copied, body, lo, hi);
    }
    for (int c = 0; c < 3; ++c) {
      const Sample first = static_cast<Sample>(in[c]);
      const Sample last = static_cast<Sample>(in[3 * lastColumn + c]);
      std::fill(body[c] - margin_, body[c], first);
      std::fill(body[c] + lastColumn + 1, body[c] + (stride_ - margin_), last);
      lo = std::min<int32_t>(lo, in[c]);
      hi = std::max<int32_t>(hi, in[c]);
    }
  }
}

void PaddedInput::release() {
  own_.reset();
  ownSize_ = 0;
  for (int16_t*& plane : planes_) plane = nullptr;
  planeSize_ = 0;
  width_ = height_ = 0;
  source_ = nullptr;
  bytes_ = false;
}

void RowOffsets::build(const RayKernel& k, const PaddedInput& in, int32_t row, bool evenSteps) {
  const int32_t N = k.stepCount;
  steps = evenSteps ? N + (N & 1) : N;
  forward.assign(static_cast<size_t>(16) * steps, 0);
  backward.assign(static_cast<size_t>(16) * steps, 0);
  const int64_t maxRow = std::max(in.height() - 2, 0);
  auto rowOf = [&](int64_t r) { return std::min(std::max<int64_t>(r, 0), maxRow) - row; };
  for (int32_t o = 0; o < kRaySlots; ++o) {
    for (int32_t s = 0; s < N; ++s) {
      const size_t i = static_cast<size_t>(o) * N + s;
      const size_t e = static_cast<size_t>(o) * steps + s;
      forward[e] = static_cast<int32_t>(rowOf(int64_t{row} + k.dy[i]) * in.stride() + k.dx[i]);
      backward[e] = static_cast<int32_t>(rowOf(int64_t{row} - k.dy[i]) * in.stride() - k.dx[i]);
    }
  }
}

}  // namespace lumivex

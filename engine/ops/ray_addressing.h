#pragma once
// Where the two pixel operations find the samples of a ray step: one table
// read away from the border, clamped positions near it.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/ops/kernel_math.h"
#include "engine/ops/ray_kernel.h"

namespace lumivex {

// Sample positions near the border are clamped one short of the last row and
// column, which are only ever read as centres.
struct ClampedAddressing {
  const RayKernel& k;
  int64_t row, column, maxRow, maxColumn;

  ClampedAddressing(const RayKernel& kernel, int32_t r, int32_t c)
      : k(kernel), row(r), column(c), maxRow(std::max(kernel.height - 2, 0)),
        maxColumn(std::max(kernel.width - 2, 0)) {}

  const int16_t* at(const int16_t* input, int64_t r, int64_t c) const {
    r = clampInt64(r, 0, maxRow);
    c = clampInt64(c, 0, maxColumn);
    return input + 3 * (r * k.width + c);
  }
  const int16_t* forward(const int16_t* input, const int16_t*, size_t i) const {
    return at(input, row + k.dy[i], column + k.dx[i]);
  }
  const int16_t* backward(const int16_t* input, const int16_t*, size_t i) const {
    return at(input, row - k.dy[i], column - k.dx[i]);
  }
};

// Away from the border every sample lies inside the image.
struct InteriorAddressing {
  const std::ptrdiff_t* offsets;
  const int16_t* forward(const int16_t*, const int16_t* centre, size_t i) const {
    return centre + 3 * offsets[i];
  }
  const int16_t* backward(const int16_t*, const int16_t* centre, size_t i) const {
    return centre - 3 * offsets[i];
  }
};

inline bool nearBorder(const RayKernel& k, int32_t row, int32_t column) {
  const int64_t R = k.effectiveRadius;
  return column < R || row < R || column > int64_t{k.width} - R - 2 ||
         row > int64_t{k.height} - R - 2;
}

}  // namespace lumivex

#include "engine/rows/source_row.h"

#include <algorithm>

#include "engine/ops/sample_scale.h"

namespace lumivex {

namespace {

// A 15-bit sample over 128: an 8-bit sample is already that (x 128 / 128),
// a 16-bit one is limited to 32767 first; both are non-negative, so the
// quotient is a shift.
template <bool k16>
inline int32_t sampleAt(const uint8_t* p) {
  if (k16) return std::min(p[0] | (p[1] << 8), kSampleMax) >> kByteShift;
  return p[0];
}

// Pixel by pixel, of column sx[i], or i where sx is null.
template <bool k16, bool kCompare>
bool pixelRow(const uint8_t* in, const int64_t* sx, int32_t width, int32_t planes, int16_t* out) {
  constexpr int32_t bytes = k16 ? 2 : 1;
  const int64_t step = int64_t{planes} * bytes;
  int32_t diff = 0;
  for (int32_t i = 0; i < width; ++i, out += 3) {
    const uint8_t* px = in + step * (sx ? sx[i] : i);
    for (int c = 0; c < 3; ++c) {
      const int32_t v = sampleAt<k16>(px + bytes * c);
      if (kCompare) diff |= out[c] ^ v;
      out[c] = static_cast<int16_t>(v);
    }
  }
  return !kCompare || diff != 0;
}

// Columns read in order from pixels of three samples: the row is one run.
template <bool k16, bool kCompare>
bool runRow(const uint8_t* in, int32_t width, int16_t* out) {
  constexpr int32_t bytes = k16 ? 2 : 1;
  const int64_t n = 3 * static_cast<int64_t>(width);
  int32_t diff = 0;
  for (int64_t k = 0; k < n; ++k) {
    const int32_t v = sampleAt<k16>(in + bytes * k);
    if (kCompare) diff |= out[k] ^ v;
    out[k] = static_cast<int16_t>(v);
  }
  return !kCompare || diff != 0;
}

template <bool k16, bool kCompare>
bool rowOf(const uint8_t* in, const int64_t* sx, bool identity, int32_t width, int32_t planes, int16_t* out) {
  if (identity && planes == 3) return runRow<k16, kCompare>(in, width, out);
  return pixelRow<k16, kCompare>(in, identity ? nullptr : sx, width, planes, out);
}

}  // namespace

bool sourceRow(const uint8_t* in, const int64_t* sx, bool identity, int32_t width, int32_t planes, bool read16,
               bool compare, int16_t* out) {
  using Row = bool (*)(const uint8_t*, const int64_t*, bool, int32_t, int32_t, int16_t*);
  static constexpr Row kRows[2][2] = {{rowOf<false, false>, rowOf<false, true>},
                                      {rowOf<true, false>, rowOf<true, true>}};
  return kRows[read16][compare](in, sx, identity, width, planes, out);
}

}  // namespace lumivex

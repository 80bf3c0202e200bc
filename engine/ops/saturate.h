#pragma once
// Conversions that stay inside their target type whatever the input: a value
// that would leave the type saturates to its range and NaN becomes 0. Inside
// the settings' own ranges none of this ever triggers, so results there are
// plain truncations.
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/ops/sample_scale.h"

namespace lumivex {

template <typename Int>
inline Int truncSaturated(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (v >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

// Truncation towards zero.
inline int32_t truncToInt32(double v) { return truncSaturated<int32_t>(v); }
inline int16_t truncToInt16(double v) { return truncSaturated<int16_t>(v); }

template <typename T>
inline T limitTo(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

inline int64_t clampInt64(int64_t v, int64_t lo, int64_t hi) { return limitTo(v, lo, hi); }

inline int32_t saturateToInt32(int64_t v) { return static_cast<int32_t>(clampInt64(v, INT32_MIN, INT32_MAX)); }

// A 15-bit sample: 0..32767.
inline int16_t toSample15(int64_t v) { return static_cast<int16_t>(clampInt64(v, 0, kSampleMax)); }

}  // namespace lumivex

#pragma once
// Conversions that stay inside their target type whatever the input: a value
// that would leave the type saturates to its range and NaN becomes 0. Inside
// the settings' own ranges none of this ever triggers.
#include <cmath>
#include <cstdint>
#include <limits>

namespace lumivex {

template <typename Int>
inline Int truncSaturated(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (v >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

inline int32_t truncToInt32(double v) { return truncSaturated<int32_t>(v); }
inline int16_t truncToInt16(double v) { return truncSaturated<int16_t>(v); }

template <typename T>
inline T limitTo(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace lumivex

#pragma once
// Small arithmetic helpers shared by the ray kernel and its pixel operations.
// Conversions saturate so that parameters from outside the dialog's ranges
// give defined results; within those ranges they are plain truncations.
#include <cstdint>

namespace lumivex {

constexpr double kPi = 3.14159265358979323846;

// Truncation towards zero; out-of-range values saturate and NaN becomes 0.
inline int32_t truncToInt32(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}

inline int64_t clampInt64(int64_t v, int64_t lo, int64_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

inline int32_t saturateToInt32(int64_t v) {
  return static_cast<int32_t>(clampInt64(v, INT32_MIN, INT32_MAX));
}

inline int16_t toSample15(int64_t v) { return static_cast<int16_t>(clampInt64(v, 0, 32767)); }

}  // namespace lumivex

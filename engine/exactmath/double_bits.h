#pragma once
// A double's bit pattern and back, by copy, so that no aliasing rule is in
// the way.
#include <cstdint>
#include <cstring>

namespace lumivex {

inline uint64_t bitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

inline double fromBits(uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

}  // namespace lumivex

#pragma once
// Row conversions between file samples and the host layout.
#include <cstddef>
#include <cstdint>

#include "imageio/sample_scale.h"

namespace lumivex {

// Big-endian 16-bit file samples (0..65535) to host samples, little-endian in memory.
inline void bigEndianFileToHost16(const uint8_t* src, uint8_t* dst, size_t samples) {
  for (size_t i = 0; i < samples; ++i) {
    uint16_t h = fileToHost16(uint32_t(src[2 * i]) << 8 | src[2 * i + 1]);
    dst[2 * i] = uint8_t(h);
    dst[2 * i + 1] = uint8_t(h >> 8);
  }
}

inline void hostToBigEndianFile16(const uint8_t* src, uint8_t* dst, size_t samples) {
  for (size_t i = 0; i < samples; ++i) {
    uint16_t v = hostToFile16(uint32_t(src[2 * i]) | uint32_t(src[2 * i + 1]) << 8);
    dst[2 * i] = uint8_t(v >> 8);
    dst[2 * i + 1] = uint8_t(v);
  }
}

// Host 16-bit sample to 8 bits, rounded.
inline uint8_t host16To8(uint32_t h) {
  if (h > kHostWhite16) h = kHostWhite16;
  return uint8_t((h * 255u + 16384u) / 32768u);
}

// Gray (with or without alpha) to RGB (or RGBA), any sample size, in place
// from the back so src and dst may share a buffer of the expanded size.
inline void expandGrayRow(uint8_t* row, size_t pixels, int grayPlanes, size_t sampleBytes) {
  const int outPlanes = grayPlanes + 2;
  for (size_t x = pixels; x-- > 0;) {
    const uint8_t* g = row + x * grayPlanes * sampleBytes;
    uint8_t pixel[8];
    for (size_t b = 0; b < grayPlanes * sampleBytes; ++b) pixel[b] = g[b];
    uint8_t* o = row + x * outPlanes * sampleBytes;
    for (int c = 0; c < 3; ++c)
      for (size_t b = 0; b < sampleBytes; ++b) o[c * sampleBytes + b] = pixel[b];
    if (grayPlanes == 2)
      for (size_t b = 0; b < sampleBytes; ++b) o[3 * sampleBytes + b] = pixel[sampleBytes + b];
  }
}

}  // namespace lumivex

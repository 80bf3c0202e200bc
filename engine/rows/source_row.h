#pragma once
// One row of the source into buffer 0: the first three channels of each
// target column's source pixel at 8-bit scale (the 15-bit sample over 128).
#include <cstdint>

namespace lumivex {

// out[3 i + c] = channel c of the pixel at column sx[i] of `in` (of column i
// when `identity`), for i < width; `planes` samples per pixel, of two bytes
// (little-endian) when `read16`. With `compare`, returns whether any value
// of out changed; without, out is only written (a buffer not yet touched
// is not read into memory) and the answer is true.
bool sourceRow(const uint8_t* in, const int64_t* sx, bool identity, int32_t width, int32_t planes, bool read16,
               bool compare, int16_t* out);

}  // namespace lumivex

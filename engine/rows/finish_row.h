#pragma once
// The last pass over a row segment: the toned levels mixed with the source,
// the selection's mask between the two, and the output samples (8 or 16
// bits, the source's alpha copied).
#include <cstdint>

#include "engine/simd/kernel_dispatch.h"

namespace lumivex {

struct FinishRow {
  const uint8_t* source = nullptr;  // the source row
  const int64_t* sx = nullptr;      // the source column of each target column
  bool identity = false;            // sx[i] == i throughout
  const uint8_t* mask = nullptr;    // the mask row (read at sx), or null
  int32_t planes = 3;
  bool read16 = false, write16 = false;
  int64_t mix = 0;
};

// Target columns first .. first + count - 1: toned[3 i + c] is the tone of
// column first + i at 15-bit scale (truncated, any int32), out the output
// at column `first`. Every form writes the same bytes.
void finishRow(KernelForm form, const FinishRow& row, int32_t first, int32_t count, const int32_t* toned,
               uint8_t* out);

}  // namespace lumivex

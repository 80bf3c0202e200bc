#pragma once
// The choice of a PNG row's filter, as most encoders make it: the one whose
// output, read as signed bytes, has the smallest sum of magnitudes (deflate
// packs values near zero best); the lowest type number wins a tie.
#include <cstddef>
#include <cstdint>

namespace lumivex {

// Scratch for filterRow: the four filtered candidates of a row of n bytes.
inline size_t filterScratchBytes(size_t n) { return 4 * n; }

// Writes the filter type byte and the filtered row to out (n + 1 bytes).
// `prev` is the row above (zeros for the first row); bpp the bytes per pixel
// as the filters count them.
void filterRow(const uint8_t* row, const uint8_t* prev, size_t n, size_t bpp, uint8_t* out, uint8_t* scratch);

}  // namespace lumivex

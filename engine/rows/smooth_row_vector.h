#pragma once
// The width kernels' walk for eight neighbouring pixels of a row at once
// (AVX2): each lane walks its own rays, and a lane whose budget runs out
// stops adding while the others go on. Same arithmetic as the per-pixel
// walk, in 32-bit lanes where smoothVectorExact says nothing can overflow.
#include <cstdint>

#include "engine/ops/ray_kernel.h"
#include "engine/rows/padded_input.h"
#include "engine/simd/kernel_dispatch.h"

namespace lumivex {

// Sample: the padded planes' element, int16_t or uint8_t.
template <typename Sample>
struct SmoothRowArgs {
  const RayKernel* kernel;
  const Sample* planes[3];   // column 0 of the row in the padded planes
  const int32_t* forward;    // per-row offsets, entry o * N + s
  const int32_t* backward;
  const int16_t* centres;    // the row of the input, interleaved
  int16_t* out;              // the row of the output, interleaved
  int32_t columns;
  bool samplesInTable;       // every sample of the planes is a cost-table index (0..255)
};

// True when the walk of this kernel over samples of magnitude up to maxAbs
// stays within int32 in every lane.
bool smoothVectorExact(const RayKernel& k, int32_t maxAbs);

// Computes the row's leading columns in the vector form chosen from `form`
// and returns how many: none in the portable and SSE2 forms, a whole number
// of blocks of 8 with AVX2, every column with AVX-512 (16 at a time, the
// last block masked: the padded planes hold a tile's overhang). Only for
// kernels where smoothVectorExact holds.
int32_t smoothColumns(KernelForm form, const SmoothRowArgs<int16_t>& args);
int32_t smoothColumns(KernelForm form, const SmoothRowArgs<uint8_t>& args);

#if defined(__x86_64__)
// 16 cost-table entries (centre, sample in 0..255) computed as the AVX-512
// form does where the kernel's costByFormula allows it.
void costsAvx512(const RayKernel& k, const int32_t* centres, const int32_t* samples, int32_t* costs);
#endif

}  // namespace lumivex

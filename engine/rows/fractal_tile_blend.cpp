#include "engine/rows/fractal_tile_blend.h"

#include "engine/exactmath/exact_math.h"
#include "engine/ops/sample_scale.h"
#include "engine/simd/form_table.h"
#include "engine/simd/lanes_avx2.h"
#include "engine/simd/lanes_avx512.h"
#include "engine/simd/lanes_sse2.h"

namespace lumivex {

#define LUMIVEX_LANE_BODY "engine/rows/fractal_tile_blend_lanes.inc"
#include "engine/simd/each_lane_form.inc"

namespace {

void powTwoAndAHalfPortable(const double* x, double* result, size_t n) {
  for (size_t i = 0; i < n; ++i) result[i] = exactPow(x[i], 2.5);
}

using PowRunFn = void (*)(const double*, double*, size_t);

// The plain per-pixel blend is the portable form: the table has no entry there.
const FormTable<TileBlendFn> kBlendForms("tile line blend", nullptr, LUMIVEX_SSE2_FORM(sse2::blendTile),
                                         LUMIVEX_AVX2_FORM(avx2::blendTile), LUMIVEX_AVX512_FORM(avx512::blendTile));
const FormTable<PowRunFn> kPowForms("pow 2.5 runs", powTwoAndAHalfPortable,
                                    LUMIVEX_SSE2_FORM(sse2::powTwoAndAHalfRun),
                                    LUMIVEX_AVX2_FORM(avx2::powTwoAndAHalfRun),
                                    LUMIVEX_AVX512_FORM(avx512::powTwoAndAHalfRun));

}  // namespace

TileBlendFn tileBlendFor(KernelForm form) { return kBlendForms[form]; }

void powTwoAndAHalf(KernelForm form, const double* x, double* result, size_t n) { kPowForms[form](x, result, n); }

}  // namespace lumivex

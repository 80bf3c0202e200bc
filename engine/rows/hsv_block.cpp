/*
 * Converts blocks of kHsvBlock pixels between RGB and HSV and blends two blocks by a percentage
 * per pixel. Each public function indexes its own table by form and forwards its arguments
 * unchanged to a portable loop or to a vector version. The vector versions come from one lane
 * source included once per instruction set.
 */
#include "engine/rows/hsv_block.h"

#include <algorithm>

#include "engine/ops/hsv_int.h"
#include "engine/ops/saturate.h"
#include "engine/simd/form_regions.h"
#include "engine/simd/form_table.h"

namespace lumivex {

namespace {

// Each form in a region of its own, so that nothing compiled for one
// instruction set is ever shared with code that runs without it.
namespace sse2 {
#include "engine/rows/hsv_block_lanes.inc"
}  // namespace sse2

#if defined(__x86_64__)
// The namespace keeps the repeated names apart, as in avx2::blendRun and sse2::blendRun. Any
// header the lane code needs belongs at the top of the file, or its declarations would land inside
// this namespace.
LUMIVEX_BEGIN_AVX2
namespace avx2 {
#include "engine/rows/hsv_block_lanes.inc"
}  // namespace avx2
LUMIVEX_END_FORM

LUMIVEX_BEGIN_AVX512
namespace avx512 {
#include "engine/rows/hsv_block_lanes.inc"
}  // namespace avx512
LUMIVEX_END_FORM
#endif

void rgbToHsvPortable(const HsvPlanes& rgb, HsvPlanes& hsv) {
  // There is no pixel count: a partly used block is converted to its end, so its spare entries are
  // read too.
  for (int32_t i = 0; i < kHsvBlock; ++i)
    rgbToHsvInt(rgb.c[0][i], rgb.c[1][i], rgb.c[2][i], hsv.c[0][i], hsv.c[1][i], hsv.c[2][i]);
}

void hsvToRgbPortable(const HsvPlanes& hsv, HsvPlanes& rgb) {
  for (int32_t i = 0; i < kHsvBlock; ++i)
    hsvToRgbInt(hsv.c[0][i], hsv.c[1][i], hsv.c[2][i], rgb.c[0][i], rgb.c[1][i], rgb.c[2][i]);
}

void blendPortable(const int32_t* amount, const HsvPlanes& colour, const HsvPlanes& core, HsvPlanes& out) {
  for (int c = 0; c < 3; ++c) {
    for (int32_t i = 0; i < kHsvBlock; ++i) {
      // The 64-bit type carries both products below into 64 bits before they are added.
      const int64_t l = amount[i];
      // An amount of 25 with colour 400 and core 200 gives (10000 + 15000) / 100 = 250; the
      // division drops any fraction. Amounts outside 0 to 100 extrapolate, which the clamp limits:
      // 150 with colour 100 and core 400 gives -50, stored as 0.
      out.c[c][i] = static_cast<int32_t>(clampInt64((l * colour.c[c][i] + (100 - l) * core.c[c][i]) / 100, 0, 32767));
    }
  }
}

using ConvertFn = void (*)(const HsvPlanes&, HsvPlanes&);
using BlendFn = void (*)(const int32_t*, const HsvPlanes&, const HsvPlanes&, HsvPlanes&);

const FormTable<ConvertFn> kRgbToHsvForms("RGB to HSV blocks", rgbToHsvPortable, LUMIVEX_SSE2_FORM(sse2::rgbToHsvRun),
                                          LUMIVEX_AVX2_FORM(avx2::rgbToHsvRun),
                                          LUMIVEX_AVX512_FORM(avx512::rgbToHsvRun));
const FormTable<ConvertFn> kHsvToRgbForms("HSV to RGB blocks", hsvToRgbPortable, LUMIVEX_SSE2_FORM(sse2::hsvToRgbRun),
                                          LUMIVEX_AVX2_FORM(avx2::hsvToRgbRun),
                                          LUMIVEX_AVX512_FORM(avx512::hsvToRgbRun));
const FormTable<BlendFn> kBlendForms("HSV blend blocks", blendPortable, LUMIVEX_SSE2_FORM(sse2::blendRun),
                                     LUMIVEX_AVX2_FORM(avx2::blendRun), LUMIVEX_AVX512_FORM(avx512::blendRun));

}  // namespace

void rgbToHsvBlock(KernelForm form, const HsvPlanes& rgb, HsvPlanes& hsv) { kRgbToHsvForms[form](rgb, hsv); }

void hsvToRgbBlock(KernelForm form, const HsvPlanes& hsv, HsvPlanes& rgb) { kHsvToRgbForms[form](hsv, rgb); }

// amount needs kHsvBlock entries, and one entry serves all three channels of its pixel.
void blendBlock(KernelForm form, const int32_t* amount, const HsvPlanes& colour, const HsvPlanes& core,
                HsvPlanes& out) {
  kBlendForms[form](amount, colour, core, out);
}

}  // namespace lumivex

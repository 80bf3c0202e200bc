#include "engine/rows/hsv_block.h"

#include <algorithm>

#include "engine/ops/hsv_int.h"
#include "engine/ops/saturate.h"

namespace lumivex {

namespace {

namespace baseline {
#include "engine/rows/hsv_block_lanes.inc"
}  // namespace baseline

#if defined(__x86_64__)
// Each form in a target region of its own, so that nothing compiled for one
// instruction set is ever shared with code that runs without it.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
#include "engine/rows/hsv_block_lanes.inc"
}  // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
namespace avx512 {
#include "engine/rows/hsv_block_lanes.inc"
}  // namespace avx512
#pragma GCC pop_options
#endif

}  // namespace

void rgbToHsvBlock(KernelForm form, const HsvPlanes& rgb, HsvPlanes& hsv) {
#if defined(__x86_64__)
  if (form == KernelForm::avx512vnni && processorRuns(form)) return avx512::rgbToHsvRun(rgb, hsv);
  if (form >= KernelForm::avx2 && processorRuns(KernelForm::avx2)) return avx2::rgbToHsvRun(rgb, hsv);
#endif
  if (form >= KernelForm::sse2) return baseline::rgbToHsvRun(rgb, hsv);
  for (int32_t i = 0; i < kHsvBlock; ++i)
    rgbToHsvInt(rgb.c[0][i], rgb.c[1][i], rgb.c[2][i], hsv.c[0][i], hsv.c[1][i], hsv.c[2][i]);
}

void hsvToRgbBlock(KernelForm form, const HsvPlanes& hsv, HsvPlanes& rgb) {
#if defined(__x86_64__)
  if (form == KernelForm::avx512vnni && processorRuns(form)) return avx512::hsvToRgbRun(hsv, rgb);
  if (form >= KernelForm::avx2 && processorRuns(KernelForm::avx2)) return avx2::hsvToRgbRun(hsv, rgb);
#endif
  if (form >= KernelForm::sse2) return baseline::hsvToRgbRun(hsv, rgb);
  for (int32_t i = 0; i < kHsvBlock; ++i)
    hsvToRgbInt(hsv.c[0][i], hsv.c[1][i], hsv.c[2][i], rgb.c[0][i], rgb.c[1][i], rgb.c[2][i]);
}

void blendBlock(KernelForm form, const int32_t* amount, const HsvPlanes& colour, const HsvPlanes& core,
                HsvPlanes& out) {
#if defined(__x86_64__)
  if (form == KernelForm::avx512vnni && processorRuns(form)) return avx512::blendRun(amount, colour, core, out);
  if (form >= KernelForm::avx2 && processorRuns(KernelForm::avx2)) return avx2::blendRun(amount, colour, core, out);
#endif
  if (form >= KernelForm::sse2) return baseline::blendRun(amount, colour, core, out);
  for (int c = 0; c < 3; ++c) {
    for (int32_t i = 0; i < kHsvBlock; ++i) {
      const int64_t l = amount[i];
      out.c[c][i] = static_cast<int32_t>(clampInt64((l * colour.c[c][i] + (100 - l) * core.c[c][i]) / 100, 0, 32767));
    }
  }
}

}  // namespace lumivex

/*
 * Maps rows of three-channel 15-bit pixels to tone values, truncated to 16 or 32 bits or left as
 * doubles. A public call picks an entry from the form table of its output type and runs it over
 * the whole segment. The portable entry goes pixel by pixel through toneOfPixel, which gathers
 * three curve values and lets mapWithCurves combine them. The tables are built during static
 * initialisation, so a call from another file's static initialiser could find one not yet built.
 */
#include "engine/rows/tone_row.h"

#include <limits>
#include <type_traits>

#include "engine/ops/saturate.h"
#include "engine/simd/form_table.h"
#include "engine/simd/lanes_avx2.h"
#include "engine/simd/lanes_avx512.h"
#include "engine/simd/lanes_sse2.h"

namespace lumivex {

Rgb toneOfPixel(const ToneCurve& curve, const double* table, const int16_t* px) {
  double y[3], cy[3];
  for (int c = 0; c < 3; ++c) {
    y[c] = toneInput(curve, px[c]);
    // A negative level has no table entry: -1 would read before the start, so it goes through the
    // curve at -1/32767, or at 1 + 1/32767 when inverted. y is filled in either case because
    // mapWithCurves takes the inputs along with their curves.
    cy[c] = (table && px[c] >= 0) ? table[px[c]] : curve.curve(y[c]);
  }
  return curve.mapWithCurves(y, cy);
}

namespace {

template <typename Out>
Out scaled(double v, double scale) {
  return truncSaturated<Out>(v * scale);
}

// Doubles skip both the scaling and the truncation, which lets toneRowPortable serve all three
// output types.
template <>
double scaled<double>(double v, double) {
  return v;
}

template <typename Out>
void toneRowPortable(const ToneCurve& curve, const double* table, const int16_t* px, int32_t count, double scale,
                     Out* out) {
  for (int32_t i = 0; i < count; ++i, px += 3, out += 3) {
    const Rgb o = toneOfPixel(curve, table, px);
    for (int c = 0; c < 3; ++c) out[c] = scaled<Out>(o.c[c], scale);
  }
}

}  // namespace

// Has to stay above ToneForms, whose constructor names the toneRowLanes of each vector form.
#define LUMIVEX_LANE_BODY "engine/rows/tone_row_lanes.inc"
#include "engine/simd/each_lane_form.inc"

namespace {

template <typename Out>
using ToneRowFn = void (*)(const ToneCurve&, const double*, const int16_t*, int32_t, double, Out*);

template <typename Out>
struct ToneForms {
  FormTable<ToneRowFn<Out>> table;
  explicit ToneForms(const char* name)
      : table(name, toneRowPortable<Out>, LUMIVEX_SSE2_FORM(sse2::toneRowLanes<Out>),
              LUMIVEX_AVX2_FORM(avx2::toneRowLanes<Out>), LUMIVEX_AVX512_FORM(avx512::toneRowLanes<Out>)) {}
};

const ToneForms<int16_t> kToneRows16("tone rows to 16 bits");
const ToneForms<int32_t> kToneRows32("tone rows to 32 bits");
const ToneForms<double> kToneValues("tone values");

}  // namespace

void toneRow(KernelForm form, const ToneCurve& curve, const double* table, const int16_t* px, int32_t count,
             double scale, int16_t* out) {
  kToneRows16.table[form](curve, table, px, count, scale, out);
}

void toneRow(KernelForm form, const ToneCurve& curve, const double* table, const int16_t* px, int32_t count,
             double scale, int32_t* out) {
  kToneRows32.table[form](curve, table, px, count, scale, out);
}

void toneRowValues(KernelForm form, const ToneCurve& curve, const double* table, const int16_t* px, int32_t count,
                   double* out) {
  // The 1 only fills the shared signature; scaled<double> ignores it in the portable form.
  kToneValues.table[form](curve, table, px, count, 1, out);
}

}  // namespace lumivex

/*
 * Sharpens rows of interleaved three-channel samples against their smoothed values. The two row
 * functions cut a row into segments, widen each segment into a stack buffer of 32-bit samples at
 * 15-bit scale and pass it to sharpenRun. That function picks the vector loop of the given form
 * from a table, or the 64-bit portable loop when the samples or the gain could overflow 32 bits,
 * so the row functions make no range checks themselves.
 */
#include "engine/rows/sharpen_row.h"

#include "engine/ops/source_pixel.h"
#include "engine/simd/form_regions.h"
#include "engine/simd/form_table.h"

namespace lumivex {

namespace {

void sharpenPortable(const int32_t* s, const int16_t* smoothed, int32_t n, int32_t gain, int16_t* out) {
  for (int32_t k = 0; k < n; ++k) out[k] = sharpen(s[k], smoothed[k], gain);
}

// The same in 32-bit integers, written for the compiler to vectorise in
// each form's instruction set. Exact for samples s in 0..32767 and gains
// within +-32767: |s - smoothed| <= 65535, so the product stays below
// 2147450880 in magnitude.
__attribute__((always_inline)) inline void sharpenLoop(const int32_t* __restrict s,
                                                       const int16_t* __restrict smoothed, int32_t n,
                                                       int32_t gain, int16_t* __restrict out) {
  for (int32_t k = 0; k < n; ++k) {
    // The division comes after the product and truncates towards zero, as in sharpen: s = 1000,
    // smoothed = 900 and gain = 40 give 1000 + 4000 / 20 = 1200, which the shift takes to 9.
    int32_t x = s[k] + (s[k] - smoothed[k]) * gain / 20;
    x = x < 0 ? 0 : (x > kSampleMax ? kSampleMax : x);
    out[k] = static_cast<int16_t>(x >> kByteShift);
  }
}

using Loop = void (*)(const int32_t*, const int16_t*, int32_t, int32_t, int16_t*);

void sharpenSse2(const int32_t* s, const int16_t* smoothed, int32_t n, int32_t gain, int16_t* out) {
  sharpenLoop(s, smoothed, n, gain, out);
}

#if defined(__x86_64__)
LUMIVEX_BEGIN_AVX2
void sharpenAvx2(const int32_t* s, const int16_t* smoothed, int32_t n, int32_t gain, int16_t* out) {
  sharpenLoop(s, smoothed, n, gain, out);
}
LUMIVEX_END_FORM

LUMIVEX_BEGIN_AVX512
void sharpenAvx512(const int32_t* s, const int16_t* smoothed, int32_t n, int32_t gain, int16_t* out) {
  sharpenLoop(s, smoothed, n, gain, out);
}
LUMIVEX_END_FORM
#endif

const FormTable<Loop> kSharpenForms("sharpen runs", sharpenPortable, LUMIVEX_SSE2_FORM(sharpenSse2),
                                    LUMIVEX_AVX2_FORM(sharpenAvx2), LUMIVEX_AVX512_FORM(sharpenAvx512));

Loop loopFor(KernelForm form) { return kSharpenForms[form]; }

// Collects the bits outside kSampleMax with no early exit, which keeps the loop easy to vectorise.
// A negative sample shows through its sign bit, so one test covers both ends of the range; 32768
// leaves 0x8000.
bool samplesIn15Bits(const int32_t* s, int32_t n) {
  uint32_t above = 0;
  for (int32_t k = 0; k < n; ++k) above |= static_cast<uint32_t>(s[k]) & ~uint32_t{kSampleMax};
  return above == 0;
}

}  // namespace

void sharpenRun(KernelForm form, const int32_t* s, const int16_t* smoothed, int32_t n, int32_t gain, int16_t* out) {
  if (form == KernelForm::portable || gain < -32767 || gain > 32767 || !samplesIn15Bits(s, n))
    return sharpenPortable(s, smoothed, n, gain, out);
  loopFor(form)(s, smoothed, n, gain, out);
}

namespace {

constexpr int32_t kSegment = 256;  // pixels

template <bool k16>
void sourceSamples(const uint8_t* source, const int64_t* sx, bool identity, int32_t planes, int32_t first,
                   int32_t n, int32_t* s) {
  // Only packed 8-bit triplets in column order take this path. Other layouts go through sx below,
  // even when identity is set, so sx must then hold valid columns.
  if (!k16 && identity && planes == 3) {
    const uint8_t* in = source + 3 * int64_t{first};
    for (int32_t k = 0; k < 3 * n; ++k) s[k] = in[k] * kByteStep;
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    int32_t px[4];
    readPixel<k16>(source, sx[first + i], planes, px);
    for (int c = 0; c < 3; ++c) s[3 * i + c] = px[c];
  }
}

}  // namespace

void sharpenSourceRow(KernelForm form, const uint8_t* source, const int64_t* sx, bool identity, int32_t planes,
                      bool read16, const int16_t* smoothed, int32_t width, int32_t gain, int16_t* out) {
  int32_t s[3 * kSegment];
  for (int32_t first = 0; first < width; first += kSegment) {
    const int32_t n = width - first < kSegment ? width - first : kSegment;
    read16 ? sourceSamples<true>(source, sx, identity, planes, first, n, s)
           : sourceSamples<false>(source, sx, identity, planes, first, n, s);
    sharpenRun(form, s, smoothed + 3 * int64_t{first}, 3 * n, gain, out + 3 * int64_t{first});
  }
}

void sharpenOwnRow(KernelForm form, const int16_t* input, const int16_t* smoothed, int32_t width, int32_t gain,
                   int16_t* out) {
  int32_t s[3 * kSegment];
  for (int32_t first = 0; first < width; first += kSegment) {
    const int32_t n = width - first < kSegment ? width - first : kSegment;
    const int64_t at = 3 * int64_t{first};
    // The segment is copied whole before sharpenRun writes, which is what lets out be input.
    // Inputs of 0..255 become at most 32640; one of 256 or more sends its segment to the portable
    // loop.
    for (int32_t k = 0; k < 3 * n; ++k) s[k] = input[at + k] * kByteStep;
    sharpenRun(form, s, smoothed + at, 3 * n, gain, out + at);
  }
}

}  // namespace lumivex

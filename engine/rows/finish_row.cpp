#include "engine/rows/finish_row.h"

#include "engine/ops/saturate.h"
#include "engine/ops/source_pixel.h"
#include "engine/simd/form_regions.h"
#include "engine/simd/form_table.h"

namespace lumivex {

namespace {

inline void store16(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// The pixel by pixel form, in 64-bit arithmetic.
template <bool kRead16, bool kWrite16, bool kMask>
void finishPixels(const FinishRow& r, int32_t first, int32_t count, const int32_t* toned, uint8_t* out) {
  const int32_t planes = r.planes;
  const int64_t outStep = kWrite16 ? 2 * planes : planes;
  const int64_t mix = r.mix;
  for (int32_t i = 0; i < count; ++i, toned += 3, out += outStep) {
    const int64_t sx = r.sx[first + i];
    int32_t s[4];
    readPixel<kRead16>(r.source, sx, planes, s);
    int32_t v[3];
    for (int c = 0; c < 3; ++c) {
      const int64_t mixed = ((100 - mix) * s[c] + mix * toned[c]) / 100;
      v[c] = static_cast<int32_t>(limitTo<int64_t>(mixed, 0, kSampleMax));
    }
    if (kMask) {
      const int32_t m = r.mask[sx];
      for (int c = 0; c < 3; ++c) v[c] = (m * v[c] + (255 - m) * s[c]) / 255;
    }
    const int32_t alpha = limitTo(s[3], 0, kSampleMax);
    if (kWrite16) {
      for (int c = 0; c < 3; ++c) store16(out + 2 * c, v[c]);
      if (planes > 3) store16(out + 6, alpha);
    } else {
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(v[c] / kByteStep);
      if (planes > 3) out[3] = static_cast<uint8_t>(alpha / kByteStep);
    }
  }
}

void finishPortable(const FinishRow& r, int32_t first, int32_t count, const int32_t* toned, uint8_t* out) {
  using Pixels = void (*)(const FinishRow&, int32_t, int32_t, const int32_t*, uint8_t*);
  // [read16][write16][mask]
  static constexpr Pixels kPixels[2][2][2] = {
      {{finishPixels<false, false, false>, finishPixels<false, false, true>},
       {finishPixels<false, true, false>, finishPixels<false, true, true>}},
      {{finishPixels<true, false, false>, finishPixels<true, false, true>},
       {finishPixels<true, true, false>, finishPixels<true, true, true>}},
  };
  kPixels[r.read16][r.write16][r.mask != nullptr](r, first, count, toned, out);
}

// The same arithmetic on runs of samples in 32-bit integers, written for
// the compiler to vectorise in each form's instruction set. For mix in
// 0..100 and samples s in 0..32767 it is exact:
// - A tone t beyond +-2^22 gives the same result as +-2^22: with mix >= 1,
//   mix t > 4194304 makes the sum at least 3276800 (the result 32767), and
//   mix t < -4194304 makes it below 99 x 32767 - 4194304 < 0 (the result
//   0); mix = 0 ignores t. Limited so, the sum stays within +-2^29.
// - The quotient limited to 0..32767 equals the sum limited to
//   0..3276799 over 100: a negative sum truncates to 0 or below, and from
//   3276800 on the quotient is 32767 or more.
// - The mask's sum is at most 255 x 32767 < 2^23.
constexpr int32_t kSegment = 256;
constexpr int32_t kToneLimit = 1 << 22;

struct Samples {
  int32_t s[3 * kSegment];
  int32_t mask[3 * kSegment];  // per sample
  int32_t alpha[kSegment];
  int32_t v[3 * kSegment];
};

template <bool kRead16>
void gather(const FinishRow& r, int32_t first, int32_t n, Samples& x) {
  if (!kRead16 && r.identity && r.planes == 3 && !r.mask) {
    // One run of 8-bit samples; three planes leave no alpha to write.
    const uint8_t* in = r.source + 3 * int64_t{first};
    for (int32_t k = 0; k < 3 * n; ++k) x.s[k] = in[k] * kByteStep;
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const int64_t sx = r.identity ? first + i : r.sx[first + i];
    int32_t s[4];
    readPixel<kRead16>(r.source, sx, r.planes, s);
    for (int c = 0; c < 3; ++c) x.s[3 * i + c] = s[c];
    x.alpha[i] = s[3];
    if (r.mask) {
      const int32_t m = r.mask[sx];
      for (int c = 0; c < 3; ++c) x.mask[3 * i + c] = m;
    }
  }
}

template <bool kMask>
__attribute__((always_inline)) inline void mixRun(const int32_t* __restrict s, const int32_t* __restrict t,
                                                  const int32_t* __restrict m, int32_t n, int32_t mix,
                                                  int32_t* __restrict v) {
  const int32_t keep = 100 - mix;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t tone = t[k] < -kToneLimit ? -kToneLimit : (t[k] > kToneLimit ? kToneLimit : t[k]);
    int32_t sum = keep * s[k] + mix * tone;
    sum = sum < 0 ? 0 : (sum > 3276799 ? 3276799 : sum);
    uint32_t mixed = static_cast<uint32_t>(sum) / 100u;
    if (kMask) mixed = (static_cast<uint32_t>(m[k]) * mixed + static_cast<uint32_t>(255 - m[k]) * s[k]) / 255u;
    v[k] = static_cast<int32_t>(mixed);
  }
}

using MixRun = void (*)(const int32_t*, const int32_t*, const int32_t*, int32_t, int32_t, int32_t*);

template <bool kMask>
void mixRunBase(const int32_t* s, const int32_t* t, const int32_t* m, int32_t n, int32_t mix, int32_t* v) {
  mixRun<kMask>(s, t, m, n, mix, v);
}

#if defined(__x86_64__)
LUMIVEX_BEGIN_AVX2
template <bool kMask>
void mixRunAvx2(const int32_t* s, const int32_t* t, const int32_t* m, int32_t n, int32_t mix, int32_t* v) {
  mixRun<kMask>(s, t, m, n, mix, v);
}
LUMIVEX_END_FORM

LUMIVEX_BEGIN_AVX512
template <bool kMask>
void mixRunAvx512(const int32_t* s, const int32_t* t, const int32_t* m, int32_t n, int32_t mix, int32_t* v) {
  mixRun<kMask>(s, t, m, n, mix, v);
}
LUMIVEX_END_FORM
#endif

// The portable form never mixes through these (finishRow takes the
// per-pixel path): its entry is the plain loop all the same.
template <bool kMask>
struct MixForms {
  FormTable<MixRun> table;
  explicit MixForms(const char* name)
      : table(name, mixRunBase<kMask>, LUMIVEX_SSE2_FORM(mixRunBase<kMask>), LUMIVEX_AVX2_FORM(mixRunAvx2<kMask>),
              LUMIVEX_AVX512_FORM(mixRunAvx512<kMask>)) {}
};
const MixForms<false> kMixForms("finish mix");
const MixForms<true> kMaskedMixForms("finish mix through a mask");

MixRun mixRunFor(KernelForm form, bool mask) { return mask ? kMaskedMixForms.table[form] : kMixForms.table[form]; }

void write(const FinishRow& r, const Samples& x, int32_t n, uint8_t* out) {
  const int32_t planes = r.planes;
  if (r.write16) {
    for (int32_t i = 0; i < n; ++i, out += 2 * planes) {
      for (int c = 0; c < 3; ++c) store16(out + 2 * c, x.v[3 * i + c]);
      if (planes > 3) store16(out + 6, x.alpha[i]);
    }
  } else if (planes == 3) {
    for (int32_t k = 0; k < 3 * n; ++k) out[k] = static_cast<uint8_t>(x.v[k] >> kByteShift);
  } else {
    for (int32_t i = 0; i < n; ++i, out += planes) {
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(x.v[3 * i + c] >> kByteShift);
      if (planes > 3) out[3] = static_cast<uint8_t>(x.alpha[i] >> kByteShift);
    }
  }
}

}  // namespace

void finishRow(KernelForm form, const FinishRow& r, int32_t first, int32_t count, const int32_t* toned,
               uint8_t* out) {
  if (form == KernelForm::portable || r.mix < 0 || r.mix > 100) return finishPortable(r, first, count, toned, out);
  const MixRun mix = mixRunFor(form, r.mask != nullptr);
  const int64_t outStep = (r.write16 ? 2 : 1) * int64_t{r.planes};
  Samples x;
  for (int32_t done = 0; done < count; done += kSegment) {
    const int32_t n = count - done < kSegment ? count - done : kSegment;
    r.read16 ? gather<true>(r, first + done, n, x) : gather<false>(r, first + done, n, x);
    mix(x.s, toned + 3 * static_cast<int64_t>(done), x.mask, 3 * n, static_cast<int32_t>(r.mix), x.v);
    write(r, x, n, out + outStep * done);
  }
}

}  // namespace lumivex

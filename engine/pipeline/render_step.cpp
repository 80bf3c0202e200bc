// The pipeline written plainly, one pixel per call, every decision taken per
// pixel. It is the reference that the fast row loops must match byte for byte.
#include <algorithm>

#include "engine/ops/fractal_pixel.h"
#include "engine/ops/kernel_settings.h"
#include "engine/ops/ray_kernel.h"
#include "engine/ops/saturate.h"
#include "engine/ops/smooth_pixel.h"
#include "engine/ops/tone_curve.h"
#include "engine/pipeline/pass_pipeline.h"
#include "engine/pipeline/render_state.h"
#include "engine/settings/field_numbers.h"

namespace lumivex {

namespace {

int32_t sharpened(int32_t s, int32_t smoothed, int32_t gain) {
  const int64_t x = s + ((static_cast<int64_t>(s) - smoothed) * gain) / 20;
  return static_cast<int32_t>(limitTo<int64_t>(x, 0, kSampleMax));
}

void storeLe16(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

}  // namespace

void renderStep(RenderJob& job) {
  const RenderState& st = renderStateOf(job);
  const int32_t row = job.row;
  const int32_t column = job.column;
  const int32_t* prm = job.parameters;
  const int32_t planes = job.planes;

  // Where in the image this target pixel comes from.
  int64_t sx = column;
  int64_t sy = row;
  if (st.view.previewScale != kScaleFit && st.view.previewScale > 0) {
    sx = (static_cast<int64_t>(column) * 100) / st.view.previewScale + st.view.originX;
    sy = (static_cast<int64_t>(row) * 100) / st.view.previewScale + st.view.originY;
  }
  sx = limitTo<int64_t>(sx, 0, std::max(st.imageWidth - 1, 0));
  sy = limitTo<int64_t>(sy, 0, std::max(st.imageHeight - 1, 0));

  // Source sample at 15-bit scale.
  int32_t s[4];
  if (st.sixteenBit && !st.fitFlag) {
    const uint8_t* px = st.readSource + st.readRowBytes * sy + planes * sx * 2;
    for (int c = 0; c < 3; ++c) s[c] = std::min(px[2 * c] | (px[2 * c + 1] << 8), kSampleMax);
    s[3] = planes > 3 ? std::min(px[6] | (px[7] << 8), kSampleMax) : kSampleMax;
  } else {
    const uint8_t* px = st.readSource + st.readRowBytes * sy + planes * sx;
    for (int c = 0; c < 3; ++c) s[c] = px[c] * kByteStep;
    s[3] = planes > 3 ? px[3] * kByteStep : kSampleMax;
  }

  const bool dialogOpen = job.context && job.context->interactive;
  if (previewToggleOff(job)) {
    if (job.pass == 0) {
      uint8_t* out = job.destination + static_cast<int64_t>(job.outRowBytes) * row + static_cast<int64_t>(planes) * column;
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(s[c] / kByteStep);
      if (planes > 3) out[3] = static_cast<uint8_t>(s[3] / kByteStep);
    }
    return;
  }

  const int64_t i = 3 * (static_cast<int64_t>(job.width) * row + column);
  int16_t* const* buf = job.buffers;
  switch (job.pass) {
    case 0:
      for (int c = 0; c < 3; ++c) buf[0][i + c] = static_cast<int16_t>(s[c] / kByteStep);
      break;
    case 1: {
      if (!smoothPixelReference(gKernels[kW1], row, column, buf[0], buf[1])) break;
      const int32_t gain = passSharpenGain(job, 1);
      for (int c = 0; c < 3; ++c) buf[1][i + c] = static_cast<int16_t>(sharpened(s[c], buf[1][i + c], gain) / kByteStep);
      break;
    }
    case 2: {
      if (!fractalPixelReference(gKernels[kF1], row, column, buf[1], buf[2])) break;
      const Rgb o = toneCurve(buf[2][i] / double{kSampleMax}, buf[2][i + 1] / double{kSampleMax}, buf[2][i + 2] / double{kSampleMax}, prm[kLinesModeLeft], prm[kDepthLeft],
                              prm[kColorize]);
      for (int c = 0; c < 3; ++c) buf[2][i + c] = truncToInt16(o.c[c] * 255);
      break;
    }
    case 3: {
      if (!smoothPixelReference(gKernels[kW2], row, column, buf[2], buf[3])) break;
      const int32_t gain = passSharpenGain(job, 3);
      for (int c = 0; c < 3; ++c) {
        const int32_t t = buf[2][i + c] * kByteStep;
        buf[3][i + c] = static_cast<int16_t>(sharpened(t, buf[3][i + c], gain) / kByteStep);
      }
      break;
    }
    case 4:
      fractalPixelReference(gKernels[kF2], row, column, buf[3], buf[4]);
      break;
    case 5: {
      const Rgb o = toneCurve(buf[4][i] / double{kSampleMax}, buf[4][i + 1] / double{kSampleMax}, buf[4][i + 2] / double{kSampleMax}, prm[kLinesModeRight], prm[kDepthRight],
                              prm[kColorize]);
      const int64_t mix = prm[kMix];
      int32_t v[3];
      for (int c = 0; c < 3; ++c) {
        const int64_t mixed = ((100 - mix) * s[c] + mix * truncToInt32(o.c[c] * kSampleMax)) / 100;
        v[c] = static_cast<int32_t>(limitTo<int64_t>(mixed, 0, kSampleMax));
      }
      const int32_t alpha = limitTo(s[3], 0, kSampleMax);
      if (st.readMask) {
        const int32_t m = st.readMask[st.readMaskRowBytes * sy + sx];
        for (int c = 0; c < 3; ++c) v[c] = (m * v[c] + (255 - m) * s[c]) / 255;
      }
      if (st.sixteenBit && !dialogOpen) {
        uint8_t* out =
            job.destination + static_cast<int64_t>(job.outRowBytes) * row + static_cast<int64_t>(planes) * column * 2;
        for (int c = 0; c < 3; ++c) storeLe16(out + 2 * c, v[c]);
        if (planes > 3) storeLe16(out + 6, alpha);
      } else {
        uint8_t* out = job.destination + static_cast<int64_t>(job.outRowBytes) * row + static_cast<int64_t>(planes) * column;
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(v[c] / kByteStep);
        if (planes > 3) out[3] = static_cast<uint8_t>(alpha / kByteStep);
      }
      for (RayKernel& kernel : gKernels) kernel.dirty = 0;
      break;
    }
    default:
      break;
  }
}

namespace {

class ReferencePipeline final : public PassPipeline {
 public:
  int32_t prepareRender(RenderJob& job) override { return lumivex::prepareRender(job); }
  void renderRows(RenderJob& job, int32_t pass, int32_t rowBegin, int32_t rowEnd) override {
    job.pass = pass;
    for (int32_t row = rowBegin; row < rowEnd; ++row) {
      job.row = row;
      for (int32_t column = 0; column < job.width; ++column) {
        job.column = column;
        renderStep(job);
      }
    }
  }
};

}  // namespace

PassPipeline& referencePipeline() {
  static ReferencePipeline pipeline;
  return pipeline;
}

}  // namespace lumivex

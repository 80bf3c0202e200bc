/*
 * Readies a job for its passes: it picks the buffer to read, settles the target size, scales the
 * radii and then prepares the four shared kernels in the order W1, F1, W2, F2. That order matters,
 * because each kernel after the first takes in the checksum of the one before. passSharpenGain
 * relies on the shapes that prepareRender leaves in the state, so it belongs after it.
 */
#include "engine/pipeline/pass_pipeline.h"

#include <algorithm>

#include "engine/ops/kernel_settings.h"
#include "engine/ops/ray_kernel.h"
#include "engine/pipeline/preview_geometry.h"
#include "engine/pipeline/render_state.h"
#include "engine/settings/field_numbers.h"

namespace lumivex {

namespace {

void readFromJob(const RenderJob& job, RenderState& state) {
  state.readSource = job.source;
  state.readMask = job.mask;
  state.readRowBytes = job.rowBytes;
  state.readMaskRowBytes = job.maskRowBytes;
}

// Interactive target: the preview's size for the current scale, and the
// buffer to read (the preview's reduced copy at Fit, else the host image).
void fixPreviewGeometry(RenderJob& job, InteractiveHost& ui, RenderState& state) {
  ui.allowViewChanges(false);
  const HostImage* host = job.context->host;
  if (host) {
    state.readSource = host->inData;
    state.readMask = host->haveMask ? host->maskData : nullptr;
    state.readRowBytes = host->inRowBytes;
    state.readMaskRowBytes = host->maskRowBytes;
  } else {
    readFromJob(job, state);
  }
  ui.syncView(state.view);

  const PreviewExtent extent =
      previewExtent(state.imageWidth, state.imageHeight, state.previewWidth, state.view.previewScale);
  // Fit replaces the host buffers chosen above with the job's own. The raised fitFlag also makes
  // the row passes read 8-bit samples, even for a 16-bit image.
  if (state.view.previewScale == kScaleFit) {
    state.fitFlag = 1;
    readFromJob(job, state);
    state.view.originX = 0;
    state.view.originY = 0;
  }
  // Must be set before the kernels are prepared, since each prepare call takes the job's width and
  // height.
  job.width = extent.columns;
  job.height = extent.rows;
  PreviewSurface& preview = ui.preview();
  preview.imageColumns = job.width;
  preview.imageRows = job.height;
}

void setWidthKernel(RayKernel& kernel, double chain) {
  kernel.base = 1.9;
  kernel.p[kParamChain] = chain;
}

}  // namespace

int32_t passSharpenGain(const RenderJob& job, int32_t pass) {
  const RenderState& st = renderStateOf(job);
  const int32_t* p = job.parameters;
  if (pass == 1) return sharpenGain(p[kSharpnessLeft], st.shape1, p[kLineWidthLeft]);
  if (pass == 3) return sharpenGain(p[kSharpnessRight], st.shape2, p[kLineWidthRight]);
  return 0;
}

// Without an interactive host the toggle is ignored, so a final render is never switched off by
// it.
bool previewToggleOff(const RenderJob& job) {
  return job.context && job.context->interactive && job.parameters[kPreviewToggle] == 0;
}

int32_t prepareRender(RenderJob& job) {
  // A job renders through its run's context and state, or not at all.
  if (!job.context || !job.context->state) return 0;
  RenderState& state = renderStateOf(job);
  state.fitFlag = 0;
  InteractiveHost* ui = job.context ? job.context->interactive : nullptr;
  if (ui) {
    fixPreviewGeometry(job, *ui, state);
  } else {
    readFromJob(job, state);
    // With this scale the row passes map target pixels one to one onto the source. fitFlag stays
    // 0, so a 16-bit source is still read in 16 bits.
    state.view.previewScale = kScaleFit;
    state.view.originX = 0;
    state.view.originY = 0;
  }

  const int32_t* p = job.parameters;
  // The radii as set are kept beside the scaled ones because fractalBase needs both.
  const int32_t c0 = widthRadius(p[kLineWidthLeft]);
  const int32_t d0 = widthRadius(p[kLineWidthRight]);
  const int32_t f0 = fractalRadius(p[kFractalRadiusLeft]);
  const int32_t g0 = fractalRadius(p[kFractalRadiusRight]);
  int32_t c = c0, d = d0, f = f0, g = g0;
  // At Fit the preview is the whole image at preview size: radii as set.
  if (!(ui && state.view.previewScale == kScaleFit)) {
    // A final render comes through here too, as ui is null. With a fitFactor of 2, a scale of 50
    // gives t = 1.
    const double t = state.view.previewScale == 50 ? state.fitFactor * 0.5 : state.fitFactor;
    c = scaleRadius(c0, t);
    d = scaleRadius(d0, t);
    f = scaleRadius(f0, t);
    g = scaleRadius(g0, t);
  }

  // Each chain term carries the previous kernel's checksum, so a change that
  // dirties one kernel dirties every kernel after it.
  RayKernel& w1 = gKernels[kW1];
  RayKernel& f1 = gKernels[kF1];
  RayKernel& w2 = gKernels[kW2];
  RayKernel& f2 = gKernels[kF2];

  state.shape1 = widthShape(p[kLineWidthLeft]);
  // The sum is made in 64 bits so that large settings cannot overflow an int. Sharpness is
  // included because pass 1 sharpens after W1 and is skipped when W1 is clean.
  setWidthKernel(w1, static_cast<double>(static_cast<int64_t>(p[kSharpnessLeft]) + p[kLineWidthLeft] +
                                         p[kColorize] + state.view.changeCounter));
  w1.prepare(c, state.shape1, job.width, job.height);

  f1.interleavedOrder = 0;
  f1.base = fractalBase(f, f0);
  f1.p[kParamLinesMode] = p[kLinesModeLeft];
  f1.p[kParamTwist] = twist(p[kDiffusionLeft]);
  f1.p[kParamSideMix] = p[kScarifyLeft];
  f1.p[kParamTextureAmount] = textureAmount(p[kNoise]);
  f1.p[kParamTextureMode] = p[kNoiseMode];
  f1.p[kParamBlur] = p[kBlur];
  // Depth and colorize shape the tone curve that pass 2 applies after F1. A clean F1 skips the
  // whole pass, so a change in them has to reach this kernel. W1 must already be prepared, or its
  // checksum would be the previous render's.
  f1.p[kParamChain] = p[kLineWidthLeft] + w1.lastChecksum + p[kDepthLeft] + p[kColorize];
  f1.prepare(f, 0, job.width, job.height);

  state.shape2 = widthShape(p[kLineWidthRight]);
  setWidthKernel(w2, p[kSharpnessRight] + f1.lastChecksum);
  w2.prepare(d, state.shape2, job.width, job.height);

  f2.interleavedOrder = 0;
  f2.base = fractalBase(g, g0);
  f2.p[kParamLinesMode] = p[kLinesModeRight];
  f2.p[kParamTwist] = twist(p[kDiffusionRight]);
  f2.p[kParamSideMix] = p[kScarifyRight];
  f2.p[kParamTextureAmount] = 0;  // textures belong to the first cycle only
  f2.p[kParamBlur] = p[kBlur];
  // The right depth is not needed here: its tone curve belongs to pass 5, which has no kernel and
  // is not skipped for a clean one.
  f2.p[kParamChain] = p[kLineWidthRight] + w2.lastChecksum;
  f2.prepare(g, 0, job.width, job.height);
  return 0;
}

}  // namespace lumivex

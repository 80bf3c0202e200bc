/*
 * Makes repeatable pictures, masks and settings, wires them to a RenderJob and drives a pipeline
 * through its passes. Both scene types follow the same order: set the parameters, reset the global
 * kernels, prepare the job, then run the passes in ascending order over bands of rows. The job and
 * its context hold plain pointers into the scene's own members, so a scene must stay where it was
 * built and its vectors must keep their storage while the job uses them.
 */
#pragma once
// A whole pipeline run over an in-memory image, as the final render does it
// (or as the dialog's preview does it, with a stand-in for the dialog), so
// tests can compare pipelines, band splits and thread counts.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ops/ray_kernel.h"
#include "engine/pipeline/pass_pipeline.h"
#include "engine/pipeline/render_job.h"
#include "engine/pipeline/render_state.h"
#include "imageio/image.h"

namespace lumivex {
namespace testing_scene {

// Field values by field number (0 .. 24); the two-knob fields as first | second << 9.
using Look = std::array<int32_t, 25>;

// The first value must be 0 to 511, or its upper bits would run into the second: knobs(40, 30) is
// 40 + 30 x 512 = 15400.
inline int32_t knobs(int32_t first, int32_t second) { return first | (second << 9); }

// Lets a test change single settings by name; look() then puts them at their field numbers. The
// defaults leave noise at 0 and mix at 100, so a test of noise has to raise it.
struct LookFields {
  int32_t linesL = 1, linesR = 1, sharpL = 50, sharpR = 40;
  int32_t widthL = knobs(50, 20), widthR = knobs(40, 10);
  int32_t radiusL = 30, radiusR = 20, diffusionL = 50, diffusionR = 60;
  int32_t depthL = knobs(40, 30), depthR = knobs(50, 20);
  int32_t scarifyL = 20, scarifyR = 10, mix = 100, colorize = 30;
  int32_t noise = 0, noiseMode = 0, blur = 20;

  Look look() const {
    // The braces zero the whole array, which matters for fields 1 to 5, as nothing below sets
    // them.
    Look v{};
    v[0] = 2;
    v[6] = linesL, v[7] = linesR, v[8] = sharpL, v[9] = sharpR, v[10] = widthL, v[11] = widthR;
    v[12] = radiusL, v[13] = radiusR, v[14] = diffusionL, v[15] = diffusionR, v[16] = depthL, v[17] = depthR;
    v[18] = scarifyL, v[19] = scarifyR, v[20] = mix, v[21] = colorize, v[22] = noise, v[23] = noiseMode;
    v[24] = blur;
    return v;
  }
};

// Deterministic test picture: soft gradients, a bright diagonal line and a dark ring.
inline Image patternImage(int32_t width, int32_t height, int32_t planes, bool sixteenBit, uint32_t seed = 1) {
  Image image;
  image.width = width;
  image.height = height;
  image.planes = planes;
  image.sixteenBit = sixteenBit;
  // Has to follow the assignments above, because the row size comes from the width, the planes and
  // the depth.
  image.data.resize(static_cast<size_t>(image.rowBytes()) * height);
  // Unsigned arithmetic wraps by definition, so the same seed gives the same picture on every
  // platform.
  uint32_t noise = seed * 2654435761u + 12345u;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Advances once per pixel, also where the line or ring hides the result, so the sequence
      // does not depend on the shapes.
      noise = noise * 1664525u + 1013904223u;
      const int32_t dx = x - width / 2, dy = y - height / 2;
      const int32_t d2 = dx * dx + dy * dy;
      const int32_t r = std::max(width, height) / 3;
      // The ring is just under two pixels wide: a 24 x 16 picture has r = 8 and takes squared
      // distances from 37 to 63. For a single pixel r is 0 and no distance qualifies.
      const bool ring = d2 > (r - 2) * (r - 2) && d2 < r * r;
      const bool line = std::abs(x - y) <= 1;
      // The divisor is at least 1, so a picture one pixel wide or high gets 0 and not a division
      // by zero. Otherwise the first two channels run from 0 to exactly 255, and the third stays
      // within 96 to 159.
      int32_t v[4] = {(x * 255) / std::max(width - 1, 1), (y * 255) / std::max(height - 1, 1),
                      static_cast<int32_t>((noise >> 24) & 0x3F) + 96, static_cast<int32_t>((x * 7 + y * 13) % 256)};
      if (line) v[0] = v[1] = v[2] = 250;
      // Comes after the line, so the ring wins where they cross. Neither touches the fourth
      // channel, which keeps its own pattern.
      if (ring) v[0] = v[1] = v[2] = 10;
      for (int c = 0; c < planes; ++c) {
        const size_t at = (static_cast<size_t>(width) * y + x) * planes + c;  // sample index
        // A value of 255 gives at least 255 x 129 = 32895 and is cut to 32768, while the line's
        // 250 gives 32250 to 32377. The added 0 to 127 fills the gaps between the steps of 129.
        if (sixteenBit) {
          // Spread over the whole host range, 32768 included.
          const uint32_t s = std::min<uint32_t>(static_cast<uint32_t>(v[c]) * 129 + ((noise >> (c * 4)) & 0x7F), 32768);
          image.data[2 * at] = static_cast<uint8_t>(s & 0xFF);
          image.data[2 * at + 1] = static_cast<uint8_t>(s >> 8);
        } else {
          image.data[at] = static_cast<uint8_t>(v[c]);
        }
      }
    }
  }
  return image;
}

// Neighbouring pixels differ by 37 across and 11 down, modulo 256, so weak and strong selection
// lie close together; the first pixel is always 0.
inline std::vector<uint8_t> patternMask(int32_t width, int32_t height) {
  std::vector<uint8_t> mask(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) mask[static_cast<size_t>(width) * y + x] = static_cast<uint8_t>((x * 37 + y * 11) % 256);
  return mask;
}

// One final-mode render target with its job and working buffers.
struct Scene {
  Image image;
  std::vector<uint8_t> mask;  // empty: no selection
  std::vector<uint8_t> output;
  RenderState state;
  RenderContext context;
  HostImage host;
  std::unique_ptr<RenderJob> job{new RenderJob};
  std::vector<int16_t> buffers[5];
  double fitFactor = 1.0;

  // An empty selection becomes a null mask pointer, which stands for no selection; one that is
  // given needs width x height bytes.
  explicit Scene(Image source, std::vector<uint8_t> selection = {})
      : image(std::move(source)), mask(std::move(selection)) {
    // A fill other than zero makes bytes that no pass writes stand out in comparisons.
    output.assign(image.data.size(), 0xA5);
    host.inData = image.data.data();
    host.outData = output.data();
    host.haveMask = !mask.empty();
    host.maskData = host.haveMask ? mask.data() : nullptr;
    host.width = image.width;
    host.height = image.height;
    host.inRowBytes = image.rowBytes();
    host.outRowBytes = image.rowBytes();
    host.maskRowBytes = image.width;
    context.planes = image.planes;
    context.host = &host;
    context.state = &state;
    initRenderJob(*job, &context);
    // Three samples per pixel even with four planes. The storage is never resized afterwards, so
    // the pointers set below stay valid for the scene's life.
    for (auto& b : buffers) b.assign(static_cast<size_t>(3) * std::max(image.width, 1) * std::max(image.height, 1), 0);
    for (int i = 0; i < 5; ++i) job->buffers[i] = buffers[i].data();
  }

  void setLook(const Look& look) { std::copy(look.begin(), look.end(), job->parameters); }

  // Sets every input field of the job again but leaves the kernels and the state alone. Called
  // alone after a render, it therefore shows what a changed parameter makes dirty.
  void prepare(PassPipeline& pipeline) {
    RenderJob& j = *job;
    j.planes = image.planes;
    j.source = image.data.data();
    j.destination = output.data();
    j.mask = host.maskData;
    j.width = image.width;
    j.height = image.height;
    j.rowBytes = image.rowBytes();
    j.outRowBytes = image.rowBytes();
    j.maskRowBytes = image.width;
    pipeline.prepareRender(j);
  }

  // Each pass covers all rows before the next begins, whatever the band size. bandRows must be
  // above 0 or the loop would not end. With the default of 1 << 30 there is one band, cut to the
  // height.
  void passes(PassPipeline& pipeline, int32_t bandRows) {
    for (int32_t pass = 0; pass < kPassCount; ++pass)
      for (int32_t row = 0; row < job->height; row += bandRows)
        pipeline.renderRows(*job, pass, row, std::min(job->height, row + bandRows));
  }

  // A whole fresh run; returns the output.
  const std::vector<uint8_t>& render(PassPipeline& pipeline, int32_t bandRows = 1 << 30) {
    // Refilled so that bytes left by an earlier render cannot pass for new output.
    std::fill(output.begin(), output.end(), 0xA5);
    startRunWith(pipeline);
    passes(pipeline, bandRows);
    return output;
  }

  void startRunWith(PassPipeline& pipeline) {
    // Drops everything set in the state before, the view included, which is why the fit factor is
    // kept in the scene and copied in again. Assigning in place keeps the context's pointer to the
    // state valid.
    state = RenderState{};
    state.imageWidth = image.width;
    state.imageHeight = image.height;
    state.sixteenBit = image.sixteenBit ? 1 : 0;
    state.fitFactor = fitFactor;
    // Must precede prepare, or kernels left by another scene could be taken for this one's.
    resetKernelsForRun();
    prepare(pipeline);
  }
};

// The dialog's side of an interactive render, as far as the pipeline sees it.
class StandInDialog final : public InteractiveHost {
 public:
  PreviewSurface surface;
  int syncViewCalls = 0;
  // Starts as true, so finding it false shows that prepare blocked view changes.
  bool selectorsInput = true;

  PreviewSurface& preview() override { return surface; }
  void renderStarting() override {}
  void advanceProgress(int32_t) override {}
  int pollInput() override { return 0; }
  void renderFinished() override {}
  bool readControls(const uint8_t*, int32_t*) override { return false; }
  void showParameters(const uint8_t*, const int32_t*) override {}
  void syncView(ViewState&) override { ++syncViewCalls; }
  void allowViewChanges(bool allowed) override { selectorsInput = allowed; }
  void requestRepaint() override {}
  uint32_t tickCount() override { return 0; }
};

// An interactive target: the host image, its preview-size 8-bit copy and the preview's output.
struct PreviewScene {
  Image image;
  std::vector<uint8_t> previewSource, previewOutput, previewMask, hostMask;
  HostImage host;
  RenderState state;
  RenderContext context;
  StandInDialog dialog;
  std::unique_ptr<RenderJob> job{new RenderJob};
  std::vector<int16_t> buffers[5];

  PreviewScene(Image source, int32_t previewWidth, int32_t scale, bool masked) : image(std::move(source)) {
    const int32_t planes = image.planes;
    // Any 8-bit picture of preview size stands in for the reduced copy.
    const Image small = patternImage(previewWidth, kPreviewHeight, planes, false, 7);
    // Made with another seed than the host image usually has, so reading the wrong one of the two
    // sources changes the output.
    previewSource = small.data;
    previewOutput.assign(previewSource.size(), 0x5A);
    previewMask = patternMask(previewWidth, kPreviewHeight);
    host.inData = image.data.data();
    host.width = image.width;
    host.height = image.height;
    host.inRowBytes = image.rowBytes();
    host.haveMask = masked;
    if (masked) {
      hostMask = patternMask(image.width, image.height);
      host.maskData = hostMask.data();
      host.maskRowBytes = image.width;
    }
    context.planes = planes;
    context.host = &host;
    context.interactive = &dialog;
    context.state = &state;
    initRenderJob(*job, &context);

    state.previewWidth = static_cast<int16_t>(previewWidth);
    state.view.previewScale = scale;
    state.imageWidth = image.width;
    state.imageHeight = image.height;
    state.sixteenBit = image.sixteenBit ? 1 : 0;
    // Never below 1: 1000 columns in 748 give 1.34, but 500 in 600 still give 1. Square pictures
    // go by their height.
    state.fitFactor = std::max(1.0, image.width > image.height ? image.width / double(previewWidth)
                                                                      : image.height / 600.0);
    dialog.surface.source = previewSource.data();
    dialog.surface.output = previewOutput.data();
    dialog.surface.mask = previewMask.data();
    dialog.surface.width = previewWidth;
  }

  void prepare(PassPipeline& pipeline) {
    RenderJob& j = *job;
    j.planes = image.planes;
    j.source = dialog.surface.source;
    j.destination = dialog.surface.output;
    // The preview mask always exists, so the host's flag decides whether it is used.
    j.mask = host.haveMask ? dialog.surface.mask : nullptr;
    j.width = dialog.surface.imageColumns;
    j.height = dialog.surface.imageRows;
    // Rows are as far apart as the preview is wide, not the picture: 600 columns of four planes
    // take 2400 bytes even for a picture 50 wide.
    j.rowBytes = dialog.surface.width * image.planes;
    j.outRowBytes = j.rowBytes;
    j.maskRowBytes = dialog.surface.width;
    pipeline.prepareRender(j);
  }

  const std::vector<uint8_t>& render(PassPipeline& pipeline, int32_t bandRows) {
    std::fill(previewOutput.begin(), previewOutput.end(), 0x5A);
    // The working buffers are made here and not in the constructor, so rerender needs one render
    // before it. Unlike Scene's render, this one keeps the state, and with it the origin and scale
    // a test has set.
    for (int i = 0; i < 5; ++i) {
      buffers[i].assign(static_cast<size_t>(3) * dialog.surface.width * kPreviewHeight, 0);
      job->buffers[i] = buffers[i].data();
    }
    resetKernelsForRun();
    return rerender(pipeline, bandRows);
  }

  // The next render of the same session, as the dialog's driver runs it;
  // with stopRows >= 0 it stops after that many rows of pass stopPass.
  // bandRows 0: whole passes with a callback every 8 rows, as the dialog's
  // driver runs them (the stop comes at the callback row stopRows - 1).
  const std::vector<uint8_t>& rerender(PassPipeline& pipeline, int32_t bandRows, int32_t stopPass = kPassCount,
                                       int32_t stopRows = 0) {
    prepare(pipeline);
    if (bandRows == 0) {
      for (int32_t pass = 0; pass < kPassCount; ++pass) {
        job->pass = pass;
        // The callback's false ends the pass: with stopRows 16 the call for row 15 is the first to
        // return it. The default stopPass equals kPassCount, which no pass reaches, so nothing
        // stops.
        const bool completed = pipeline.renderPass(*job, pass, 8, [&](int32_t row) {
          return pass != stopPass || row + 1 < stopRows;
        });
        if (!completed) break;
      }
      return previewOutput;
    }
    for (int32_t pass = 0; pass < kPassCount; ++pass)
      for (int32_t row = 0; row < job->height; row += bandRows) {
        // Checked only between bands, so the stop is rounded up to a whole band: with bands of 8
        // and stopRows 12, rows 0 to 15 are done.
        if (pass == stopPass && row >= stopRows) return previewOutput;
        pipeline.renderRows(*job, pass, row, std::min(job->height, row + bandRows));
      }
    return previewOutput;
  }
};

inline uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace testing_scene
}  // namespace lumivex

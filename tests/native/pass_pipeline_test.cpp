/*
 * Checks the settings arithmetic, the dirty flags of four kernels and the rendered bytes, the
 * bytes both by properties they must have and against the reference pipeline. A test puts a Look
 * into a Scene or PreviewScene, then either renders it or only prepares it to read flags and
 * geometry. The kernels are globals, so what one render leaves in them decides what the next
 * prepare marks dirty, unless they are reset in between. A scene's render returns a reference to
 * its own output vector, so a result that must outlive the next render of the same scene has to be
 * copied.
 */
#include "engine/pipeline/pass_pipeline.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ops/kernel_settings.h"
#include "engine/ops/saturate.h"
#include "platform/worker_pool.h"
#include "pipeline_scene.h"

namespace lumivex {
namespace {

using testing_scene::fnv1a;
using testing_scene::knobs;
using testing_scene::Look;
using testing_scene::LookFields;
using testing_scene::patternImage;
using testing_scene::patternMask;
using testing_scene::PreviewScene;
using testing_scene::Scene;

// Restores the environment's worker count when a test changes it.
struct WorkerCountGuard {
  // Runs on every way out of the test, an early return from a failed ASSERT included, so a count
  // of 1 or 3 cannot leak into later tests.
  ~WorkerCountGuard() { setWorkerCount(0); }
};

TEST(PassPipelineSettings, WorkedValues) {
  struct IntCase {
    const char* what;
    int32_t got, expected;
  } ints[] = {
      {"radius draft 100", widthRadius(knobs(100, 0)), 139},
      {"radius draft 50", widthRadius(knobs(50, 0)), 64},
      {"radius draft 30", widthRadius(knobs(30, 0)), 34},
      {"radius draft 0", widthRadius(knobs(0, 80)), 34},
      {"shape fine 35 draft 100", widthShape(knobs(100, 35)), 71},
      {"shape fine 0", widthShape(knobs(100, 0)), 10},
      {"shape uses draft at least 30", widthShape(knobs(10, 30)), 510},
      {"fractal radius 50", fractalRadius(50), 18},
      {"fractal radius 0", fractalRadius(0), 2},
      {"scaled radius", scaleRadius(139, 3000.0 / 900), 463},
      {"half-scaled radius", scaleRadius(139, 3000.0 / 900 * 0.5), 231},
      // every factor in double: shape / 20 = 3.55, draft / 20 = 5
      {"gain", sharpenGain(50, 71, knobs(100, 35)), 130},
      // 100 x 6.333.. x 3 lands just below 1900 in doubles
      {"gain draft 0 without lower limit", sharpenGain(100, 10, knobs(0, 0)), 1899},
      {"gain sharpness 0", sharpenGain(0, 10, knobs(50, 0)), 0},
  };
  // Integer results must match exactly, which pins down truncation: 139 x 3000 / 900 = 463.33
  // gives 463, and half of it, 231.67, gives 231 where rounding to nearest would give 232.
  for (const IntCase& c : ints) EXPECT_EQ(c.got, c.expected) << c.what;

  struct DoubleCase {
    const char* what;
    double got, expected;
  } doubles[] = {
      {"twist 50", twist(50), 0},
      {"twist 100", twist(100), 50},
      {"twist 0", twist(0), -50},
      {"twist 75", twist(75), 17.6777},
      {"texture amount 50", textureAmount(50), 35.3553},
      {"texture amount 0", textureAmount(0), 0},
      {"base unscaled", fractalBase(18, 18), -1},
      {"base at twice the size", fractalBase(36, 18), -1},
      {"base at four times", fractalBase(72, 18), -2},
  };
  // The expected values are written to four decimals (50 / sqrt(2) = 35.35534 as 35.3553), so the
  // tolerance must stay above that rounding error of up to 0.00005.
  for (const DoubleCase& c : doubles) EXPECT_NEAR(c.got, c.expected, 1e-4) << c.what;
}

TEST(PassPipelineSettings, ConversionsFromDoubleSaturate) {
  // Pass 2 stores trunc(x * 255) in int16, pass 5 trunc(x * 32767) in int32;
  // curves of records from outside can give anything.
  const double nan = std::nan("");
  // One input drives both conversions, because the limits differ: 40000 saturates in 16 bits but
  // is kept in 32, while 1e300 saturates in both. NaN has no nearest limit and must give 0.
  struct Case {
    double v;
    int16_t as16;
    int32_t as32;
  } cases[] = {
      {255.9, 255, 255},           {-0.7, 0, 0},          {40000.0, 32767, 40000},
      {-40000.0, -32768, -40000},  {1e300, 32767, 2147483647}, {-1e300, -32768, -2147483647 - 1},
      {HUGE_VAL, 32767, 2147483647}, {nan, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncToInt16(c.v), c.as16) << c.v;
    EXPECT_EQ(truncToInt32(c.v), c.as32) << c.v;
  }
}

// The order is that of the dependencies: in each expected row below, once a kernel is dirty all
// those after it are dirty too, so a row such as {0, 1, 0, 0} would mean that a later kernel was
// kept although its input changed.
std::array<int32_t, 4> dirtyFlags() {
  return {gKernels[kW1].dirty, gKernels[kF1].dirty, gKernels[kW2].dirty, gKernels[kF2].dirty};
}

TEST(PassPipelineChanges, OnlyKernelsAfterAChangeAreDirty) {
  struct Case {
    const char* what;
    // Index into job->parameters. The value is written there as it stands, so two-knob fields must
    // come packed by knobs(). Except in the "nothing" row it has to differ from the LookFields
    // default, or the row would test no change at all.
    int field;
    int32_t value;
    std::array<int32_t, 4> dirty;  // W1, F1, W2, F2
  } cases[] = {
      {"nothing", 20, 100, {0, 0, 0, 0}},
      {"mix", 20, 50, {0, 0, 0, 0}},
      {"depth right", 17, knobs(60, 10), {0, 0, 0, 0}},
      {"lines mode right", 7, 2, {0, 0, 0, 1}},
      {"fractal radius right", 13, 40, {0, 0, 0, 1}},
      {"diffusion right", 15, 90, {0, 0, 0, 1}},
      {"sharpness right", 9, 70, {0, 0, 1, 1}},
      {"depth left", 16, knobs(70, 30), {0, 1, 1, 1}},
      {"noise", 22, 40, {0, 1, 1, 1}},
      {"blur", 24, 60, {0, 1, 1, 1}},
      {"line width left", 10, knobs(60, 20), {1, 1, 1, 1}},
      {"sharpness left", 8, 20, {1, 1, 1, 1}},
      {"colorize", 21, 60, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    Scene scene(patternImage(24, 16, 3, false));
    scene.setLook(LookFields{}.look());
    // Gives the comparison its starting point: the kernels now belong to the default look, so
    // flags seen after the next prepare come from the one field changed below.
    scene.render(enginePipeline());
    EXPECT_EQ(dirtyFlags(), (std::array<int32_t, 4>{0, 0, 0, 0})) << "a completed render clears every flag";
    scene.job->parameters[c.field] = c.value;
    // Calls prepare directly and not through render, which would reset the kernels first and so
    // hide which of them the change really touched.
    scene.prepare(enginePipeline());
    EXPECT_EQ(dirtyFlags(), c.dirty) << c.what;
  }
}

TEST(PassPipelineChanges, ViewChangeAndInterruptedRenderRecomputeEverything) {
  Scene scene(patternImage(24, 16, 3, false));
  scene.setLook(LookFields{}.look());
  scene.render(enginePipeline());
  // No parameter changes here; the view's counter alone has to be enough to make all four kernels
  // dirty.
  scene.state.view.changeCounter += 1;
  scene.prepare(enginePipeline());
  EXPECT_EQ(dirtyFlags(), (std::array<int32_t, 4>{1, 1, 1, 1}));

  // Stopped before pass 5: the next render still recomputes every kernel.
  for (int32_t pass = 0; pass < 5; ++pass) enginePipeline().renderRows(*scene.job, pass, 0, scene.job->height);
  // Neither the parameters nor the view counter moved since the last prepare, so flags still set
  // here come from the unfinished render. Clearing them before the last pass would let a later
  // render use kernels whose results were never completed.
  scene.prepare(enginePipeline());
  EXPECT_EQ(dirtyFlags(), (std::array<int32_t, 4>{1, 1, 1, 1}));
}

TEST(PassPipelineProperties, UniformImageGivesUniformOutput) {
  for (int32_t mode : {0, 1, 2, 3, 4, 5, 6, 7}) {
    Image image = patternImage(21, 13, 3, false);
    // Sets all three channels to different values, so a mix-up of channels shows as well as a
    // difference between pixels.
    for (size_t i = 0; i < image.data.size(); i += 3) image.data[i] = 90, image.data[i + 1] = 140, image.data[i + 2] = 200;
    Scene scene(image);
    LookFields look;
    look.noise = 70;
    look.noiseMode = mode;
    look.linesL = mode % 3;
    scene.setLook(look.look());
    const std::vector<uint8_t>& out = scene.render(enginePipeline());
    // The first pixel serves as the expected colour: byte i belongs to channel i % 3, so byte 7 is
    // compared with byte 1. No particular colour is required, only the same one everywhere,
    // borders included.
    for (size_t i = 3; i < out.size(); ++i) ASSERT_EQ(out[i], out[i % 3]) << "noise mode " << mode << " byte " << i;
  }
}

// The engine's final render works in one buffer, so the passes' own buffers
// are looked at in the reference's render, and the engine must give its bytes.
TEST(PassPipelineProperties, SmallFractalRadiusPassesTheImageThrough) {
  Scene scene(patternImage(20, 15, 3, false));
  LookFields look;
  look.radiusL = look.radiusR = 0;  // R = 2, below 4
  scene.setLook(look.look());
  // Copied, not bound by reference: the engine's render below overwrites the same output vector,
  // and the comparison would then be of the vector with itself.
  const std::vector<uint8_t> reference = scene.render(referencePipeline());
  // The product is computed in int, and a sample of 255 gives 32640, which still fits the int16
  // buffer. Equality at every sample rules out any blending with neighbours.
  for (size_t i = 0; i < scene.buffers[4].size(); ++i) ASSERT_EQ(scene.buffers[4][i], scene.buffers[3][i] * 128) << i;
  EXPECT_EQ(scene.render(enginePipeline()), reference);
}

TEST(PassPipelineProperties, MixZeroReproducesTheSource) {
  for (int32_t planes : {3, 4}) {
    for (bool sixteen : {false, true}) {
      Scene scene(patternImage(17, 11, planes, sixteen));
      LookFields look;
      look.mix = 0;
      scene.setLook(look.look());
      const std::vector<uint8_t>& out = scene.render(enginePipeline());
      if (!sixteen) {
        // With 8 bits the source must come back byte for byte; the 16-bit case below needs its own
        // check because its top value is not kept.
        EXPECT_EQ(out, scene.image.data) << planes << " planes";
        continue;
      }
      int capped = 0;
      for (size_t i = 0; i < out.size(); i += 2) {
        // Samples are stored low byte first: bytes 0x00 and 0x80 make 32768, which has to come out
        // as 32767.
        const int in = scene.image.data[i] | scene.image.data[i + 1] << 8;
        ASSERT_EQ(out[i] | out[i + 1] << 8, std::min(in, 32767)) << planes << " planes, sample " << i / 2;
        capped += in == 32768;
      }
      // Without at least one sample of 32768 the limit in the comparison above would never be
      // exercised.
      EXPECT_GT(capped, 0) << "the picture holds full-white 16-bit samples";
    }
  }
}

TEST(PassPipelineProperties, SelectionByteZeroKeepsTheSourceAndFullTakesTheEffect) {
  for (bool sixteen : {false, true}) {
    const Image image = patternImage(19, 12, 4, sixteen);
    Scene unmasked(image);
    unmasked.setLook(LookFields{}.look());
    // A copy, since the same scene is rendered again below with mix 0.
    const std::vector<uint8_t> effect = unmasked.render(enginePipeline());

    Scene full(image, std::vector<uint8_t>(19 * 12, 255));
    full.setLook(LookFields{}.look());
    // A selection of 255 everywhere must equal having no selection at all, so blending by the mask
    // may not lose even one step at full strength.
    EXPECT_EQ(full.render(enginePipeline()), effect);

    Scene none(image, std::vector<uint8_t>(19 * 12, 0));
    LookFields look;
    look.mix = 0;  // source as the pipeline reads it (16-bit: at most 32767)
    unmasked.setLook(look.look());
    // Rendering with mix 0 gives the expected bytes for both depths; comparing with the image's
    // own bytes would fail on 16-bit samples of 32768.
    const std::vector<uint8_t> source = unmasked.render(enginePipeline());
    none.setLook(LookFields{}.look());
    EXPECT_EQ(none.render(enginePipeline()), source);
    // Guards the two checks above: if the effect left the picture unchanged, they would hold even
    // with the mask ignored.
    EXPECT_NE(effect, source);
  }
}

TEST(PassPipelineProperties, AlphaPassesThrough) {
  for (bool sixteen : {false, true}) {
    // The mask varies from pixel to pixel, so alpha is checked under no, partial and strong
    // selection.
    Scene scene(patternImage(23, 9, 4, sixteen), patternMask(23, 9));
    LookFields look;
    look.noise = 90;
    look.noiseMode = 3;
    scene.setLook(look.look());
    const std::vector<uint8_t>& out = scene.render(enginePipeline());
    const std::vector<uint8_t>& in = scene.image.data;
    if (!sixteen) {
      for (size_t i = 3; i < out.size(); i += 4) ASSERT_EQ(out[i], in[i]) << i;
      continue;
    }
    // A 16-bit pixel with four planes takes 8 bytes and its alpha the last two of them, hence the
    // start at 6 and the step of 8. Alpha is subject to the same upper limit of 32767 as the
    // colours.
    for (size_t i = 6; i < out.size(); i += 8)
      ASSERT_EQ(out[i] | out[i + 1] << 8, std::min(in[i] | in[i + 1] << 8, 32767)) << i;
  }
}

struct MatchCase {
  const char* name;
  int32_t width, height, planes;
  bool sixteen, masked;
  LookFields look;
  double fitFactor;
};

// The looks are variations of one base, each moving several fields to a limit or to another mode.
// They are paired with pictures only one, two or three pixels wide or high, where neighbourhoods
// reach past the border on both sides, and with both depths, three and four planes, and with and
// without a mask.
std::vector<MatchCase> matchCases() {
  LookFields base;
  LookFields white = base;
  white.linesL = 0, white.linesR = 2, white.noise = 60, white.noiseMode = 3, white.blur = 0;
  LookFields black = base;
  black.linesL = 2, black.linesR = 0, black.noise = 80, black.noiseMode = 4, black.scarifyL = 100;
  black.depthL = knobs(90, 80), black.colorize = 100;
  LookFields textured = base;
  textured.noise = 100, textured.noiseMode = 5, textured.diffusionL = 0, textured.diffusionR = 100;
  LookFields symmetric = base;
  symmetric.noise = 50, symmetric.noiseMode = 7, symmetric.sharpL = 100, symmetric.widthL = knobs(100, 35);
  return {
      {"rgb8", 40, 30, 3, false, false, base, 1.0},
      {"rgba16 mask", 40, 30, 4, true, true, white, 1.0},
      {"rgb16 fit 2.5", 33, 17, 3, true, false, black, 2.5},
      {"rgba8 mask tall", 3, 40, 4, false, true, symmetric, 1.0},
      {"1x1", 1, 1, 3, false, false, textured, 1.0},
      {"1x9", 1, 9, 4, true, true, textured, 1.0},
      {"9x1", 9, 1, 3, false, false, white, 1.0},
      {"2x2", 2, 2, 3, true, false, black, 1.0},
      // large enough for the tone tables and for threads in every pass
      {"rgb8 130x130", 130, 130, 3, false, true, textured, 1.0},
  };
}

TEST(PassPipelineMatch, RowLoopsEqualThePerPixelReference) {
  WorkerCountGuard guard;
  for (const MatchCase& c : matchCases()) {
    Scene scene(patternImage(c.width, c.height, c.planes, c.sixteen),
                c.masked ? patternMask(c.width, c.height) : std::vector<uint8_t>{});
    scene.fitFactor = c.fitFactor;
    scene.setLook(c.look.look());
    // Rendered once per case and copied, as the four engine renders below all write to the same
    // output vector.
    const std::vector<uint8_t> reference = scene.render(referencePipeline());
    for (int32_t threads : {1, 3}) {
      // Thread count and band size are varied together because both decide where rows are split:
      // 30 rows in bands of 7 give four full bands and one of 2 rows. None of these splits may
      // change a byte.
      setWorkerCount(threads);
      EXPECT_EQ(scene.render(enginePipeline()), reference) << c.name << ", " << threads << " threads";
      EXPECT_EQ(scene.render(enginePipeline(), 7), reference) << c.name << ", bands of 7 rows, " << threads << " threads";
    }
  }
}

TEST(PassPipelineMatch, EveryNoiseModeEqualsTheReference) {
  for (int32_t mode = 0; mode <= 8; ++mode) {
    Scene scene(patternImage(24, 20, 3, false));
    LookFields look;
    look.noise = 75;
    look.noiseMode = mode;
    // The two line modes go through their values with the noise mode but are never equal to each
    // other: noise mode 4 gives linesL 1 and linesR 2.
    look.linesL = mode % 3;
    look.linesR = (mode + 1) % 3;
    scene.setLook(look.look());
    const std::vector<uint8_t> reference = scene.render(referencePipeline());
    EXPECT_EQ(scene.render(enginePipeline(), 5), reference) << "noise mode " << mode;
  }
}

TEST(PassPipelineInteractive, PreviewGeometryForEachScale) {
  struct Case {
    int32_t imageWidth, imageHeight, previewWidth, scale, width, height, radius;
  } cases[] = {
      // Width kernel radius 139: as set at Fit, else times the fit factor
      // (1000 / 748, 640 / 600; 1 for 500 x 400), halved at 50 %, truncated.
      {1000, 800, 748, kScaleFit, 748, 598, 139},
      {3000, 2000, 900, kScaleFit, 900, 600, 139},
      {2000, 3000, 600, kScaleFit, 400, 600, 139},
      {300, 200, 600, kScaleFit, 300, 200, 139},  // smaller than the box: its own size
      {1000, 800, 748, 100, 748, 600, 185},
      {1000, 800, 748, 50, 500, 400, 92},
      {500, 400, 600, 50, 250, 200, 69},
      {640, 480, 600, 100, 600, 480, 148},
  };
  // Fit keeps the proportions inside the preview box, so 1000 x 800 in a width of 748 gives 800 x
  // 0.748 = 598.4, cut to 598 rows. The percent scales crop instead: at 100 the same picture fills
  // 748 x 600, at 50 it is 500 x 400 and fits whole.
  for (const Case& c : cases) {
    Image image;
    image.width = c.imageWidth, image.height = c.imageHeight;
    // Three bytes are enough although the dimensions claim more, because this test only prepares
    // and never runs a pass over the picture. Rendering this scene would read far past the end.
    image.data.resize(3);
    PreviewScene scene(image, c.previewWidth, c.scale, false);
    // A deliberately wrong start size, so the checks below can pass only if prepare writes the
    // surface's size itself.
    scene.dialog.surface.imageColumns = scene.dialog.surface.imageRows = 1;
    // A nonzero origin tells the modes apart: Fit must put it back to 0, and the percent scales
    // must keep 5.
    scene.state.view.originX = 5;
    LookFields look;
    look.widthL = knobs(100, 0);  // c = 139
    const Look fields = look.look();
    std::copy(fields.begin(), fields.end(), scene.job->parameters);
    resetKernelsForRun();
    scene.prepare(enginePipeline());
    const std::string what = std::to_string(c.imageWidth) + "x" + std::to_string(c.imageHeight) + " at " +
                             std::to_string(c.scale);
    EXPECT_EQ(scene.job->width, c.width) << what;
    EXPECT_EQ(scene.job->height, c.height) << what;
    EXPECT_EQ(scene.dialog.surface.imageColumns, c.width) << what;
    EXPECT_EQ(scene.dialog.surface.imageRows, c.height) << what;
    EXPECT_FALSE(scene.dialog.selectorsInput) << what;
    EXPECT_EQ(scene.dialog.syncViewCalls, 1) << what;
    const bool fit = c.scale == kScaleFit;
    EXPECT_EQ(scene.state.fitFlag, fit ? 1 : 0) << what;
    // Fit reads the preview-size copy, the percent scales read the host's full-size image.
    EXPECT_EQ(scene.state.readSource, fit ? scene.dialog.surface.source : scene.host.inData) << what;
    EXPECT_EQ(scene.state.view.originX, fit ? 0 : 5) << what;
    // Worked for 1000 x 800 in 748: 139 x 1000 / 748 = 185.8 gives 185, and at 50 % 92.9 gives 92.
    // Fit keeps 139 because its source is already reduced.
    EXPECT_EQ(gKernels[kW1].radius, c.radius) << what;
  }
}

TEST(PassPipelineInteractive, RowLoopsEqualTheReferenceAtEveryScale) {
  struct Case {
    const char* name;
    bool sixteen;
    int32_t planes, scale, originX, originY;
    bool masked;
  } cases[] = {
      {"fit", false, 3, kScaleFit, 0, 0, true},
      {"fit over a 16-bit image reads the 8-bit copy", true, 4, kScaleFit, 0, 0, false},
      {"50% of a 16-bit image", true, 3, 50, 10, 6, true},
      {"100% near the far corner", false, 4, 100, 100, 80, true},
  };
  for (const Case& c : cases) {
    PreviewScene scene(patternImage(120, 90, c.planes, c.sixteen), 600, c.scale, c.masked);
    // Set before render, which keeps the view state here, unlike Scene's. In the last case the
    // origin lies 20 columns and 10 rows before the end of the 120 x 90 picture.
    scene.state.view.originX = c.originX;
    scene.state.view.originY = c.originY;
    LookFields look;
    look.noise = 40;
    look.noiseMode = 2;
    const Look fields = look.look();
    std::copy(fields.begin(), fields.end(), scene.job->parameters);
    const std::vector<uint8_t> reference = scene.render(referencePipeline(), 1 << 30);
    EXPECT_EQ(scene.render(enginePipeline(), 8), reference) << c.name;
  }
}

TEST(PassPipelineInteractive, PreviewToggleOffShowsTheSourceAndKeepsKernelsDirty) {
  PreviewScene scene(patternImage(50, 40, 4, false), 600, kScaleFit, false);
  Look look = LookFields{}.look();
  // Field 0 is 2 in every Look that look() makes; 0 switches the effect off.
  look[0] = 0;
  std::copy(look.begin(), look.end(), scene.job->parameters);
  const std::vector<uint8_t> out = scene.render(enginePipeline(), 8);
  // All rows of all passes ran, yet the flags stay set, because no kernel result was produced that
  // the next render could reuse.
  EXPECT_EQ(dirtyFlags(), (std::array<int32_t, 4>{1, 1, 1, 1}));
  const int32_t rowBytes = 600 * 4;
  for (int32_t y = 0; y < 40; ++y) {
    const auto begin = static_cast<size_t>(rowBytes) * y;
    // Only the first 50 x 4 = 200 bytes of a row belong to the picture; rows are 2400 bytes apart
    // since they are as wide as the preview box.
    ASSERT_TRUE(std::equal(out.begin() + begin, out.begin() + begin + 50 * 4, scene.previewSource.begin() + begin)) << y;
  }
  // Compares the whole buffer, so the area around the picture must also be left alike by both
  // pipelines.
  EXPECT_EQ(scene.render(referencePipeline(), 40), out);
}

}  // namespace
}  // namespace lumivex

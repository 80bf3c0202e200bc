// Renders of one dialog session reuse what a change leaves untouched; the
// bytes must be those of a render from scratch and those of the plain
// reference pipeline driven through the same session.
#include "engine/pipeline/preview_reuse.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pipeline/pass_pipeline.h"
#include "engine/settings/field_numbers.h"
#include "platform/worker_pool.h"
#include "pipeline_scene.h"

namespace lumivex {
namespace {

using testing_scene::knobs;
using testing_scene::Look;
using testing_scene::LookFields;
using testing_scene::patternImage;
using testing_scene::PreviewScene;

struct Step {
  const char* what;
  std::vector<std::pair<int, int32_t>> fields;
  int32_t stopPass = kPassCount;  // an interrupted render stops in this pass...
  int32_t stopRows = 0;           // ...after this many rows
};

// Every kind of change, some twice or back again, and renders stopped
// half-way (the next render must start over where the stopped one left off).
const std::vector<Step>& sessionSteps() {
  static const std::vector<Step> steps = {
      {"first render", {}},
      {"sharpness left", {{kSharpnessLeft, 20}}},
      {"colorize", {{kColorize, 60}}},
      {"depth left", {{kDepthLeft, knobs(70, 30)}}},
      {"depth left back", {{kDepthLeft, knobs(40, 30)}}},
      {"lines mode left", {{kLinesModeLeft, 2}}},
      {"sharpness right", {{kSharpnessRight, 70}}},
      {"sharpness right again", {{kSharpnessRight, 10}}},
      {"line width right", {{kLineWidthRight, knobs(60, 15)}}},
      {"depth right", {{kDepthRight, knobs(60, 10)}}},
      {"lines mode right", {{kLinesModeRight, 0}}},
      {"diffusion right", {{kDiffusionRight, 90}}},
      {"fractal radius right", {{kFractalRadiusRight, 40}}},
      {"scarify right", {{kScarifyRight, 30}}},
      {"mix", {{kMix, 55}}},
      {"noise", {{kNoise, 40}, {kNoiseMode, 3}}},
      {"noise mode", {{kNoiseMode, 7}}},
      {"blur", {{kBlur, 60}}},
      {"diffusion left", {{kDiffusionLeft, 20}}},
      {"fractal radius left", {{kFractalRadiusLeft, 45}}},
      {"line width left", {{kLineWidthLeft, knobs(60, 25)}}},
      {"sharpness left, stopped in the second smoothing", {{kSharpnessLeft, 35}}, 3, 40},
      {"the same settings after the stop", {}},
      {"sharpness right, stopped in the first smoothing", {{kSharpnessRight, 25}}, 1, 16},
      {"sharpness right back, after the stop", {{kSharpnessRight, 10}}},
      {"colorize, stopped in the first lines", {{kColorize, 20}}, 2, 8},
      {"colorize back, after the stop", {{kColorize, 60}}},
      {"preview toggle off", {{kPreviewToggle, 0}, {kSharpnessLeft, 50}}},
      {"preview toggle on", {{kPreviewToggle, 2}}},
      {"sharpness left and right together", {{kSharpnessLeft, 80}, {kSharpnessRight, 45}}},
  };
  return steps;
}

struct SessionCase {
  const char* name;
  bool sixteenBit;
  int32_t planes, scale;
  bool masked;
};

// The preview output after every step of the session.
std::vector<std::vector<uint8_t>> session(const SessionCase& c, PassPipeline& pipeline, int32_t bandRows) {
  PreviewScene scene(patternImage(120, 90, c.planes, c.sixteenBit), 600, c.scale, c.masked);
  scene.state.view.originX = 9;
  scene.state.view.originY = 4;
  const Look look = LookFields{}.look();
  std::copy(look.begin(), look.end(), scene.job->parameters);
  std::vector<std::vector<uint8_t>> outputs;
  for (const Step& step : sessionSteps()) {
    for (const auto& [field, value] : step.fields) scene.job->parameters[field] = value;
    if (outputs.empty()) {
      outputs.push_back(scene.render(pipeline, bandRows));
    } else {
      outputs.push_back(scene.rerender(pipeline, bandRows, step.stopPass, step.stopRows));
    }
  }
  return outputs;
}

// The same settings rendered in a session of their own.
std::vector<uint8_t> freshRender(const SessionCase& c, const int32_t* parameters) {
  PreviewScene scene(patternImage(120, 90, c.planes, c.sixteenBit), 600, c.scale, c.masked);
  scene.state.view.originX = 9;
  scene.state.view.originY = 4;
  std::copy(parameters, parameters + kParameterCount, scene.job->parameters);
  return scene.render(enginePipeline(), 8);
}

TEST(PreviewReuse, EveryChangeGivesTheBytesOfTheReferenceAndOfAFreshRender) {
  const SessionCase cases[] = {
      {"fit, masked", false, 3, kScaleFit, true},
      {"fit over a 16-bit image, alpha", true, 4, kScaleFit, false},
      {"100% of a 16-bit image (the sharpening reads 16 bits)", true, 3, 100, true},
      {"50% of an 8-bit image", false, 3, 50, false},
  };
  for (const SessionCase& c : cases) {
    const auto engine = session(c, enginePipeline(), 8);
    const auto reference = session(c, referencePipeline(), 8);
    ASSERT_EQ(engine.size(), reference.size());
    // Whole passes on several threads, stopped by the driver's callbacks.
    setWorkerCount(3);
    const auto threaded = session(c, enginePipeline(), 0);
    setWorkerCount(0);
    ASSERT_EQ(threaded.size(), reference.size());
    // Replay the settings step by step for the fresh renders.
    int32_t parameters[kParameterCount] = {};
    const Look look = LookFields{}.look();
    std::copy(look.begin(), look.end(), parameters);
    for (size_t i = 0; i < engine.size(); ++i) {
      const Step& step = sessionSteps()[i];
      for (const auto& [field, value] : step.fields) parameters[field] = value;
      const std::string what = std::string(c.name) + ": " + step.what;
      EXPECT_EQ(engine[i], reference[i]) << what;
      EXPECT_TRUE(threaded[i] == reference[i]) << what << ", whole passes on 3 threads";
      if (step.stopPass == kPassCount) {
        EXPECT_EQ(engine[i], freshRender(c, parameters)) << what;
      }
    }
  }
}

TEST(PreviewReuse, TheFinalRenderAfterTheDialogEqualsOneWithoutIt) {
  // The dialog's renders, then the final render on the same job and buffers.
  auto finalAfterDialog = [](PassPipeline& pipeline, bool dialog) {
    PreviewScene scene(patternImage(120, 90, 3, false), 600, kScaleFit, false);
    // At Fit an image smaller than the preview is its own reduced copy.
    for (int32_t y = 0; y < 90; ++y)
      std::copy_n(scene.image.data.begin() + 360 * y, 360, scene.previewSource.begin() + 1800 * y);
    Look look = LookFields{}.look();
    std::copy(look.begin(), look.end(), scene.job->parameters);
    if (dialog) {
      scene.render(pipeline, 8);
      scene.job->parameters[kSharpnessRight] = 70;
      scene.rerender(pipeline, 8);
      scene.job->parameters[kColorize] = 10;
      scene.rerender(pipeline, 8);
    } else {
      scene.job->parameters[kSharpnessRight] = 70;
      scene.job->parameters[kColorize] = 10;
      for (int i = 0; i < 5; ++i) {
        scene.buffers[i].assign(static_cast<size_t>(3) * 600 * kPreviewHeight, 0);
        scene.job->buffers[i] = scene.buffers[i].data();
      }
      resetKernelsForRun();
    }
    std::vector<uint8_t> output(scene.image.data.size(), 0x33);
    scene.host.outData = output.data();
    scene.host.outRowBytes = scene.image.rowBytes();
    scene.context.interactive = nullptr;
    RenderJob& job = *scene.job;
    job.source = scene.image.data.data();
    job.destination = output.data();
    job.width = scene.image.width;
    job.height = scene.image.height;
    job.rowBytes = job.outRowBytes = scene.image.rowBytes();
    job.mask = nullptr;
    pipeline.prepareRender(job);
    for (int32_t pass = 0; pass < kPassCount; ++pass) pipeline.renderRows(job, pass, 0, job.height);
    return output;
  };
  const std::vector<uint8_t> withDialog = finalAfterDialog(enginePipeline(), true);
  EXPECT_EQ(withDialog, finalAfterDialog(enginePipeline(), false));
  EXPECT_EQ(withDialog, finalAfterDialog(referencePipeline(), true));
}

TEST(PreviewReuse, KeysDifferInEverySettingAKernelReads) {
  RayKernel kernel;
  kernel.p[kParamTwist] = 3;
  const ReuseKey base = ReuseKey().add(int64_t{7}).addKernel(kernel);
  EXPECT_EQ(base, ReuseKey().add(int64_t{7}).addKernel(kernel));
  EXPECT_FALSE(base == ReuseKey().add(int64_t{8}).addKernel(kernel));
  for (int i = 0; i < 15; ++i) {
    RayKernel other = kernel;
    other.p[i] += 1;
    EXPECT_FALSE(base == ReuseKey().add(int64_t{7}).addKernel(other)) << "p[" << i << "]";
  }
  RayKernel chain = kernel;
  chain.p[kParamChain] = 99;  // the change detector's chain term is no input of the pixels
  EXPECT_EQ(base, ReuseKey().add(int64_t{7}).addKernel(chain));
  RayKernel geometry = kernel;
  geometry.width += 1;
  EXPECT_FALSE(base == ReuseKey().add(int64_t{7}).addKernel(geometry));
}

}  // namespace
}  // namespace lumivex

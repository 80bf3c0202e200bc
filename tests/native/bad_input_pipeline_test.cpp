// Whole pipelines with settings that only records from outside can hold:
// every field at the maximum of its bit width, every noise mode a 4-bit field
// allows, degenerate images and odd module-wide state. Runs under ASan/UBSan.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/worker_pool.h"
#include "pipeline_scene.h"

namespace lumivex {
namespace {

using testing_scene::Look;
using testing_scene::patternImage;
using testing_scene::patternMask;
using testing_scene::Scene;

Look maximalLook(int32_t noiseMode) {
  Look v{};
  v[0] = 3;
  v[6] = v[7] = 3;
  v[8] = v[9] = 127;
  v[10] = v[11] = 0x3FFFF;
  v[12] = v[13] = v[14] = v[15] = 127;
  v[16] = v[17] = 0x3FFFF;
  v[18] = v[19] = v[20] = v[21] = v[22] = 127;
  v[23] = noiseMode;
  v[24] = 127;
  return v;
}

void expectAlphaKept(const Scene& scene) {
  const Image& in = scene.image;
  if (in.planes < 4) return;
  const size_t step = in.sixteenBit ? 8 : 4;
  for (size_t i = in.sixteenBit ? 6 : 3; i < scene.output.size(); i += step) {
    if (in.sixteenBit) {
      ASSERT_EQ(scene.output[i] | scene.output[i + 1] << 8, std::min(in.data[i] | in.data[i + 1] << 8, 32767));
    } else {
      ASSERT_EQ(scene.output[i], in.data[i]);
    }
  }
}

TEST(BadInputPipeline, FieldsAtTheirBitWidthMaximumRenderEveryNoiseMode) {
  struct Size {
    int32_t width, height;
  } sizes[] = {{1, 1}, {1, 6}, {6, 1}, {9, 7}};
  for (int32_t mode = 0; mode <= 15; ++mode) {
    for (const Size& size : sizes) {
      const bool sixteen = (mode + size.width) % 2 == 0;
      const int32_t planes = mode % 3 == 0 ? 4 : 3;
      Scene scene(patternImage(size.width, size.height, planes, sixteen, mode),
                  mode % 2 ? patternMask(size.width, size.height) : std::vector<uint8_t>{});
      scene.setLook(maximalLook(mode));
      const std::vector<uint8_t> fast = scene.render(enginePipeline());
      const std::string what =
          "noise mode " + std::to_string(mode) + ", " + std::to_string(size.width) + "x" + std::to_string(size.height);
      expectAlphaKept(scene);
      EXPECT_EQ(scene.render(referencePipeline()), fast) << what;
    }
  }
}

TEST(BadInputPipeline, LargeFitFactorAndZeroSettings) {
  for (double fit : {1.0, 40.0}) {
    for (bool maximal : {false, true}) {
      Scene scene(patternImage(7, 5, 4, true), patternMask(7, 5));
      scene.fitFactor = fit;
      scene.setLook(maximal ? maximalLook(7) : Look{});
      const std::vector<uint8_t> fast = scene.render(enginePipeline(), 2);
      expectAlphaKept(scene);
      EXPECT_EQ(scene.render(referencePipeline()), fast) << "fit " << fit << (maximal ? " maximal" : " zeros");
    }
  }
}

TEST(BadInputPipeline, MoreThreadsThanRows) {
  for (int32_t height : {1, 2, 3}) {
    Scene scene(patternImage(4100, height, 3, false));
    scene.setLook(testing_scene::LookFields{}.look());
    setWorkerCount(8);
    const std::vector<uint8_t> threaded = scene.render(enginePipeline());
    setWorkerCount(1);
    EXPECT_EQ(scene.render(enginePipeline()), threaded) << height << " rows";
  }
  setWorkerCount(0);
}

TEST(BadInputPipeline, OddPreviewScales) {
  for (int32_t scale : {0, -50, 7, 400}) {
    testing_scene::PreviewScene scene(patternImage(30, 20, 3, true), 600, scale, true);
    scene.job->parameters[0] = 2;
    scene.job->parameters[20] = 100;
    const std::vector<uint8_t> fast = scene.render(enginePipeline(), 8);
    EXPECT_LE(scene.job->width, 600) << scale;
    EXPECT_EQ(scene.render(referencePipeline(), 600), fast) << scale;
  }
}

}  // namespace
}  // namespace lumivex

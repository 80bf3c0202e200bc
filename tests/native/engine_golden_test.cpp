// Exact outputs of the engine, checked in: small rendered pictures and digests
// of renders of sample crops. The same files are checked by the native, x64
// and x86 builds, so every architecture must give these bytes.
//
// To regenerate after an intended change of the effect (natively, from the
// per-pixel reference): LUMIVEX_UPDATE_GOLDEN=1 native_tests --gtest_filter='EngineGolden*'
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imageio/pam.h"
#include "pipeline_scene.h"

namespace lumivex {
namespace {

using testing_scene::fnv1a;
using testing_scene::knobs;
using testing_scene::LookFields;
using testing_scene::patternImage;
using testing_scene::patternMask;
using testing_scene::Scene;

// The slash at the end is needed here and in kCropDir, because file names are appended directly.
// The root comes from a build-time macro, so the tests do not depend on the directory they are
// started from.
const std::string kGoldenDir = std::string(LUMIVEX_SOURCE_DIR) + "/tests/fixtures/golden/";
const std::string kCropDir = std::string(LUMIVEX_SOURCE_DIR) + "/tests/fixtures/crops/";

// Looks at the first character only: "1" and "10" both switch to regenerating, while an unset or
// empty variable or "0" leaves the tests comparing.
bool updating() {
  const char* v = std::getenv("LUMIVEX_UPDATE_GOLDEN");
  return v && *v == '1';
}

// What is checked in comes from the plain per-pixel pipeline.
PassPipeline& pipelineForCheck() { return updating() ? referencePipeline() : enginePipeline(); }

// Copies the input picture for its size, plane count and depth, then swaps in the rendered
// samples. Call it after scene.render, which is what fills scene.output.
Image outputOf(const Scene& scene) {
  Image out = scene.image;
  out.data = scene.output;
  return out;
}

struct GoldenCase {
  const char* file;
  int32_t planes;
  bool sixteen, masked;
  LookFields look;
  double fitFactor;
};

std::vector<GoldenCase> goldenCases() {
  // Left at the LookFields defaults, so changing a default there can change the first picture as
  // well.
  LookFields base;
  LookFields white;
  white.linesL = 0, white.linesR = 2, white.noise = 70, white.noiseMode = 2;
  LookFields black;
  black.linesL = 2, black.linesR = 1, black.noise = 50, black.noiseMode = 6, black.colorize = 80;
  return {
      {"pattern-rgb8.pam", 3, false, false, base, 1.0},
      {"pattern-rgba8-mask.pam", 4, false, true, white, 1.0},
      {"pattern-rgb16-fit1.5.pam", 3, true, false, black, 1.5},
  };
}

TEST(EngineGolden, PatternRendersMatchCheckedInPictures) {
  for (const GoldenCase& c : goldenCases()) {
    Scene scene(patternImage(32, 24, c.planes, c.sixteen), c.masked ? patternMask(32, 24) : std::vector<uint8_t>{});
    scene.fitFactor = c.fitFactor;
    scene.setLook(c.look.look());
    scene.render(pipelineForCheck());
    const std::string path = kGoldenDir + c.file;
    std::string error;
    // When regenerating, the reference render is written and the case ends here, so nothing is
    // compared in such a run.
    if (updating()) {
      ASSERT_TRUE(writePam(path, outputOf(scene), error)) << error;
      continue;
    }
    Image golden;
    ASSERT_TRUE(readPam(path, golden, error)) << path << ": " << error;
    EXPECT_EQ(golden.width, 32);
    EXPECT_EQ(golden.planes, c.planes);
    EXPECT_EQ(golden.sixteenBit, c.sixteen);
    // Compared inside EXPECT_TRUE so that a mismatch prints the file name instead of two whole
    // sample vectors.
    EXPECT_TRUE(golden.data == scene.output) << c.file;
  }
}

struct Crop {
  const char* file;
  Image image;
};

// Reads each crop once per process. The returned reference stays valid while later crops are
// added, since std::map does not move its elements. A failed read is cached too, so its failure is
// reported once and the caller has to check for empty data.
const Image& crop(const char* file) {
  static std::map<std::string, Image> crops;
  auto it = crops.find(file);
  if (it == crops.end()) {
    Image image;
    std::string error;
    if (!readPam(kCropDir + file, image, error)) ADD_FAILURE() << file << ": " << error;
    it = crops.emplace(file, image).first;
  }
  return it->second;
}

struct ConsistencyCase {
  // Key of the case in consistency.txt. It must be unique and free of spaces, because readDigests
  // splits on whitespace and a repeated name overwrites the earlier digest.
  std::string name;
  const char* crop;
  bool masked;
  LookFields look;
  double fitFactor;
};

std::vector<ConsistencyCase> consistencyCases() {
  std::vector<ConsistencyCase> cases;
  // Every noise mode (and one beyond), the three line modes in both cycles.
  for (int32_t mode = 0; mode <= 8; ++mode) {
    LookFields look;
    look.noise = 60;
    look.noiseMode = mode;
    // The two sides get different line modes in each case: noise mode 0 gives 0 and 2, mode 1
    // gives 1 and 0, mode 2 gives 2 and 1, then the cycle repeats.
    look.linesL = mode % 3;
    look.linesR = (mode + 2) % 3;
    cases.push_back({"tulips-noise-mode-" + std::to_string(mode), "tulips-48x40.pam", false, look, 1.0});
  }
  LookFields wide;
  wide.widthL = knobs(100, 35), wide.widthR = knobs(80, 60), wide.sharpL = 100, wide.radiusL = 60;
  wide.diffusionL = 100, wide.diffusionR = 0, wide.blur = 0, wide.scarifyL = 100;
  cases.push_back({"tulips-wide-fit-3", "tulips-48x40.pam", false, wide, 3.0});
  LookFields white;
  white.linesL = white.linesR = 0, white.depthL = knobs(90, 10), white.colorize = 100;
  cases.push_back({"tulips-alpha-mask-white", "tulips-alpha-48x40.pam", true, white, 1.0});
  LookFields black;
  black.linesL = black.linesR = 2, black.noise = 30, black.noiseMode = 4, black.mix = 70;
  cases.push_back({"tulips-alpha-black", "tulips-alpha-48x40.pam", false, black, 1.0});
  cases.push_back({"street16-default", "street-16bit-48x40.pam", false, LookFields{}, 1.0});
  LookFields textured;
  textured.noise = 100, textured.noiseMode = 3, textured.depthR = knobs(100, 100);
  cases.push_back({"street16-mask-texture", "street-16bit-48x40.pam", true, textured, 1.0});
  cases.push_back({"street16-wide-fit-2.5", "street-16bit-48x40.pam", false, wide, 2.5});
  return cases;
}

// A file that cannot be opened yields an empty map, which the test then reports as a missing name.
std::map<std::string, std::string> readDigests(const std::string& path) {
  std::map<std::string, std::string> digests;
  std::ifstream in(path);
  std::string name, digest;
  while (in >> name >> digest) digests[name] = digest;
  return digests;
}

std::string hex(uint64_t v) {
  // Sixteen hex digits and the terminating zero. Padding with zeros keeps digests the same length,
  // as they are compared as text.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

TEST(EngineGolden, SampleCropRendersMatchCheckedInDigests) {
  const std::string path = kGoldenDir + "consistency.txt";
  const std::map<std::string, std::string> expected = readDigests(path);
  std::ostringstream written;
  for (const ConsistencyCase& c : consistencyCases()) {
    const Image& image = crop(c.crop);
    ASSERT_FALSE(image.data.empty());
    Scene scene(image, c.masked ? patternMask(image.width, image.height) : std::vector<uint8_t>{});
    scene.fitFactor = c.fitFactor;
    scene.setLook(c.look.look());
    const std::string digest = hex(fnv1a(scene.render(pipelineForCheck())));
    written << c.name << " " << digest << "\n";
    // Skipping the lookup lets a newly added case get its first digest.
    if (updating()) continue;
    const auto it = expected.find(c.name);
    ASSERT_NE(it, expected.end()) << c.name << " missing from " << path;
    EXPECT_EQ(digest, it->second) << c.name;
  }
  // Written after the loop, so a crop that fails to load ends the test before the old digest file
  // is truncated.
  if (updating()) {
    std::ofstream out(path);
    out << written.str();
  }
}

}  // namespace
}  // namespace lumivex

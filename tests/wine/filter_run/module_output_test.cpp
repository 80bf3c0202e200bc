// The module's pixels are the engine's: a run through the host gives the same
// bytes as the engine's final render of the same image and record. The
// engine's own outputs are pinned for every architecture, so this ties both
// modules to them.
#include "cli/render_image.h"
#include "filter_run_support.h"

namespace lumivex {
namespace test {
namespace {

std::vector<uint8_t> engineOutput(const Image& image, const GrayImage* mask, const uint8_t* record) {
  std::vector<uint8_t> out = image.data;  // as the host hands it over: the source
  EXPECT_EQ(renderImage(image, out.data(), mask, record), noErr);
  return out;
}

struct OutputCase {
  const char* name;
  int planes;
  bool sixteenBit;
  bool masked;
  int preset;  // -1: no descriptor
};

TEST_F(FilterRunTest, ModuleGivesTheEnginesBytes) {
  const OutputCase cases[] = {
      {"8-bit RGB, default preset", 3, false, false, -1},
      {"8-bit RGBA with mask, Lines", 4, false, true, 13},
      {"16-bit RGB with mask, Sparks", 3, true, true, 26},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = testImage(24, 40, c.planes, c.sixteenBit);
    GrayImage mask = testMask(image.width, image.height);
    std::vector<uint8_t> record;
    HostRunOptions options;
    if (c.preset >= 0) {
      record = presetRecord(c.preset, true);
      options.hasDescriptor = true;
      options.descriptor = recordDescriptor(record.data(), record.size());
    }
    // A fresh module for each case, as the engine's render starts fresh.
    module.unload();
    std::string error;
    ASSERT_TRUE(module.load(LUMIVEX_MODULE_PATH, error)) << error;
    HostRunResult r = run(image, options, c.masked ? &mask : nullptr);
    ASSERT_EQ(r.result, noErr) << summaryLine(r);
    EXPECT_TRUE(r.output.data == engineOutput(image, c.masked ? &mask : nullptr, record.empty() ? nullptr : record.data()));
  }
}

// Module-wide state (kernel tables and their change detectors, the 16-bit
// flag, the preview width) carries over between runs of a loaded module; it
// must never change the pixels of a later run.
TEST_F(FilterRunTest, EarlierRunsInTheSameModuleDoNotChangeLaterPixels) {
  Image eight = testImage(24, 40, 3, false);
  Image sixteenWide = testImage(90, 12, 4, true);
  HostRunResult first = run(eight);
  ASSERT_EQ(first.result, noErr);
  std::vector<uint8_t> lines = presetRecord(13, true);
  HostRunOptions options;
  options.hasDescriptor = true;
  options.descriptor = recordDescriptor(lines.data(), lines.size());
  ASSERT_EQ(run(sixteenWide, options).result, noErr);
  HostRunResult again = run(eight);
  ASSERT_EQ(again.result, noErr);
  EXPECT_TRUE(again.output.data == first.output.data);
  EXPECT_TRUE(again.output.data == engineOutput(eight, nullptr, nullptr));
}

}  // namespace
}  // namespace test
}  // namespace lumivex

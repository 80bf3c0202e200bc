// Documents beyond 32767 pixels a side, as hosts with big-document support
// hand them over: the module addresses them through the 32-bit fields and
// gives the engine's bytes; a host without that support cannot describe
// them. A document that cannot fit the memory the host reports ends at the
// start with memFullErr and nothing written.
#include "cli/render_image.h"
#include "filter_run_support.h"
#include "imageio/pam.h"

namespace lumivex {
namespace test {
namespace {

// The photo repeated, mirrored at every other copy so no seam is sharp, to
// width x height.
Image photoStrip(const Image& photo, int width, int height) {
  Image strip;
  strip.width = width;
  strip.height = height;
  strip.planes = photo.planes;
  strip.sixteenBit = photo.sixteenBit;
  strip.data.resize(size_t(strip.rowBytes()) * size_t(height));
  const size_t pixelBytes = size_t(photo.planes) * (photo.sixteenBit ? 2 : 1);
  for (int y = 0; y < height; ++y) {
    const int sy = (y / photo.height) % 2 ? photo.height - 1 - y % photo.height : y % photo.height;
    for (int x = 0; x < width; ++x) {
      const int sx = (x / photo.width) % 2 ? photo.width - 1 - x % photo.width : x % photo.width;
      std::memcpy(&strip.data[size_t(y) * strip.rowBytes() + size_t(x) * pixelBytes],
                  &photo.data[size_t(sy) * photo.rowBytes() + size_t(sx) * pixelBytes], pixelBytes);
    }
  }
  return strip;
}

#if defined(_WIN64)
TEST_F(FilterRunTest, DocumentsBeyondSixteenBitCoordinatesGiveTheEnginesBytes) {
  struct Case {
    const char* photo;
    int width, height;
  } cases[] = {{"tulips", 40000, 600}, {"room-16bit", 32800, 400}};
  const std::vector<uint8_t> record = presetRecord(kDefaultPresetIndex, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    Image photo;
    std::string error;
    ASSERT_TRUE(readPam(std::string(LUMIVEX_BINARY_DIR) + "/fixtures/" + c.photo + ".pam", photo, error)) << error;
    const Image strip = photoStrip(photo, c.width, c.height);
    HostRunOptions options;
    options.hasDescriptor = true;
    options.descriptor = recordDescriptor(record.data(), record.size());
    options.bigDocument = true;
    const HostRunResult r = run(strip, options);
    ASSERT_EQ(r.result, noErr) << summaryLine(r);
    EXPECT_TRUE(r.usedBigCoordinates);
    EXPECT_EQ(r.continueCalls, 1);
    std::vector<uint8_t> expected = strip.data;
    ASSERT_EQ(renderImage(strip, expected.data(), nullptr, record.data()), noErr);
    EXPECT_TRUE(r.output.data == expected);

    // Without big-document support the host cannot describe the document
    // and never calls the module.
    options.bigDocument = false;
    const HostRunResult refused = run(strip, options);
    EXPECT_EQ(refused.result, paramErr);
    EXPECT_NE(refused.hostError.find("32767"), std::string::npos) << refused.hostError;
    EXPECT_TRUE(refused.calls.empty());
  }
}
#endif

TEST_F(FilterRunTest, ADocumentBeyondTheHostsSpaceEndsAtTheStartWithNothingWritten) {
  const Image image = testImage(200, 150, 3, false);
  writeLastUsed(sentinelValue());
  HostRunOptions options;
  options.bigDocument = true;
  options.maxSpace = 2 * 200 * 150 * 3 - 1;  // one byte short of the input and output buffers
  const HostRunResult r = run(image, options);
  EXPECT_EQ(r.result, memFullErr);
  EXPECT_EQ(r.continueCalls, 0);
  EXPECT_TRUE(r.moduleOutput.data == image.data);
  EXPECT_EQ(lastUsedOrEmpty(), sentinelValue());

  options.maxSpace = 2 * 200 * 150 * 3;
  EXPECT_EQ(run(image, options).result, noErr);
  deleteLastUsed();
}

}  // namespace
}  // namespace test
}  // namespace lumivex

// The module of this tree's architecture, driven through the test host as a
// photo editor drives it, gives the engine's checked-in bytes for a 1000 x 700
// photo with every texture mode: native engine, x64 and x86 module alike.
#include "filter_run_support.h"
#include "tests/native/texture_photo.h"

namespace lumivex {
namespace test {
namespace {

using namespace texture_photo;

TEST_F(FilterRunTest, TexturePhotoGivesTheEnginesBytesInEveryMode) {
  Image photo;
  std::string error;
  ASSERT_TRUE(largePhoto(photo, error)) << error;
  const std::map<std::string, uint64_t> expected = readDigests();
  for (int mode = 0; mode < kTextureModes; ++mode) {
    SCOPED_TRACE(caseName(mode));
    const std::vector<uint8_t> record = textureRecord(mode, true);
    HostRunOptions options;
    options.hasDescriptor = true;
    options.descriptor = recordDescriptor(record.data(), record.size());
    module.unload();
    ASSERT_TRUE(module.load(LUMIVEX_MODULE_PATH, error)) << error;
    const HostRunResult r = run(photo, options);
    ASSERT_EQ(r.result, noErr) << summaryLine(r);
    const auto it = expected.find(caseName(mode));
    ASSERT_NE(it, expected.end()) << digestPath();
    EXPECT_EQ(hexDigest(fnv1a(r.output.data)), hexDigest(it->second));
  }
}

}  // namespace
}  // namespace test
}  // namespace lumivex

// The module of this tree's architecture, driven through the test host as a
// photo editor drives it, gives the engine's checked-in bytes for a 1000 x 700
// photo with every texture mode: native engine, x64 and x86 module alike.
// The emulated 32-bit tree takes about a minute per render, so there it
// renders the two modes whose textures are cosines (the line blend's powers,
// the rays' sines and cosines and the tone curves run in every render); all
// eight modes pass there too when run by hand (LUMIVEX_ALL_TEXTURE_MODES=1).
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
  const bool emulated = sizeof(void*) == 4 && !std::getenv("LUMIVEX_ALL_TEXTURE_MODES");
  for (int mode = 0; mode < kTextureModes; ++mode) {
    if (emulated && mode != 3 && mode != 4) continue;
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

// The native lumivex program's bytes for a 1000 x 700 photo with every
// texture mode, against the checked-in digests that the x64 and x86 modules
// are held to as well.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "imageio/file_bytes.h"
#include "tests/native/texture_photo.h"

namespace lumivex {
namespace {

using namespace texture_photo;

TEST(TexturePhoto, LumivexGivesTheCheckedInBytesInEveryMode) {
  Image photo;
  std::string error;
  ASSERT_TRUE(largePhoto(photo, error)) << error;
  const std::string dir = std::string(LUMIVEX_BINARY_DIR) + "/cli_test_files/texture_photo";
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  const std::string in = dir + "/photo.pam", out = dir + "/out.pam", record = dir + "/record.bin";
  ASSERT_TRUE(writePam(in, photo, error)) << error;

  const std::map<std::string, uint64_t> expected = readDigests();
  std::ofstream update;
  if (updating()) update.open(digestPath());
  for (int mode = 0; mode < kTextureModes; ++mode) {
    SCOPED_TRACE(caseName(mode));
    const std::vector<uint8_t> bytes = textureRecord(mode, false);
    std::ofstream(record, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string command = std::string("'") + LUMIVEX_CLI + "' apply '" + in + "' '" + out + "' --record '" + record +
                                "' --quiet";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    Image result;
    ASSERT_TRUE(readPam(out, result, error)) << error;
    const uint64_t digest = fnv1a(result.data);
    if (updating()) {
      update << caseName(mode) << ' ' << hexDigest(digest) << '\n';
      continue;
    }
    const auto it = expected.find(caseName(mode));
    ASSERT_NE(it, expected.end()) << digestPath();
    EXPECT_EQ(hexDigest(digest), hexDigest(it->second));
  }
}

}  // namespace
}  // namespace lumivex

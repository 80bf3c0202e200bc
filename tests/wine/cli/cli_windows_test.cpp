#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/render_image.h"
#include "engine/presets/factory_presets.h"
#include "engine/presets/preset_names.h"
#include "engine/settings/settings_record.h"
#include "imageio/file_bytes.h"
#include "imageio/image_file.h"
#include "imageio/sample_rows.h"
#include "imageio/pam.h"

namespace lumivex {
namespace {

// Build paths are Unix paths; Wine shows the Unix root as drive Z:.
std::string windowsPath(const std::string& unixPath) {
  std::string path = unixPath[0] == '/' ? "Z:" + unixPath : unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string testFile(const char* name) { return windowsPath(std::string(LUMIVEX_BINARY_DIR) + "/cli_windows_" + name); }

DWORD runProgram(const std::string& command);

DWORD runLumivex(const std::string& args) { return runProgram("\"" + windowsPath(LUMIVEX_CLI) + "\" " + args); }

DWORD runProgram(const std::string& command) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return DWORD(-1);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = DWORD(-1);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

Image pattern(int32_t width, int32_t height, int32_t planes, bool sixteenBit) {
  Image image;
  image.width = width;
  image.height = height;
  image.planes = planes;
  image.sixteenBit = sixteenBit;
  image.data.resize(size_t(image.rowBytes()) * size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      for (int32_t c = 0; c < planes; ++c) {
        const uint32_t v = uint32_t((x * 37 + y * 11 + c * 90) % 256);
        const size_t i = size_t(y * width + x) * size_t(planes) + size_t(c);
        if (sixteenBit) {
          const uint32_t h = v * 32768 / 255;
          image.data[2 * i] = uint8_t(h);
          image.data[2 * i + 1] = uint8_t(h >> 8);
        } else {
          image.data[i] = uint8_t(v);
        }
      }
    }
  }
  return image;
}

TEST(CliWindows, ApplyGivesTheFinalRenderOfTheSamePam) {
  for (bool sixteenBit : {false, true}) {
    SCOPED_TRACE(sixteenBit ? "16-bit RGB" : "8-bit RGBA");
    const Image image = pattern(24, 20, sixteenBit ? 3 : 4, sixteenBit);
    const std::string in = testFile("in.pam"), out = testFile("out.pam");
    std::string error;
    ASSERT_TRUE(writePam(in, image, error)) << error;
    ASSERT_EQ(runLumivex("apply \"" + in + "\" \"" + out + "\" --quiet"), 0u);

    std::vector<uint8_t> expected(image.data.size());
    ASSERT_EQ(renderImage(image, expected.data(), nullptr, nullptr), noErr);
    Image written;
    ASSERT_TRUE(readPam(out, written, error)) << error;
    EXPECT_TRUE(written.data == expected);
    std::remove(out.c_str());
  }
}

// The sample photos decode as the reference decoder (tools/png_to_pam.py, whose
// PAMs the build writes) decodes them, so the Windows program's renders of
// them are the engine's renders of the same pixels; what it writes as PNG and
// TIFF, at 8 and 16 bits, reads back sample for sample.
TEST(CliWindows, PhotosReadAndWriteThroughTheSystemsCodecs) {
  const std::string samples = windowsPath(std::string(LUMIVEX_SOURCE_DIR) + "/tests/fixtures/samples/");
  const char* const photos[] = {"tulips", "tulips-alpha", "room-16bit"};
  std::vector<std::vector<uint8_t>> renders;
  for (const char* photo : photos) {
    SCOPED_TRACE(photo);
    Image decoded;
    std::string error;
    ASSERT_TRUE(readPam(windowsPath(std::string(LUMIVEX_BINARY_DIR) + "/fixtures/" + photo + ".pam"), decoded, error))
        << error;
    std::vector<uint8_t> expected = decoded.data;
    ASSERT_EQ(renderImage(decoded, expected.data(), nullptr, nullptr), noErr);
    renders.push_back(expected);

    const std::string in = samples + photo + ".png";
    for (const char* extension : {".pam", ".png", ".tif"}) {
      SCOPED_TRACE(extension);
      const std::string out = testFile((std::string("photo") + extension).c_str());
      ASSERT_EQ(runLumivex("apply \"" + in + "\" \"" + out + "\" --quiet"), 0u);
      Image written;
      ASSERT_TRUE(readImage(out, written, error)) << error;
      EXPECT_EQ(written.planes, decoded.planes);
      EXPECT_EQ(written.sixteenBit, decoded.sixteenBit);
      EXPECT_TRUE(written.data == expected);
      std::remove(out.c_str());
    }
    // JPEG: 8-bit RGB, within the rounding of a lossy file.
    const std::string jpeg = testFile("photo.jpg");
    ASSERT_EQ(runLumivex("apply \"" + in + "\" \"" + jpeg + "\" --quiet"), 0u);
    Image lossy;
    ASSERT_TRUE(readImage(jpeg, lossy, error)) << error;
    ASSERT_EQ(lossy.planes, 3);
    ASSERT_FALSE(lossy.sixteenBit);
    ASSERT_EQ(lossy.data.size(), size_t(decoded.width) * decoded.height * 3);
    double total = 0;
    for (size_t p = 0; p < size_t(decoded.width) * decoded.height; ++p) {
      for (size_t c = 0; c < 3; ++c) {
        const size_t i = p * size_t(decoded.planes) + c;
        const int original = decoded.sixteenBit ? host16To8(uint32_t(expected[2 * i]) | uint32_t(expected[2 * i + 1]) << 8)
                                                : expected[i];
        total += std::abs(int(lossy.data[p * 3 + c]) - original);
      }
    }
    EXPECT_LT(total / double(lossy.data.size()), 3.0) << "mean difference of a quality-95 JPEG";
    std::remove(jpeg.c_str());
  }

  // A batch of the photos into a folder, each under its own name.
  const std::string folder = testFile("photo_batch");
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string inputs;
  for (const char* photo : photos) inputs += " \"" + samples + photo + ".png\"";
  ASSERT_EQ(runLumivex("apply" + inputs + " --out-dir \"" + folder + "\" --quiet"), 0u);
  for (size_t i = 0; i < renders.size(); ++i) {
    Image written;
    std::string error;
    ASSERT_TRUE(readImage(folder + "\\" + photos[i] + ".png", written, error)) << error;
    EXPECT_TRUE(written.data == renders[i]) << photos[i];
  }
}

// Files a user can give the program that no codec can read as they claim:
// one line naming the file and why, exit 1, no output left behind.
TEST(BadInputCliWindows, UnreadableImagesAreRefusedWithoutOutput) {
  const std::string samples = windowsPath(std::string(LUMIVEX_SOURCE_DIR) + "/tests/fixtures/samples/");
  std::vector<uint8_t> png;
  std::string error;
  ASSERT_TRUE(readFileBytes(samples + "tulips.png", png, error)) << error;
  std::vector<uint8_t> truncated(png.begin(), png.begin() + ptrdiff_t(png.size() / 2));
  std::vector<uint8_t> huge = png;  // IHDR declaring 100000 x 100000, its CRC left as it was
  for (int at : {16, 20}) huge[size_t(at)] = 0, huge[size_t(at) + 1] = 0x01, huge[size_t(at) + 2] = 0x86,
                                  huge[size_t(at) + 3] = 0xA0;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {{"truncated.png", truncated},
               {"huge.png", huge},
               {"text.png", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}},
               {"empty.tif", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = testFile(c.name), out = testFile("refused.png");
    ASSERT_TRUE(writeFileBytes(in, c.bytes, error)) << error;
    EXPECT_EQ(runLumivex("apply \"" + in + "\" \"" + out + "\" --quiet"), 1u);
    EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES);
    std::remove(in.c_str());
  }
}

TEST(CliWindows, BatchWritesEachInputIntoTheFolderAndReportsTheCorruptOne) {
  const std::string folder = testFile("batch");
  CreateDirectoryA(folder.c_str(), nullptr);
  const Image images[] = {pattern(20, 14, 3, false), pattern(18, 22, 4, true)};
  const std::string inputs[] = {testFile("b0.pam"), testFile("b1.pam")};
  std::string error;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(writePam(inputs[i], images[i], error)) << error;
  const std::string corrupt = testFile("b2.pam");
  ASSERT_TRUE(writeFileBytes(corrupt, {'P', '7', '\n'}, error)) << error;
  EXPECT_EQ(runLumivex("apply \"" + inputs[0] + "\" \"" + corrupt + "\" \"" + inputs[1] + "\" --out-dir \"" + folder +
                       "\" --quiet"),
            1u);
  for (int i = 0; i < 2; ++i) {
    std::vector<uint8_t> expected(images[i].data.size());
    ASSERT_EQ(renderImage(images[i], expected.data(), nullptr, nullptr), noErr);
    Image written;
    ASSERT_TRUE(readPam(folder + "\\cli_windows_b" + std::to_string(i) + ".pam", written, error)) << error;
    EXPECT_TRUE(written.data == expected) << i;
  }
  EXPECT_EQ(GetFileAttributesA((folder + "\\cli_windows_b2.pam").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(runLumivex("apply \"" + inputs[0] + "\" --out-dir \"" + folder + "\\missing\" --quiet"), 0u);
}

TEST(CliWindows, AppliesAPresetFromTheRegistryEditorsOwnExport) {
  const char kKey[] = "Software\\Vanterra\\Lumivex2";
  const char kName[] = "Regedit Export";
  uint8_t record[kRecordLength];
  factoryPresetRecord(findFactoryPreset("GLOW WIRE"), record);
  sealRecord(record, false);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExA(key, kName, 0, REG_BINARY, record, kRecordLength);
  const std::string file = testFile("regedit.reg");
  const DWORD exported = runProgram("regedit.exe /E \"" + file + "\" \"HKEY_CURRENT_USER\\" + kKey + "\"");
  RegDeleteValueA(key, kName);
  RegCloseKey(key);
  ASSERT_EQ(exported, 0u);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(readFileBytes(file, bytes, error)) << error;
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xFE) << "the registry editor wrote no UTF-16";

  const Image image = pattern(30, 24, 3, false);
  const std::string in = testFile("regedit_in.pam"), out = testFile("regedit_out.pam");
  ASSERT_TRUE(writePam(in, image, error)) << error;
  ASSERT_EQ(runLumivex("apply \"" + in + "\" \"" + out + "\" --quiet --preset-file \"" + file + "\" --preset \"" +
                       kName + "\""),
            0u);
  std::vector<uint8_t> expected(image.data.size());
  ASSERT_EQ(renderImage(image, expected.data(), nullptr, record), noErr);
  Image written;
  ASSERT_TRUE(readPam(out, written, error)) << error;
  EXPECT_TRUE(written.data == expected);
}

// TIFF files the native program wrote (deflate with the horizontal
// predictor, 8 and 16 bits, with and without alpha) read to the samples the
// native program wrote them from.
TEST(CliWindows, NativeTiffsReadToTheirSamples) {
  const std::string fixtures = windowsPath(std::string(LUMIVEX_SOURCE_DIR) + "/tests/fixtures/");
  for (const char* crop : {"tulips-48x40", "street-16bit-48x40", "tulips-alpha-48x40"}) {
    SCOPED_TRACE(crop);
    Image tiff, samples;
    std::string error;
    ASSERT_TRUE(readImage(fixtures + "codecs/" + crop + "-native.tif", tiff, error)) << error;
    ASSERT_TRUE(readPam(fixtures + "crops/" + crop + ".pam", samples, error)) << error;
    EXPECT_EQ(tiff.planes, samples.planes);
    EXPECT_EQ(tiff.sixteenBit, samples.sixteenBit);
    EXPECT_TRUE(tiff.data == samples.data);
  }
}

// A palette PNG reads as the native reader expands it (its pixels, written
// by the native program, are kept beside it); a CMYK JPEG is refused, saying
// so.
TEST(BadInputCliWindows, PalettesExpandAsNativelyAndCmykIsRefused) {
  const std::string codecs = windowsPath(std::string(LUMIVEX_SOURCE_DIR) + "/tests/fixtures/codecs/");
  const std::string out = testFile("palette.pam");
  ASSERT_EQ(runLumivex("apply \"" + codecs + "palette-16-colours.png\" \"" + out + "\" --set mix=0 --quiet"), 0u);
  Image expanded, native;
  std::string error;
  ASSERT_TRUE(readPam(out, expanded, error)) << error;
  ASSERT_TRUE(readPam(codecs + "palette-16-colours.pam", native, error)) << error;
  EXPECT_EQ(expanded.planes, native.planes);
  EXPECT_TRUE(expanded.data == native.data);
  std::remove(out.c_str());

  Image cmyk;
  EXPECT_FALSE(readImage(codecs + "cmyk.jpg", cmyk, error));
  EXPECT_NE(error.find("CMYK"), std::string::npos) << error;
}

}  // namespace
}  // namespace lumivex

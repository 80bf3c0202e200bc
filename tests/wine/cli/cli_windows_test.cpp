#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/render_image.h"
#include "engine/presets/factory_presets.h"
#include "engine/presets/preset_names.h"
#include "engine/settings/settings_record.h"
#include "imageio/file_bytes.h"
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

TEST(CliWindows, PngIsRefusedWithoutWritingAFile) {
  const std::string in = testFile("in8.pam"), out = testFile("refused.png");
  std::string error;
  ASSERT_TRUE(writePam(in, pattern(8, 8, 3, false), error)) << error;
  EXPECT_NE(runLumivex("apply \"" + in + "\" \"" + out + "\""), 0u);
  EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES);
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

}  // namespace
}  // namespace lumivex

#pragma once
// Shared pieces of the filter-run tests: the built module of this tree's
// architecture, small generated images, the real registry value "Last Used"
// and settings records as descriptor integers.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/presets/factory_presets.h"
#include "engine/settings/settings_record.h"
#include "testhost/filter_host.h"

namespace lumivex {
namespace test {

constexpr const char* kFilterKey = "Software\\Vanterra\\Lumivex2";
constexpr const char* kLastUsed = "Last Used";
constexpr OSType kKeyBase = 0x6B6B3030;  // 'kk00'

// A deterministic gradient with some texture, small enough for the emulated
// 32-bit tree. 40 rows so that the final render polls abort at least once per pass.
inline Image testImage(int width = 24, int height = 40, int planes = 3, bool sixteenBit = false) {
  Image image;
  image.width = width;
  image.height = height;
  image.planes = planes;
  image.sixteenBit = sixteenBit;
  image.data.resize(size_t(image.rowBytes()) * height);
  size_t i = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int p = 0; p < planes; ++p) {
        int v8 = p == 3 ? 255 : (x * 11 + y * 7 * (p + 1) + ((x ^ y) & 5) * 20) % 256;
        if (sixteenBit) {
          uint16_t v = uint16_t(v8 * 32768 / 255);
          std::memcpy(&image.data[i], &v, 2);
          i += 2;
        } else {
          image.data[i++] = uint8_t(v8);
        }
      }
  return image;
}

inline GrayImage testMask(int width, int height) {
  GrayImage mask;
  mask.width = width;
  mask.height = height;
  mask.data.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) mask.data[size_t(y) * width + x] = x < width / 2 ? 255 : (x * 20) & 255;
  return mask;
}

// ---- the real registry ----
inline bool readLastUsed(std::vector<uint8_t>& value) {
  value.clear();
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kFilterKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool ok = RegQueryValueExA(key, kLastUsed, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY;
  if (ok) {
    value.resize(size);
    ok = RegQueryValueExA(key, kLastUsed, nullptr, &type, value.data(), &size) == ERROR_SUCCESS;
    value.resize(size);
  }
  RegCloseKey(key);
  return ok;
}

inline std::vector<uint8_t> lastUsedOrEmpty() {
  std::vector<uint8_t> value;
  readLastUsed(value);
  return value;
}

inline void writeLastUsed(const std::vector<uint8_t>& value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kFilterKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, kLastUsed, 0, REG_BINARY, value.data(), DWORD(value.size()));
  RegCloseKey(key);
}

inline void deleteLastUsed() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kFilterKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, kLastUsed);
  RegCloseKey(key);
}

// A value no run of the filter would write, to see that a run left it alone.
inline std::vector<uint8_t> sentinelValue() {
  std::vector<uint8_t> v(64);
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(0xA5 ^ i);
  return v;
}

// ---- records ----
inline std::vector<uint8_t> presetRecord(int index, bool mark) {
  std::vector<uint8_t> record(kRecordLength);
  factoryPresetRecord(index, record.data());
  sealRecord(record.data(), mark);
  return record;
}

inline std::vector<int32_t> integersOf(const std::vector<uint8_t>& record) {
  std::vector<int32_t> out;
  for (size_t i = 0; i + 4 <= record.size(); i += 4) out.push_back(int32_t(loadLe32(&record[i])));
  return out;
}

inline std::vector<int32_t> integersOf(const std::vector<DescriptorItem>& items) {
  std::vector<int32_t> out;
  for (const DescriptorItem& item : items) out.push_back(item.value);
  return out;
}

inline bool scriptTimedOut(const HostRunResult& r) {
  for (const std::string& line : r.scriptLog)
    if (line.rfind("dialog_timeout=", 0) == 0) return true;
  return false;
}

// Each test loads the module afresh, as a host that unloads between runs,
// so no module-wide state (the show-dialog flag) leaks from one test to the next.
class FilterRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(module.load(LUMIVEX_MODULE_PATH, error)) << error;
  }

  // A scripted run must end by its own steps: when the script runs out of
  // time the host cancels the dialog itself, which would pass for a working
  // Cancel or Escape.
  HostRunResult run(const Image& image, const HostRunOptions& options = {}, const GrayImage* mask = nullptr) {
    HostRunResult r = runFilter(module, &image, mask, options);
    if (!options.dialogScript.empty()) {
      EXPECT_FALSE(scriptTimedOut(r)) << "the dialog script ran out of time";
    }
    return r;
  }

  PluginModule module;
};

inline bool coversImage(const Rect16& r, const Image& image) {
  return r.top == 0 && r.left == 0 && r.bottom == image.height && r.right == image.width;
}

inline bool isZeroRect(const Rect16& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }

}  // namespace test
}  // namespace lumivex

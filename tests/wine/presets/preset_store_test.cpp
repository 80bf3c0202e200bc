// The registry side of the presets on Wine's real registry: enumeration
// that hides nothing, reads by name, deletes, the export folder, and export
// files that Wine's registry editor imports back byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dialog/preset_export.h"
#include "dialog/preset_store.h"
#include "engine/presets/factory_presets.h"
#include "engine/presets/preset_file.h"
#include "engine/settings/settings_record.h"

namespace lumivex {
namespace {

constexpr char kTestKey[] = "Software\\Vanterra\\Lumivex2 Store Test";

std::vector<uint8_t> record(int factory, bool mark) {
  std::vector<uint8_t> r(kRecordLength);
  factoryPresetRecord(factory, r.data());
  sealRecord(r.data(), mark);
  return r;
}

class PresetStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
  }
  void put(const std::string& name, DWORD type, const std::vector<uint8_t>& data) {
    ASSERT_EQ(RegSetValueExA(key_, name.c_str(), 0, type, data.data(), DWORD(data.size())), ERROR_SUCCESS) << name;
  }
  HKEY key_ = nullptr;
};

TEST_F(PresetStoreTest, EnumerationListsEveryValueAndHidesNothingAfterAnOverlongOne) {
  std::vector<uint8_t> badSum = record(3, false), tooLong = record(5, false);
  badSum[40] ^= 4;
  tooLong.push_back(0);
  const std::string longName(70, 'L');
  put("Last Used", REG_BINARY, record(7, true));
  put("Text", REG_SZ, std::vector<uint8_t>(64, 'a'));
  put("Short", REG_BINARY, std::vector<uint8_t>(10, 1));
  put("Long", REG_BINARY, tooLong);
  put(longName, REG_BINARY, record(1, false));
  put("Bad Sum", REG_BINARY, badSum);
  put("Soft", REG_BINARY, record(6, false));

  // Wine enumerates in its own order; every value is there with its mark.
  const std::vector<PresetValue> values = enumeratePresetValues(kTestKey);
  const std::vector<UserEntry> entries = userEntries(values);
  const std::map<std::string, char> expected = {
      {"Last Used", '#'}, {"Text", '?'}, {"Short", '?'}, {"Long", '?'}, {longName, '?'}, {"Bad Sum", '?'}, {"Soft", '>'}};
  std::map<std::string, char> listed;
  for (const UserEntry& e : entries) listed[e.name] = e.mark;
  EXPECT_EQ(listed, expected);
  ASSERT_EQ(entries.size(), expected.size());
  for (const PresetValue& value : values) {
    if (value.name == "Soft") {
      EXPECT_EQ(std::vector<uint8_t>(value.data, value.data + kRecordLength), record(6, false));
    }
    if (value.name == "Long") {
      EXPECT_EQ(value.dataLength, 65u);
    }
  }

  // Read by name: type and length are checked, the buffer never keeps old bytes.
  PresetValue v;
  v.name = "Soft";
  ASSERT_EQ(presetStore(kTestKey, v, kReadPreset), ERROR_SUCCESS);
  EXPECT_EQ(presetMark(v), '>');
  for (const char* name : {"Text", "Short", "Long"}) {
    v.name = name;
    ASSERT_EQ(presetStore(kTestKey, v, kReadPreset), ERROR_SUCCESS) << name;
    EXPECT_EQ(presetMark(v), '?') << name;
    EXPECT_EQ(std::vector<uint8_t>(v.data, v.data + kRecordLength), std::vector<uint8_t>(kRecordLength, 0)) << name;
  }
  v.name = "Nobody";
  EXPECT_NE(presetStore(kTestKey, v, kReadPreset), ERROR_SUCCESS);

  // By enumeration index, in the order of the enumeration.
  PresetValue at;
  ASSERT_EQ(presetStore(kTestKey, at, 5), ERROR_SUCCESS);
  EXPECT_EQ(at.name, values[4].name);
  EXPECT_EQ(presetStore(kTestKey, at, 8), ERROR_NO_MORE_ITEMS);
}

TEST_F(PresetStoreTest, DeleteRemovesOnlyTheNamedValueAndAnAbsentKeyListsNothing) {
  put("A", REG_BINARY, record(1, false));
  put("B", REG_BINARY, record(2, false));
  PresetValue v;
  v.name = "a";
  EXPECT_EQ(presetStore(kTestKey, v, kDeletePreset), ERROR_SUCCESS);
  v.name = "Nobody";
  EXPECT_NE(presetStore(kTestKey, v, kDeletePreset), ERROR_SUCCESS);
  const std::vector<PresetValue> left = enumeratePresetValues(kTestKey);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "B");

  RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
  EXPECT_TRUE(enumeratePresetValues(kTestKey).empty());
  EXPECT_NE(presetStore(kTestKey, v, 1), ERROR_SUCCESS);
  // Writing creates the key again.
  ASSERT_EQ(writePreset(kTestKey, "New", record(4, true).data()), ERROR_SUCCESS);
  v.name = "New";
  ASSERT_EQ(presetStore(kTestKey, v, kReadPreset), ERROR_SUCCESS);
  EXPECT_EQ(std::vector<uint8_t>(v.data, v.data + kRecordLength), record(4, true));
}

TEST(PresetExportFolder, StoredWithoutTerminatorAndReadAsStringOnly) {
  HKEY maker = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vanterra", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &maker,
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(writeExportFolder("C:\\Data\\"), ERROR_SUCCESS);
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExA(maker, "PresetsExportDir", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  std::string folder;
  ASSERT_TRUE(readExportFolder(folder));
  EXPECT_EQ(folder, "C:\\Data\\");

  struct Case {
    const char* what;
    DWORD type;
    std::string data;
    bool read;
    const char* folder;
  } cases[] = {
      {"no terminator, shorter than before", REG_SZ, "C:\\A\\", true, "C:\\A\\"},
      {"terminator inside", REG_SZ, std::string("C:\\B\\\0junk", 10), true, "C:\\B\\"},
      {"399 bytes", REG_SZ, std::string(399, 'x'), true, nullptr},
      {"401 bytes", REG_SZ, std::string(401, 'x'), false, ""},
      {"binary", REG_BINARY, "C:\\Data\\", false, ""},
      {"number", REG_DWORD, std::string("\1\0\0\0", 4), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(RegSetValueExA(maker, "PresetsExportDir", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                             DWORD(c.data.size())),
              ERROR_SUCCESS);
    EXPECT_EQ(readExportFolder(folder), c.read);
    EXPECT_EQ(folder, c.folder ? std::string(c.folder) : c.data);
  }
  RegDeleteValueA(maker, "PresetsExportDir");
  EXPECT_FALSE(readExportFolder(folder));
  RegCloseKey(maker);
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string tempFolder() {
  char path[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, path);
  std::string folder = std::string(path) + "lumivex presets test\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// Runs Wine's registry editor on a script, silently, and waits for it.
void importWithRegedit(const std::string& file) {
  std::string command = "regedit.exe /S \"" + file + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

TEST_F(PresetStoreTest, ExportImportsBackByteForByte) {
  std::vector<uint8_t> high(kRecordLength);
  for (int i = 0; i < kRecordLength; ++i) high[i] = uint8_t(0xC0 + i);
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> presets = {
      {"Last Used", record(9, true)},       {"quote\"d", record(2, false)}, {"back\\slash", record(3, false)},
      {"caf\xE9 \xE0 la cr\xE8me", record(4, false)}, {"high bytes", high},          {"x", record(27, true)}};
  for (const auto& p : presets) put(p.first, REG_BINARY, p.second);
  put("line\nbreak", REG_BINARY, record(5, false));  // not exported
  put("Text", REG_SZ, std::vector<uint8_t>{'a', 0});     // not exported

  const std::string file = tempFolder() + "export.reg";
  ASSERT_TRUE(writePresetExport(file, kTestKey));
  // The header, then one line per record value in enumeration order.
  std::string expected = presetFileHeader(kTestKey);
  for (const PresetValue& v : enumeratePresetValues(kTestKey))
    if (v.name != "Text" && v.name != "line\nbreak") expected += presetFileLine(v);
  EXPECT_EQ(fileText(file), expected);
  EXPECT_EQ(expected.find("ffffff"), std::string::npos);
  EXPECT_NE(expected.find("\"quote\\\"d\"=hex:"), std::string::npos);
  EXPECT_NE(expected.find("\"back\\\\slash\"=hex:"), std::string::npos);

  RegCloseKey(key_);
  key_ = nullptr;
  RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
  importWithRegedit(file);
  const std::vector<PresetValue> back = enumeratePresetValues(kTestKey);
  ASSERT_EQ(back.size(), presets.size());
  for (const auto& p : presets) {
    PresetValue v;
    v.name = p.first;
    ASSERT_EQ(presetStore(kTestKey, v, kReadPreset), ERROR_SUCCESS) << p.first;
    EXPECT_TRUE(v.binary);
    EXPECT_EQ(std::vector<uint8_t>(v.data, v.data + kRecordLength), p.second) << p.first;
  }
  DeleteFileA(file.c_str());
}

// The list stops at a thousand; the export, the only way out for the rest,
// takes every one.
TEST_F(PresetStoreTest, MoreThanAThousandValuesListTheFirstThousandAndExportAll) {
  const std::vector<uint8_t> r = record(0, false);
  for (int i = 0; i < 1005; ++i) put("P" + std::to_string(i), REG_BINARY, r);
  const std::vector<PresetValue> values = enumeratePresetValues(kTestKey);
  ASSERT_EQ(values.size(), 1000u);
  std::set<std::string> names;
  for (const PresetValue& v : values) names.insert(v.name);
  EXPECT_EQ(names.size(), 1000u);

  const std::string file = tempFolder() + "many.reg";
  ASSERT_TRUE(writePresetExport(file, kTestKey));
  const std::string text = fileText(file);
  for (int i = 0; i < 1005; ++i)
    EXPECT_NE(text.find("\r\n\"P" + std::to_string(i) + "\"=hex:"), std::string::npos) << "P" << i;
  DeleteFileA(file.c_str());
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST_F(PresetStoreTest, BadInputExportFailuresLeaveNoPartialFileAndKeepAnExistingOne) {
  put("Soft", REG_BINARY, record(6, false));
  const std::string folder = tempFolder();
  const std::string gone = folder + "no such folder\\x.reg";
  EXPECT_FALSE(writePresetExport(gone, kTestKey));
  EXPECT_FALSE(exists(gone));

  const std::string readOnly = folder + "read only.reg";
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  { std::ofstream(readOnly, std::ios::binary) << "old"; }
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(writePresetExport(readOnly, kTestKey));
  EXPECT_EQ(fileText(readOnly), "old");
  EXPECT_FALSE(exists(readOnly + ".partial"));
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(readOnly.c_str());

  // No presets at all: the header alone.
  const std::string empty = folder + "empty.reg";
  RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
  ASSERT_TRUE(writePresetExport(empty, kTestKey));
  EXPECT_EQ(fileText(empty), presetFileHeader(kTestKey));
  DeleteFileA(empty.c_str());

  EXPECT_EQ(exportFolderOf("C:\\Data\\x.reg", 8), "C:\\Data\\");
  EXPECT_EQ(defaultExportFileName(kFilterKeyPath), "Lumivex2 Presets");
  EXPECT_EQ(defaultExportFileName("\\Lumivex2"), "Presets");
  EXPECT_EQ(defaultExportFileName("Lumivex2"), "Presets");
}

}  // namespace
}  // namespace lumivex

// Reads the filter module's resources back as a host does, from the module
// of this build's architecture, and compares them with tables written out
// here independently of the generator.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/presets/factory_presets.h"
#include "engine/settings/settings_record.h"

namespace {

using Bytes = std::vector<uint8_t>;

#ifdef _WIN64
constexpr char kEntryKey[] = "8664";
constexpr char kOtherEntryKey[] = "wx86";
#else
constexpr char kEntryKey[] = "wx86";
constexpr char kOtherEntryKey[] = "8664";
#endif

std::string windowsPath(const char* path) {
  std::string out = path[0] == '/' ? std::string("Z:") + path : std::string(path);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// Four-character codes are stored as little-endian integers whose most
// significant byte is the first character.
struct Writer {
  Bytes bytes;
  void u8(uint8_t v) { bytes.push_back(v); }
  void i16(int v) { u8(uint8_t(v)); u8(uint8_t(v >> 8)); }
  void i32(uint32_t v) { i16(int(v & 0xFFFF)); i16(int(v >> 16)); }
  void code(const char* c) { i32(uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3])); }
  void pstring(const std::string& s) { u8(uint8_t(s.size())); text(s); }
  void text(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
  void cstring(const std::string& s) { text(s); u8(0); }
  void append(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
};

void property(Writer& out, const char* key, const Bytes& data) {
  const size_t padded = (data.size() + 3) & ~size_t(3);
  out.code("8BIM");
  out.code(key);
  out.i32(0);
  out.i32(uint32_t(padded));
  out.append(data);
  out.bytes.resize(out.bytes.size() + padded - data.size(), 0);
}

Bytes expectedPropertyList() {
  Writer out;
  out.i16(1);
  out.i32(0);
  out.i32(10);
  auto add = [&out](const char* key, auto fill) {
    Writer data;
    fill(data);
    property(out, key, data.bytes);
  };
  add("kind", [](Writer& d) { d.code("8BFM"); });
  add("name", [](Writer& d) { d.pstring("Lumivex 2"); });
  add("catg", [](Writer& d) { d.pstring("Vanterra"); });
  add("vers", [](Writer& d) { d.i32(0x00040000); });
  add(kEntryKey, [](Writer& d) { d.cstring("ENTRYPOINT"); });
  add("mode", [](Writer& d) { d.bytes = {0x5F, 0xC0, 0x00, 0x00}; });
  add("enbl", [](Writer& d) {
    d.cstring("in (PSHOP_ImageMode, RGBMode, GrayScaleMode,CMYKMode, HSLMode, HSBMode, MultichannelMode,"
              "DuotoneMode, LabMode, RGB48Mode, Gray16Mode) ||PSHOP_ImageDepth == 16 ||PSHOP_ImageDepth == 32");
  });
  add("hstm", [](Writer& d) {
    d.i32(0);
    d.code("kwtx");
    d.code("kwtx");
    d.i16(16000);
    d.cstring("vanterra.com/Lumivex2v25");
  });
  add("fici", [](Writer& d) {
    for (uint8_t flags : {0x07, 0x0F, 0x0F, 0x07, 0x0F, 0x07, 0x0F}) d.bytes.insert(d.bytes.end(), {1, 1, flags, 0});
  });
  add("ms32", [](Writer& d) {  // rows, columns
    d.i32(300000);
    d.i32(300000);
  });
  return out.bytes;
}

Bytes expectedTerminology() {
  Writer out;
  out.i16(1); out.u8(1); out.u8(0); out.i16(0); out.i16(0);
  out.i16(1); out.pstring("Vanterra"); out.pstring("Vanterra Plugins"); out.code("kwtx"); out.i16(1); out.i16(1);
  out.i16(1); out.pstring("Lumivex2"); out.pstring("Vanterra Plugins"); out.code("kwtx"); out.code("kwtx");
  out.code("null"); out.pstring(""); out.i16(0);
  out.code("#ImR"); out.pstring(""); out.i16(0xB000);
  out.i16(16);
  const char* keys = "0123456789:;<=>?";
  for (int i = 0; i < 16; ++i) {
    const std::string digits = (i < 10 ? "0" : "") + std::to_string(i);
    const char key[5] = {'k', 'k', '0', keys[i], 0};
    out.pstring(digits); out.code(key); out.code("long"); out.pstring(digits); out.i16(0);
  }
  out.i16(0); out.i16(0); out.i16(0);
  return out.bytes;
}

class ModuleResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = LoadLibraryExA(windowsPath(LUMIVEX_MODULE_PATH).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  static void TearDownTestSuite() {
    if (module_) FreeLibrary(module_);
  }
  void SetUp() override { ASSERT_NE(module_, nullptr) << "cannot load " << LUMIVEX_MODULE_PATH; }

  // The resource's bytes in language 1033; empty when it is missing.
  static Bytes resource(const char* type, const char* name) {
    HRSRC found = FindResourceExA(module_, type, name, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (!found) return {};
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module_, found)));
    return Bytes(data, data + SizeofResource(module_, found));
  }

  static HMODULE module_;
};
HMODULE ModuleResources::module_ = nullptr;

TEST_F(ModuleResources, PropertyListIsTheTableByteForByte) {
  EXPECT_EQ(resource("PIPL", MAKEINTRESOURCEA(16000)), expectedPropertyList());
}

// Hosts step from property to property by the stored length; walking the
// list that way must find this architecture's entry point and not the other.
TEST_F(ModuleResources, PropertyListNamesOnlyThisArchitecturesEntryPoint) {
  const Bytes list = resource("PIPL", MAKEINTRESOURCEA(16000));
  ASSERT_GE(list.size(), 10u);
  auto le32 = [&](size_t at) { return uint32_t(list[at] | list[at + 1] << 8 | list[at + 2] << 16 | uint32_t(list[at + 3]) << 24); };
  auto key = [](const char* c) { return uint32_t(uint8_t(c[0])) << 24 | uint8_t(c[1]) << 16 | uint8_t(c[2]) << 8 | uint8_t(c[3]); };
  std::string entryName;
  bool otherFound = false;
  size_t at = 10;
  for (uint32_t i = 0; i < le32(6); ++i) {
    ASSERT_LE(at + 16, list.size());
    const uint32_t length = le32(at + 12);
    ASSERT_EQ(length % 4, 0u);
    ASSERT_LE(at + 16 + length, list.size());
    if (le32(at + 4) == key(kEntryKey)) entryName = reinterpret_cast<const char*>(&list[at + 16]);
    if (le32(at + 4) == key(kOtherEntryKey)) otherFound = true;
    at += 16 + length;
  }
  EXPECT_EQ(at, list.size());
  EXPECT_EQ(entryName, "ENTRYPOINT");
  EXPECT_FALSE(otherFound);
}

TEST_F(ModuleResources, EntryPointIsExportedUndecorated) {
  HMODULE loaded = LoadLibraryA(windowsPath(LUMIVEX_MODULE_PATH).c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(GetProcAddress(loaded, "ENTRYPOINT"), nullptr);
  FreeLibrary(loaded);
}

TEST_F(ModuleResources, TerminologyDeclaresTheSixteenDescriptorIntegers) {
  EXPECT_EQ(resource("AETE", MAKEINTRESOURCEA(16000)), expectedTerminology());
}

TEST_F(ModuleResources, VersionBlockAndStrings) {
  const std::string path = windowsPath(LUMIVEX_MODULE_PATH);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020005u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020005u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileFlags, 0x28u);
  EXPECT_EQ(fixed->dwFileOS, 0x40004u);
  EXPECT_EQ(fixed->dwFileType, 2u);

  struct Translation { WORD language, codePage; }* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
  EXPECT_EQ(translation->language, 0x0409);
  EXPECT_EQ(translation->codePage, 0);

  const std::pair<const char*, const char*> strings[] = {
      {"FileDescription", "Adobe Photoshop Plug-in Filter"}, {"FileVersion", "2.51"},
      {"ProductVersion", "2.51"}, {"ProductName", "Lumivex2 filter"},
      {"OriginalFilename", "Lumivex2.8bf"}, {"CompanyName", "Vanterra Plugins"},
      {"Comments", ""}, {"SpecialBuild", ""}};
  for (const auto& [name, value] : strings) {
    char* text = nullptr;
    const std::string query = std::string("\\StringFileInfo\\04090000\\") + name;
    ASSERT_TRUE(VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length)) << name;
    EXPECT_STREQ(length ? text : "", value) << name;
  }
}

TEST_F(ModuleResources, ManifestAsksForNoElevation) {
  const Bytes manifest = resource(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(2));
  const std::string text(manifest.begin(), manifest.end());
  EXPECT_NE(text.find("level=\"asInvoker\""), std::string::npos) << text;
}

BOOL CALLBACK countName(HMODULE, LPCSTR, LPSTR, LONG_PTR counter) {
  ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

// Every factory preset is the engine's record, sealed without the mark;
// the module carries exactly the 28 of the table.
TEST_F(ModuleResources, FactoryPresetsAreTheEnginesSealedRecords) {
  for (int i = 0; i < lumivex::kFactoryPresetCount; ++i) {
    const char* name = lumivex::kFactoryPresets[i].resourceName;
    const Bytes stored = resource(MAKEINTRESOURCEA(2000), name);
    ASSERT_EQ(stored.size(), 64u) << name;
    Bytes expected(64);
    lumivex::factoryPresetRecord(i, expected.data());
    EXPECT_EQ(stored, expected) << name;
    EXPECT_TRUE(lumivex::isValidRecord(stored.data())) << name;
    EXPECT_EQ(stored[5], 0x01) << name;
    EXPECT_EQ(stored[63], 0) << name << ": mark bit set";
  }
  int count = 0;
  EnumResourceNamesA(module_, MAKEINTRESOURCEA(2000), countName, reinterpret_cast<LONG_PTR>(&count));
  EXPECT_EQ(count, lumivex::kFactoryPresetCount);
}

}  // namespace

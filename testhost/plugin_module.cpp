#include "testhost/plugin_module.h"

#include <windows.h>

#include <cstring>

namespace lumivex {
namespace {

constexpr OSType kOwnCodeProperty = sizeof(void*) == 8 ? pipelCodeWin64 : pipelCodeWin32;
constexpr OSType kOtherCodeProperty = sizeof(void*) == 8 ? pipelCodeWin32 : pipelCodeWin64;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

std::string pascalString(const uint8_t* p, size_t size) {
  if (size == 0) return {};
  size_t n = p[0] < size - 1 ? p[0] : size - 1;
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

std::string cString(const uint8_t* p, size_t size) {
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

struct FoundResource {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
};

BOOL CALLBACK firstPropertyList(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  auto* found = reinterpret_cast<FoundResource*>(param);
  HRSRC info = FindResourceA(module, name, type);
  HGLOBAL data = info ? LoadResource(module, info) : nullptr;
  if (!data) return TRUE;
  found->bytes = static_cast<const uint8_t*>(LockResource(data));
  found->size = SizeofResource(module, info);
  return FALSE;
}

}  // namespace

bool parsePropertyList(const uint8_t* bytes, size_t size, PluginProperties& properties, std::string& error) {
  properties = PluginProperties();
  if (size < 10) {
    error = "property list shorter than its header";
    return false;
  }
  uint32_t count = le32(bytes + 6);
  size_t at = 10;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < 16) {
      error = "property list truncated";
      return false;
    }
    OSType key = le32(bytes + at + 4);
    uint32_t length = le32(bytes + at + 12);
    at += 16;
    if (length > size - at) {
      error = "property data runs past the resource";
      return false;
    }
    const uint8_t* data = bytes + at;
    if (key == fourCharCode("name")) properties.name = pascalString(data, length);
    if (key == fourCharCode("catg")) properties.category = pascalString(data, length);
    if (key == fourCharCode("kind") && length >= 4) properties.kind = le32(data);
    if (key == kOwnCodeProperty) properties.entryName = cString(data, length);
    if (key == kOtherCodeProperty) properties.hasOtherArchEntry = true;
    at += length;
  }
  return true;
}

PluginModule::~PluginModule() { unload(); }

bool PluginModule::load(const std::string& path, std::string& error) {
  unload();
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) {
    error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  module_ = module;
  FoundResource found;
  EnumResourceNamesA(module, "PIPL", firstPropertyList, reinterpret_cast<LONG_PTR>(&found));
  if (!found.bytes) {
    error = "no property list in " + path;
    unload();
    return false;
  }
  if (!parsePropertyList(found.bytes, found.size, properties_, error)) {
    unload();
    return false;
  }
  if (properties_.entryName.empty()) {
    error = "the property list names no entry point for this architecture";
    unload();
    return false;
  }
  FARPROC proc = GetProcAddress(module, properties_.entryName.c_str());
  static_assert(sizeof proc == sizeof entry_, "function pointers of one size");
  std::memcpy(&entry_, &proc, sizeof entry_);
  if (!entry_) {
    error = "no export named " + properties_.entryName;
    unload();
    return false;
  }
  return true;
}

void PluginModule::unload() {
  entry_ = nullptr;
  if (module_) FreeLibrary(static_cast<HMODULE>(module_));
  module_ = nullptr;
}

}  // namespace lumivex

#pragma once
// A filter module loaded the way an image editor loads one: the property
// list names the entry point for this architecture, and only that export is
// called.
#include <string>

#include "abi/plugin_abi.h"

namespace lumivex {

struct PluginProperties {
  std::string name;        // 'name'
  std::string category;    // 'catg'
  std::string entryName;   // '8664' on x64, 'wx86' on x86
  OSType kind = 0;         // 'kind'
  bool hasOtherArchEntry = false;  // the property of the other architecture is present too
};

// Parses a property list resource; false when it is malformed or truncated.
bool parsePropertyList(const uint8_t* bytes, size_t size, PluginProperties& properties, std::string& error);

class PluginModule {
 public:
  PluginModule() = default;
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  bool load(const std::string& path, std::string& error);
  void unload();
  bool loaded() const { return entry_ != nullptr; }
  const PluginProperties& properties() const { return properties_; }

  void call(int16_t selector, void* paramBlock, intptr_t* data, int16_t* result) const {
    entry_(selector, paramBlock, data, result);
  }

 private:
  void* module_ = nullptr;  // HMODULE
  PluginEntryProc entry_ = nullptr;
  PluginProperties properties_;
};

}  // namespace lumivex

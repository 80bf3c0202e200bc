#include "setup/core/module_builds.h"

#include <cstdio>

#include "engine/presets/preset_names.h"

namespace lumivex::setup {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

constexpr SiblingPresets kSiblingPresets[] = {
    {"PresetsSketchesbin", 12, 64, "Software\\Vanterra\\Drawloom", "Portrait"},
    {"PresetsBouquetsbin", 16, 128, "Software\\Vanterra\\Tilevane", "Bouquet"},
    {"PresetsPatternsbin", 12, 128, "Software\\Vanterra\\Tilevane", "Patterns"},
};

}  // namespace

std::vector<ModuleBuild> ChooseModuleBuilds(std::string_view folder, bool windows64) {
  if (!windows64) return {ModuleBuild::X32};
  if (contains(folder, "(64")) return {ModuleBuild::X64};
  if (contains(folder, "86)")) return {ModuleBuild::X32};
  if (contains(folder, "201")) return {ModuleBuild::X64};
  return {ModuleBuild::X64, ModuleBuild::X32};
}

std::string buildsText(const std::vector<ModuleBuild>& builds) {
  std::string text;
  for (ModuleBuild build : builds) {
    if (!text.empty()) text += ' ';
    text += build == ModuleBuild::X64 ? "x64" : "x32";
  }
  return text;
}

std::string ConvertResourceName(std::string_view resourceName) {
  return presetDisplayName(resourceName.substr(0, kResourceNameChars));
}

bool isAbsoluteFolderPath(std::string_view folder) {
  if (folder.size() >= 3 && ((folder[0] | 0x20) >= 'a' && (folder[0] | 0x20) <= 'z') && folder[1] == ':' &&
      folder[2] == '\\')
    return true;
  // \\server\share with both parts present.
  if (folder.size() >= 5 && folder[0] == '\\' && folder[1] == '\\' && folder[2] != '\\') {
    const size_t share = folder.find('\\', 2);
    return share != std::string_view::npos && share + 1 < folder.size() && folder[share + 1] != '\\';
  }
  return false;
}

const SiblingPresets* siblingPresetsOf(std::string_view convertedName) {
  for (const SiblingPresets& presets : kSiblingPresets)
    if (contains(convertedName, presets.nameMark)) return &presets;
  return nullptr;
}

int wholeRecords(const SiblingPresets& presets, size_t dataSize) {
  const size_t held = dataSize / presets.recordSize;
  return held < static_cast<size_t>(presets.recordCount) ? static_cast<int>(held) : presets.recordCount;
}

std::string presetValueName(const SiblingPresets& presets, int record) {
  char number[16];
  std::snprintf(number, sizeof number, "%.2i", record + 1);
  return std::string(presets.valuePrefix) + number;
}

}  // namespace lumivex::setup

#pragma once
// Which filter module builds go into a folder, what their files are called,
// and the sibling products' preset resources that the install routine knows.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex::setup {

enum class ModuleBuild { X32, X64 };

// Resource types that carry the module files.
constexpr int kResourceTypeX32 = 3000;
constexpr int kResourceTypeX64 = 3001;
constexpr size_t kResourceNameChars = 400;

inline int resourceTypeOf(ModuleBuild build) { return build == ModuleBuild::X64 ? kResourceTypeX64 : kResourceTypeX32; }

// The builds for a folder text as the folder list shows it, in install order:
// x32 only off 64-bit Windows; otherwise "(64" gives x64, "86)" x32, and any
// other folder x64 followed by x32 unless it contains "201".
std::vector<ModuleBuild> ChooseModuleBuilds(std::string_view folder, bool windows64);

// "x64 x32" and the like, for lists and logs.
std::string buildsText(const std::vector<ModuleBuild>& builds);

// The installed file name of a resource name: "LUMIVEX2(X32).8BF" gives
// "Lumivex2(X32).8bf" (the preset list's display-name rule, 400 characters).
std::string ConvertResourceName(std::string_view resourceName);

// An absolute folder path: a drive letter, a colon and a backslash, or a
// network path "\\server\share". Nothing else is ever written to.
bool isAbsoluteFolderPath(std::string_view folder);

// Preset records of the maker's sibling products that a setup may carry among
// its module resources; stored in the registry instead of as files.
struct SiblingPresets {
  const char* nameMark;   // what the converted resource name contains
  int recordCount;
  size_t recordSize;
  const char* key;        // under HKEY_CURRENT_USER
  const char* valuePrefix;
};
const SiblingPresets* siblingPresetsOf(std::string_view convertedName);
// Whole records of a resource of dataSize bytes: a short resource stores only
// the records it holds completely, never reading past its end.
int wholeRecords(const SiblingPresets& presets, size_t dataSize);
// "Portrait01" for record 0.
std::string presetValueName(const SiblingPresets& presets, int record);

}  // namespace lumivex::setup

#include "setup/core/canonical_folder.h"

#include <vector>

namespace lumivex::setup {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDriveLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

std::vector<std::string_view> components(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !isSeparator(text[i])) continue;
    if (i > start) parts.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

CanonicalFolder refused(const char* why) { return {{}, why}; }

}  // namespace

CanonicalFolder canonicalFolder(std::string_view text) {
  std::string root;
  std::vector<std::string_view> parts;
  if (text.size() >= 3 && isDriveLetter(text[0]) && text[1] == ':' && isSeparator(text[2])) {
    root = std::string(text.substr(0, 2)) + "\\";
    parts = components(text.substr(3));
  } else if (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1])) {
    parts = components(text.substr(2));
    if (parts.size() < 2 || parts[0] == "." || parts[0] == ".." || parts[0] == "?" || parts[1] == "." ||
        parts[1] == "..")
      return refused("not a full path (\\\\server\\share\\folder)");
    root = "\\\\" + std::string(parts[0]) + "\\" + std::string(parts[1]) + "\\";
    parts.erase(parts.begin(), parts.begin() + 2);
  } else {
    return refused("not a full path (a drive letter and a backslash, or \\\\server\\share)");
  }

  std::vector<std::string_view> kept;
  for (std::string_view part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (kept.empty()) return refused("'..' leads above the root of the path");
      kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  if (kept.empty()) return refused("a drive or share root, not a folder of its own");

  CanonicalFolder result;
  result.folder = root;
  for (std::string_view part : kept) {
    result.folder += part;
    result.folder += '\\';
  }
  return result;
}

}  // namespace lumivex::setup

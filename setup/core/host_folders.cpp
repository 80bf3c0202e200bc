#include "setup/core/host_folders.h"

#include <algorithm>
#include <cstring>

#include "setup/core/canonical_folder.h"

namespace lumivex::setup {

namespace {

constexpr std::string_view kMakerFolder = "vanterra";  // the maker's name, lower case

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool isDriveLetterPath(std::string_view text) { return text.size() >= 2 && text[1] == ':'; }

}  // namespace

bool isAnsiLetter(unsigned char c) {
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  // Windows-1252 letters outside A to Z: the accented block without the
  // multiplication and division signs, and a few in 0x83..0xBA.
  if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
  static constexpr unsigned char kOthers[] = {0x83, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB5, 0xBA};
  return std::find(std::begin(kOthers), std::end(kOthers), c) != std::end(kOthers);
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string stripLeadingNonLetters(std::string_view text) {
  if (!text.empty() && isAnsiLetter(static_cast<unsigned char>(text[0]))) return std::string(text);
  text = text.substr(0, kLeadingTextCut);
  size_t first = 0;
  while (first < text.size() && !isAnsiLetter(static_cast<unsigned char>(text[first]))) ++first;
  return std::string(text.substr(first));
}

std::string registryStringText(const char* data, size_t returnedLength) {
  if (!data) return {};
  const void* nul = std::memchr(data, '\0', returnedLength);
  return std::string(data, nul ? static_cast<const char*>(nul) - data : returnedLength);
}

std::optional<std::string> acceptedHostFolder(std::string_view keyPath, std::string_view valueName, bool isString,
                                              std::string_view data, std::string_view productWord) {
  if (!isString || data.empty()) return std::nullopt;
  std::string folder = stripLeadingNonLetters(data);
  if (!isDriveLetterPath(folder)) return std::nullopt;
  const std::string key = asciiLower(keyPath);
  if (!contains(key, productWord)) return std::nullopt;
  const bool named = contains(key, "plug") || contains(asciiLower(valueName), "plug") ||
                     contains(valueName, "directory1") || contains(valueName, "directory2") ||
                     contains(valueName, "directory3");
  if (!named) return std::nullopt;
  return folder;
}

std::string originText(bool machineHive, std::string_view keyPath, std::string_view valueName) {
  std::string origin = machineHive ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER ";
  origin += "  ";
  origin += asciiLower(keyPath);
  origin += "  ";
  origin += valueName;
  origin += "  ";
  if (origin.size() > kOriginChars) origin.resize(kOriginChars);
  return origin;
}

std::optional<std::string> appFolderFromCommand(std::string_view command) {
  std::string text(command);
  // The last backslash that is neither the first nor the last character.
  if (text.size() > 2) {
    const size_t cut = text.find_last_of('\\', text.size() - 2);
    if (cut != std::string::npos && cut > 0) text.resize(cut + 1);
  }
  text = stripLeadingNonLetters(text);
  if (!isDriveLetterPath(text)) return std::nullopt;
  return text;
}

std::string joinFolder(std::string_view folder, std::string_view component) {
  std::string out(folder);
  if (out.empty() || out.back() != '\\') out += '\\';
  out += component;
  return out;
}

bool isDriveRoot(std::string_view text) {
  if (!text.empty() && text.back() == '\\') text.remove_suffix(1);
  return text.size() == 2 && text[1] == ':';
}

std::optional<std::string> existingFolderForm(std::string_view text, const FolderExists& exists) {
  std::string candidate(text);
  if (!candidate.empty() && candidate.back() == '\\') candidate.pop_back();
  if (candidate.size() <= 2 || isDriveRoot(candidate)) return std::nullopt;
  if (exists(candidate)) return candidate;

  // A quoted value keeps its closing quote after the opening one is gone.
  std::string unquoted = candidate;
  while (!unquoted.empty() && (unquoted.back() == '"' || unquoted.back() == ' ')) unquoted.pop_back();
  if (!unquoted.empty() && unquoted.back() == '\\') unquoted.pop_back();
  if (unquoted != candidate && unquoted.size() > 2 && !isDriveRoot(unquoted) && exists(unquoted)) return unquoted;

  // A missing last component falls back to the folder it would lie in.
  const size_t slash = unquoted.find_last_of('\\');
  if (slash == std::string::npos || slash < 2) return std::nullopt;
  std::string parent = unquoted.substr(0, slash + 1);
  if (isDriveRoot(parent) || !exists(parent)) return std::nullopt;
  return parent;
}

std::optional<std::string> normaliseHostFolder(std::string_view passed) {
  // One spelling per folder before anything is compared: ".." resolved.
  const CanonicalFolder canonical = canonicalFolder(passed);
  if (!canonical.ok()) return std::nullopt;
  std::string text = asciiLower(canonical.folder);
  // The maker's own subfolder and everything below it go.
  for (size_t at = text.find(kMakerFolder); at != std::string::npos; at = text.find(kMakerFolder, at + 1)) {
    if (at > 0 && text[at - 1] == '\\') {
      text.resize(at);
      break;
    }
  }
  if (text.empty() || text.back() != '\\') text += '\\';
  if (isDriveRoot(text) || text.size() > kHostFolderChars) return std::nullopt;

  if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  for (size_t i = 1; i < text.size(); ++i) {
    if (!isAnsiLetter(static_cast<unsigned char>(text[i - 1])) && text[i] >= 'a' && text[i] <= 'z')
      text[i] = static_cast<char>(text[i] - 32);
  }
  return text;
}

HostFolderList::Added HostFolderList::add(const std::string& normalised) {
  if (std::find(entries_.begin(), entries_.end(), normalised) != entries_.end()) return Added::Duplicate;
  if (entries_.size() >= kHostFolderCapacity) return Added::Full;
  entries_.push_back(normalised);
  return Added::Stored;
}

}  // namespace lumivex::setup

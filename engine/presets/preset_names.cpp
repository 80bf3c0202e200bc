#include "engine/presets/preset_names.h"

#include "engine/presets/factory_presets.h"

namespace lumivex {

namespace {

// Windows-1252 letters and their case pairs, as the system's ANSI character
// functions see them, so the rule gives the same text on every platform.
bool isAnsiLetter(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB5: case 0xBA:
      return true;
    default:
      return c >= 0xC0 && c != 0xD7 && c != 0xF7;
  }
}

unsigned char ansiUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 0x10);
  if (c == 0xFF) return 0x9F;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  return c;
}

unsigned char ansiLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 0x10);
  if (c == 0x9F) return 0xFF;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  return c;
}

void upperAt(std::string& s, size_t i) {
  if (i < s.size()) s[i] = static_cast<char>(ansiUpper(static_cast<unsigned char>(s[i])));
}

}  // namespace

std::string ansiFolded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(ansiLower(static_cast<unsigned char>(c)));
  return folded;
}

bool ansiEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ansiLower(static_cast<unsigned char>(a[i])) != ansiLower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string presetDisplayName(std::string_view name) {
  std::string s(name.substr(0, kPresetNameBuffer - 1));
  // A C buffer ends at its first zero.
  if (const size_t end = s.find('\0'); end != std::string::npos) s.resize(end);
  for (char& c : s) c = static_cast<char>(ansiLower(static_cast<unsigned char>(c)));
  upperAt(s, 0);

  // The length changes as characters are deleted, so it is taken anew each step.
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == '_') {
      if (s[i + 1] == '_') {
        s.erase(i, 2);
        upperAt(s, i);
      }
      if (i < s.size() && s[i] == '_') s[i] = ' ';
    }
    if (i >= s.size()) break;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ':') {
      s.erase(i, 1);
    } else if (!isAnsiLetter(c) && c != '\'' && c != '.' && c != '8') {
      upperAt(s, i + 1);
    }
  }
  return s;
}

int findFactoryPreset(std::string_view text) {
  for (int i = 0; i < kFactoryPresetCount; ++i) {
    const std::string_view resource = kFactoryPresets[i].resourceName;
    if (ansiEqualIgnoringCase(text, resource) || ansiEqualIgnoringCase(text, presetDisplayName(resource))) return i;
  }
  return -1;
}

}  // namespace lumivex

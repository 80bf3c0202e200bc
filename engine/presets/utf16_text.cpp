#include "engine/presets/utf16_text.h"

#include <cstdint>

namespace lumivex {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned bytes, which
// the system maps to the code points of the same number.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ansiOf(uint32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<char>(codePoint);
  for (int i = 0; i < 32; ++i) {
    const uint32_t mapped = kHighControls[i] ? kHighControls[i] : 0x80u + i;
    if (mapped == codePoint) return static_cast<char>(0x80 + i);
  }
  return '?';
}

bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool isUtf16LeText(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE;
}

std::string utf16LeToAnsi(std::string_view bytes) {
  if (isUtf16LeText(bytes)) bytes.remove_prefix(2);
  const size_t units = bytes.size() / 2;
  auto unitAt = [&](size_t i) {
    return uint32_t(static_cast<uint8_t>(bytes[2 * i])) | uint32_t(static_cast<uint8_t>(bytes[2 * i + 1])) << 8;
  };
  std::string text;
  text.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    const uint32_t unit = unitAt(i);
    if (isHighSurrogate(unit) && i + 1 < units && isLowSurrogate(unitAt(i + 1))) ++i;  // beyond 1252 either way
    text.push_back(isHighSurrogate(unit) || isLowSurrogate(unit) ? '?' : ansiOf(unit));
  }
  return text;
}

}  // namespace lumivex

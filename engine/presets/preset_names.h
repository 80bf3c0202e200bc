#pragma once
// The list text of a preset name, and finding a factory preset by either.
#include <string>
#include <string_view>

namespace lumivex {

// Longest name the rule looks at: the list's 400-character buffer with its terminator.
constexpr size_t kPresetNameBuffer = 400;

// "GLOW_WIRE" -> "Glow Wire", "MY__TONE" -> "MyTone", "A::B" -> "A:b".
// Text is 8-bit ANSI (Windows-1252): its accented letters count as letters.
std::string presetDisplayName(std::string_view name);

// Equality of 8-bit ANSI (Windows-1252) texts ignoring case, as registry
// value names compare.
bool ansiEqualIgnoringCase(std::string_view a, std::string_view b);
// The name with every letter in lower case: two names are equal ignoring
// case exactly when their folded forms are equal.
std::string ansiFolded(std::string_view name);

// Index of the factory preset whose resource name or list text equals text,
// ignoring case; -1 when there is none.
int findFactoryPreset(std::string_view text);

}  // namespace lumivex

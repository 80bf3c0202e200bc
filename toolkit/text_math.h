#pragma once
// Text rules of the toolkit (hint parts, bounded copies, the module folder),
// free of Win32 so they can be checked natively.
#include <cstddef>
#include <cstdint>

namespace lumivex {

// Copies at most size - 1 characters of source (null reads as empty) and
// terminates; overlong text is cut.
void copyBounded(char* destination, size_t size, const char* source);

// The hint text of a caption for hint state 1 (up to the first '@') or 2
// (after it; empty without an '@' among the first maxChars characters), at
// most maxChars characters, into out (size > maxChars). State 0: empty.
void hintText(const char* caption, uint32_t state, char* out, size_t maxChars);

// Cuts a module path after its last backslash, searching back from the last
// character to the second; a path without one stays whole. In place.
void cutToFolder(char* path);

// Mouse messages run from WM_MOUSEFIRST to WM_MOUSEHWHEEL (low 16 bits),
// named here without <windows.h> so the rule is tested natively.
constexpr unsigned kMouseFirstMessage = 0x200;   // WM_MOUSEFIRST
constexpr unsigned kMouseHWheelMessage = 0x20E;  // WM_MOUSEHWHEEL
inline bool isMouseMessage(unsigned message) {
  const unsigned low = message & 0xFFFF;
  return low >= kMouseFirstMessage && low <= kMouseHWheelMessage;
}

}  // namespace lumivex

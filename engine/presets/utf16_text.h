#pragma once
// Registry scripts written by the system's registry editor are UTF-16LE with
// a byte order mark; preset names live in 8-bit ANSI (Windows-1252), as the
// dialog reads them from the registry.
#include <string>
#include <string_view>

namespace lumivex {

// True when bytes begin with the UTF-16LE byte order mark.
bool isUtf16LeText(std::string_view bytes);

// The text of UTF-16LE bytes (byte order mark dropped) in Windows-1252. A
// character that has no exact Windows-1252 form, and any unpaired
// surrogate, becomes one '?': names are never guessed at. A final odd byte
// is dropped.
std::string utf16LeToAnsi(std::string_view bytes);

}  // namespace lumivex

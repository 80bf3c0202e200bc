/*
 * Copies and cuts C strings within fixed limits, for hint captions and module paths.
 */
#include "toolkit/text_math.h"

#include <cstring>

namespace lumivex {

void copyBounded(char* destination, size_t size, const char* source) {
  if (size == 0) return;
  size_t n = 0;
  if (source) {
    while (n + 1 < size && source[n] != '\0') {
      destination[n] = source[n];
      ++n;
    }
  }
  destination[n] = '\0';
}

void hintText(const char* caption, uint32_t state, char* out, size_t maxChars) {
  out[0] = '\0';
  if (!caption || (state != 1 && state != 2)) return;
  size_t at = 0;
  while (at < maxChars && caption[at] != '\0' && caption[at] != '@') ++at;
  const char* text = caption;
  size_t length = at;
  if (state == 2) {
    if (at >= maxChars || caption[at] != '@') return;
    text = caption + at + 1;
    length = std::strlen(text);
  }
  if (length > maxChars) length = maxChars;
  std::memcpy(out, text, length);
  out[length] = '\0';
}

void cutToFolder(char* path) {
  const size_t length = std::strlen(path);
  for (size_t i = length; i-- > 1;) {
    if (path[i] == '\\') {
      // Stays inside the string: after a trailing backslash it merely rewrites the terminator.
      path[i + 1] = '\0';
      return;
    }
  }
}

}  // namespace lumivex

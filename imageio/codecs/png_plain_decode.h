#pragma once
// The commonest PNG files decoded without libpng: RGB or RGBA at 8 or 16 bits,
// not interlaced, every chunk intact. The image data is inflated in one call
// (libdeflate, about three times zlib's speed) and the rows are unfiltered in
// place, which halves a large file's reading time.
#include <string>

#include "imageio/image.h"

namespace lumivex {

// True with `image` set (samples as stored, 16-bit ones still big-endian)
// when the file at `path` is such a file and decodes completely. False, with
// `image` untouched, for anything else: a file of another kind, a damaged or
// truncated one, one libpng might read differently. libpng then reads it and
// reports what is wrong, so every failure keeps its message.
bool decodePlainPng(const std::string& path, Image& image);

}  // namespace lumivex

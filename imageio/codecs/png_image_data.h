#pragma once
// The image data of a PNG file (the zlib stream that its IDAT chunks carry),
// made on every core: each row filtered with the filter that leaves the
// smallest sum of magnitudes, then the rows deflated in fixed segments, each
// primed with the 32 KiB before it. The segments do not depend on the number
// of threads, so neither do the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumivex {

// `rows`: height rows of rowBytes bytes in file layout; bytesPerPixel as the
// filters count it (3 or 4 for 8-bit, 6 or 8 for 16-bit). False when memory
// runs out or zlib fails.
bool pngImageData(const uint8_t* rows, size_t rowBytes, size_t height, size_t bytesPerPixel,
                  std::vector<uint8_t>& stream);

// Bytes of filtered rows per deflate segment.
constexpr size_t kPngSegmentBytes = size_t{1} << 20;

}  // namespace lumivex

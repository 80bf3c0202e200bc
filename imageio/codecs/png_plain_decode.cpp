#include "imageio/codecs/png_plain_decode.h"

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "imageio/codecs/codec_limits.h"
#include "imageio/file_bytes.h"
#include "imageio/image_limits.h"
#include "platform/huge_pages.h"

namespace lumivex {

namespace {

// Larger files are left to libpng, which streams them.
constexpr uint64_t kMaxWholeFile = uint64_t{1} << 30;
// Room after the rows for a pixel load's widest reach.
constexpr size_t kLoadSlack = 8;

uint32_t bigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct PlainLayout {
  uint32_t width = 0, height = 0;
  int planes = 0;
  bool sixteenBit = false;
  size_t bytesPerPixel = 0;  // the filters' unit: 3, 4, 6 or 8
  size_t rowBytes = 0;
  std::vector<std::pair<const uint8_t*, size_t>> idat;
  size_t idatBytes = 0;
};

// Only the layouts readPng takes as they are, within the limits libpng keeps.
bool plainHeader(const uint8_t* d, PlainLayout& layout) {
  layout.width = bigEndian32(d);
  layout.height = bigEndian32(d + 4);
  const uint8_t depth = d[8], colorType = d[9];
  if (layout.width == 0 || layout.height == 0 || layout.width > PNG_USER_WIDTH_MAX ||
      layout.height > PNG_USER_HEIGHT_MAX)
    return false;
  if ((depth != 8 && depth != 16) || (colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGB_ALPHA))
    return false;
  if (d[10] != 0 || d[11] != 0 || d[12] != 0) return false;  // deflate, adaptive filters, not interlaced
  layout.planes = colorType == PNG_COLOR_TYPE_RGB ? 3 : 4;
  layout.sixteenBit = depth == 16;
  layout.bytesPerPixel = size_t(layout.planes) * (depth / 8);
  layout.rowBytes = size_t(layout.width) * layout.bytesPerPixel;
  return true;
}

// The signature and a plain IHDR, from the first 33 bytes: other files are
// not read whole.
bool plainStart(const std::vector<uint8_t>& head, PlainLayout& layout) {
  static const uint8_t kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  return head.size() >= 33 && std::memcmp(head.data(), kStart, 16) == 0 && plainHeader(head.data() + 16, layout);
}

// Walks the chunks: IHDR first, one run of IDAT, IEND, and between them only
// ancillary chunks that change nothing readPng returns. Every CRC must match.
bool plainChunks(const std::vector<uint8_t>& file, PlainLayout& layout) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return false;
  bool header = false, idatEnded = false;
  for (size_t at = 8;;) {
    if (file.size() - at < 12) return false;
    const uint32_t length = bigEndian32(&file[at]);
    const uint8_t* type = &file[at + 4];
    if (length > PNG_UINT_31_MAX || file.size() - at - 12 < length) return false;
    if (!std::all_of(type, type + 4, isLetter)) return false;
    if (libdeflate_crc32(0, type, size_t{length} + 4) != bigEndian32(type + 4 + length)) return false;
    const uint8_t* data = type + 4;
    at += size_t{length} + 12;
    const bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
    if (!header) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13 || !plainHeader(data, layout)) return false;
      header = true;
      continue;
    }
    if (isIdat) {
      if (idatEnded) return false;
      layout.idat.emplace_back(data, length);
      layout.idatBytes += length;
      continue;
    }
    if (!layout.idat.empty()) idatEnded = true;
    if (std::memcmp(type, "IEND", 4) == 0) return length == 0 && !layout.idat.empty();
    // Critical chunks (PLTE, a second IHDR, unknown ones), transparency that
    // readPng turns into alpha, and chunks above libpng's size limit.
    const bool critical = type[0] < 'a';
    if (critical || std::memcmp(type, "tRNS", 4) == 0 || length > PNG_USER_CHUNK_MALLOC_MAX) return false;
  }
}

#if defined(__SSE2__) && defined(__x86_64__)

// A pixel's bytes and those after it up to 4 or 8, widened to 16 bits each:
// one plain load (the buffer has room after its last row).
template <size_t kBpp>
__m128i loadPixel(const uint8_t* p) {
  __m128i v;
  if (kBpp <= 4) {
    uint32_t bytes;
    std::memcpy(&bytes, p, 4);
    v = _mm_cvtsi32_si128(int(bytes));
  } else {
    uint64_t bytes;
    std::memcpy(&bytes, p, 8);
    v = _mm_cvtsi64_si128(int64_t(bytes));
  }
  return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

// Exactly the pixel's bytes: the ones after it may not have been read yet.
template <size_t kBpp>
void storePixel(uint8_t* p, __m128i v) {
  const uint64_t bytes = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(v, v)));
  std::memcpy(p, &bytes, kBpp);
}

__m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

__m128i select16(__m128i mask, __m128i ifSet, __m128i ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// The predictor of each byte of a pixel from its left (a), upper (b) and
// upper-left (c) neighbours, 16 bits per byte.
template <int kType>
__m128i predict(__m128i a, __m128i b, __m128i c) {
  if (kType == 1) return a;
  if (kType == 3) return _mm_srli_epi16(_mm_add_epi16(a, b), 1);
  const __m128i pa = abs16(_mm_sub_epi16(b, c));
  const __m128i pb = abs16(_mm_sub_epi16(a, c));
  const __m128i pc = abs16(_mm_add_epi16(_mm_sub_epi16(b, c), _mm_sub_epi16(a, c)));
  const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  return select16(notA, select16(_mm_cmpgt_epi16(pb, pc), c, b), a);
}

// Sub, average and Paeth: each pixel depends on the one before it.
template <int kType, size_t kBpp>
void unfilterPixels(const uint8_t* src, const uint8_t* up, uint8_t* dst, size_t n) {
  const __m128i low = _mm_set1_epi16(0xFF);
  __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
  for (size_t x = 0; x < n; x += kBpp) {
    const __m128i b = up ? loadPixel<kBpp>(up + x) : _mm_setzero_si128();
    a = _mm_and_si128(_mm_add_epi16(loadPixel<kBpp>(src + x), predict<kType>(a, b, c)), low);
    storePixel<kBpp>(dst + x, a);
    c = b;
  }
}

template <int kType>
void unfilterByPixel(const uint8_t* src, const uint8_t* up, uint8_t* dst, size_t n, size_t bpp) {
  switch (bpp) {
    case 3: return unfilterPixels<kType, 3>(src, up, dst, n);
    case 4: return unfilterPixels<kType, 4>(src, up, dst, n);
    case 6: return unfilterPixels<kType, 6>(src, up, dst, n);
    default: return unfilterPixels<kType, 8>(src, up, dst, n);
  }
}

void unfilterUp(const uint8_t* src, const uint8_t* up, uint8_t* dst, size_t n) {
  size_t x = 0;
  for (; x + 16 <= n; x += 16) {
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_add_epi8(f, b));
  }
  for (; x < n; ++x) dst[x] = uint8_t(src[x] + up[x]);
}

#else

template <int kType>
void unfilterByPixel(const uint8_t* src, const uint8_t* up, uint8_t* dst, size_t n, size_t bpp) {
  for (size_t x = 0; x < n; ++x) {
    const int a = x >= bpp ? dst[x - bpp] : 0;
    const int b = up ? up[x] : 0;
    const int c = up && x >= bpp ? up[x - bpp] : 0;
    int p = a;
    if (kType == 3) p = (a + b) / 2;
    if (kType == 4) {
      const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
      p = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
    }
    dst[x] = uint8_t(src[x] + p);
  }
}

void unfilterUp(const uint8_t* src, const uint8_t* up, uint8_t* dst, size_t n) {
  for (size_t x = 0; x < n; ++x) dst[x] = uint8_t(src[x] + up[x]);
}

#endif

// One row: its filtered bytes at src, the row above (already unfiltered) at
// up, or null for the first row. dst lies before src in the same buffer, so
// every byte is read before anything is written over it.
bool unfilterRow(uint8_t type, const uint8_t* src, const uint8_t* up, uint8_t* dst, size_t n, size_t bpp) {
  switch (type) {
    case 0: std::memmove(dst, src, n); return true;
    case 1: unfilterByPixel<1>(src, nullptr, dst, n, bpp); return true;
    case 2:
      if (up) unfilterUp(src, up, dst, n);
      else std::memmove(dst, src, n);
      return true;
    case 3: unfilterByPixel<3>(src, up, dst, n, bpp); return true;
    case 4: unfilterByPixel<4>(src, up, dst, n, bpp); return true;
    default: return false;
  }
}

// Inflates a zlib stream into exactly outSize bytes (out has one byte more),
// with zlib itself, as libpng inflates. A stream whose header declares a
// window below 32 KB is inflated at most one window per call, so every
// distance beyond that window is refused: libpng, inflating in pieces of its
// own, refuses them too (or reads them some other way), so such a file goes
// to libpng. Within its window, or with a full window, one call equals
// libpng's pieces.
bool inflateExactly(const uint8_t* stream, size_t size, uint8_t* out, size_t outSize) {
  if (size == 0 || size > std::numeric_limits<uInt>::max()) return false;
  z_stream z = {};
  // Window bits 0: the window the header declares, as libpng asks for.
  if (inflateInit2(&z, 0) != Z_OK) return false;
  const int windowBits = (stream[0] >> 4) + 8;
  const size_t step = windowBits >= 15 ? std::numeric_limits<uInt>::max() : size_t{1} << windowBits;
  z.next_in = const_cast<uint8_t*>(stream);
  z.avail_in = uInt(size);
  size_t produced = 0;
  int status = Z_OK;
  while (status == Z_OK && produced <= outSize) {
    z.next_out = out + produced;
    z.avail_out = uInt(std::min(step, outSize + 1 - produced));
    const uInt before = z.avail_out;
    status = inflate(&z, Z_NO_FLUSH);
    produced += before - z.avail_out;
  }
  inflateEnd(&z);
  return status == Z_STREAM_END && produced == outSize && z.avail_in == 0;
}

// The whole image data inflated at once, then unfiltered row by row into the
// same buffer, which ends up holding the rows without their filter bytes.
bool inflateAndUnfilter(const PlainLayout& layout, std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> joined;
  const uint8_t* stream = layout.idat[0].first;
  if (layout.idat.size() > 1) {
    joined.reserve(layout.idatBytes);
    for (const auto& [data, size] : layout.idat) joined.insert(joined.end(), data, data + size);
    stream = joined.data();
  }
  const size_t line = layout.rowBytes + 1;
  resizeHugePages(pixels, line * layout.height + kLoadSlack);
  // zlib itself, as libpng inflates: a faster inflater that is more lenient
  // with corrupt streams would accept files libpng refuses.
  if (!inflateExactly(stream, layout.idatBytes, pixels.data(), line * layout.height)) return false;
  uint8_t* out = pixels.data();
  for (size_t y = 0; y < layout.height; ++y) {
    const uint8_t* row = out + y * line;
    uint8_t* dst = out + y * layout.rowBytes;
    if (!unfilterRow(row[0], row + 1, y ? dst - layout.rowBytes : nullptr, dst, layout.rowBytes,
                     layout.bytesPerPixel))
      return false;
  }
  pixels.resize(layout.rowBytes * layout.height);
  return true;
}

}  // namespace

bool decodePlainPng(const std::string& path, Image& image) {
  const uint64_t size = fileSizeOfPath(path);
  if (size == 0 || size > kMaxWholeFile) return false;
  std::vector<uint8_t> file;
  std::string error;
  PlainLayout layout;
  if (!readFileBytes(path, file, error, atMost(32)) || !plainStart(file, layout)) return false;
  try {
    reserveHugePages(file, size + 1);  // read in place, without regrowing
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!readFileBytes(path, file, error, atMost(size)) || !plainChunks(file, layout)) return false;
  // What the file cannot hold is refused by the full reader, with its message.
  const uint64_t rows = uint64_t{layout.rowBytes + 1} * layout.height;
  if (!acceptableImageSize(layout.width, layout.height) || rows / kDeflateRatio > layout.idatBytes) return false;
  Image out;
  out.width = int32_t(layout.width);
  out.height = int32_t(layout.height);
  out.planes = layout.planes;
  out.sixteenBit = layout.sixteenBit;
  try {
    if (!inflateAndUnfilter(layout, out.data)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  image = std::move(out);
  return true;
}

}  // namespace lumivex

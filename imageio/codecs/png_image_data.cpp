#include "imageio/codecs/png_image_data.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>

#include "imageio/codecs/on_every_core.h"
#include "imageio/codecs/png_row_filter.h"
#include "platform/huge_pages.h"

namespace lumivex {

namespace {

constexpr size_t kWindow = 32768;

// A packed segment, with the length and the Adler-32 of what it packs.
struct Segment {
  std::vector<uint8_t> bytes;
  size_t length = 0;
  uLong adler = 0;
};

// Raw deflate of data[begin, end), primed with what precedes it; the last
// segment ends the stream, the others end on a byte boundary.
bool deflateSegment(const std::vector<uint8_t>& data, size_t begin, size_t end, Segment& out) {
  z_stream z{};
  // Run-length matching: on this filter's output (glowing lines over dark or
  // flat areas) it packs as small as the default level or smaller, at about
  // eight times the speed; on a plain photograph it costs about 5 %.
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return false;
  bool ok = true;
  if (begin > 0) {
    const size_t primed = std::min(begin, kWindow);
    ok = deflateSetDictionary(&z, data.data() + begin - primed, static_cast<uInt>(primed)) == Z_OK;
  }
  const bool last = end == data.size();
  // Room for the worst case, of which only what deflate writes gets touched.
  const size_t room = deflateBound(&z, static_cast<uLong>(end - begin)) + 64;
  const std::unique_ptr<uint8_t[]> packed(ok ? new (std::nothrow) uint8_t[room] : nullptr);
  ok = ok && packed;
  if (ok) {
    z.next_in = const_cast<Bytef*>(data.data() + begin);
    z.avail_in = static_cast<uInt>(end - begin);
    z.next_out = packed.get();
    z.avail_out = static_cast<uInt>(room);
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    ok = (last ? result == Z_STREAM_END : result == Z_OK) && z.avail_in == 0 && z.avail_out > 0;
  }
  deflateEnd(&z);
  if (!ok) return false;
  try {
    out.bytes.assign(packed.get(), packed.get() + (room - z.avail_out));
  } catch (const std::bad_alloc&) {
    return false;
  }
  out.length = end - begin;
  out.adler = adler32(adler32(0L, Z_NULL, 0), data.data() + begin, static_cast<uInt>(out.length));
  return true;
}

}  // namespace

bool pngImageData(const uint8_t* rows, size_t rowBytes, size_t height, size_t bytesPerPixel,
                  std::vector<uint8_t>& stream) {
  std::vector<uint8_t> filtered;
  const size_t line = rowBytes + 1;
  try {
    resizeHugePages(filtered, line * height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const size_t rowsPerBlock = std::max<size_t>(1, kPngSegmentBytes / line);
  const size_t blocks = (height + rowsPerBlock - 1) / rowsPerBlock;
  const bool filteredAll = onEveryCore(blocks, [&](size_t b) {
    std::vector<uint8_t> scratch, zeros;
    try {
      scratch.resize(filterScratchBytes(rowBytes));
      zeros.resize(rowBytes);
    } catch (const std::bad_alloc&) {
      return false;
    }
    const size_t last = std::min(height, (b + 1) * rowsPerBlock);
    for (size_t y = b * rowsPerBlock; y < last; ++y)
      filterRow(rows + y * rowBytes, y ? rows + (y - 1) * rowBytes : zeros.data(), rowBytes, bytesPerPixel,
                filtered.data() + y * line, scratch.data());
    return true;
  });
  if (!filteredAll) return false;

  const size_t segments = std::max<size_t>(1, (filtered.size() + kPngSegmentBytes - 1) / kPngSegmentBytes);
  std::vector<Segment> packed;
  try {
    packed.resize(segments);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const bool deflatedAll = onEveryCore(segments, [&](size_t s) {
    const size_t begin = s * kPngSegmentBytes;
    return deflateSegment(filtered, begin, std::min(filtered.size(), begin + kPngSegmentBytes), packed[s]);
  });
  if (!deflatedAll) return false;

  uLong adler = adler32(0L, Z_NULL, 0);
  size_t total = 6;
  for (const Segment& p : packed) {
    adler = adler32_combine(adler, p.adler, static_cast<z_off_t>(p.length));
    total += p.bytes.size();
  }
  try {
    stream.clear();
    stream.reserve(total);
    // Deflate with a 32 KiB window, fastest compression (what zlib itself
    // writes for run-length matching).
    stream.push_back(0x78);
    stream.push_back(0x01);
    for (const Segment& p : packed) stream.insert(stream.end(), p.bytes.begin(), p.bytes.end());
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<uint8_t>(adler >> shift));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace lumivex

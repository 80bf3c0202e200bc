// PNG read by our own decoder where the file is of the commonest kind (see
// png_plain_decode.h), through libpng otherwise; written by our own encoder
// (on every core, see png_image_data.h). libpng reports errors by longjmp, so
// every function that calls setjmp holds only plain C data; C++ buffers live
// in the callers.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "imageio/codecs/codecs.h"
#include "imageio/image_limits.h"
#include "imageio/codecs/codec_limits.h"
#include "imageio/codecs/png_image_data.h"
#include "imageio/codecs/png_plain_decode.h"
#include "imageio/sample_rows.h"

namespace lumivex {

namespace {

struct PngSession {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[200] = "";

  ~PngSession() {
    if (png) png_destroy_read_struct(&png, &info, nullptr);
    if (file) std::fclose(file);
  }
};

void onPngError(png_structp png, png_const_charp text) {
  auto* session = static_cast<PngSession*>(png_get_error_ptr(png));
  std::snprintf(session->message, sizeof session->message, "%s", text);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

bool openForReading(PngSession& s, const std::string& path, std::string& error) {
  s.file = std::fopen(path.c_str(), "rb");
  if (!s.file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t signature[8];
  if (std::fread(signature, 1, 8, s.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    error = path + ": not a PNG file";
    return false;
  }
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, onPngError, onPngWarning);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info) {
    error = "out of memory";
    return false;
  }
  // Chunks that change nothing the reader returns are skipped unread: libpng
  // would buffer a text chunk of whatever length it declares, 2 GB from a
  // 50-byte file.
  static const png_byte kUnused[] =
      "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
  png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, kUnused, int(sizeof kUnused / 5));
  return true;
}

struct PngLayout {
  png_uint_32 width = 0, height = 0;
  int channels = 0;
  int bitDepth = 0;
  int colorType = 0;
  int fileBits = 0;  // bits per pixel in the file
};

// Reads the header and sets transforms. wantGray: gray at 8 bits for masks;
// otherwise RGB or RGBA at 8 or 16 bits.
bool readPngHeader(PngSession& s, bool wantGray, PngLayout& layout) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_init_io(s.png, s.file);
  png_set_sig_bytes(s.png, 8);
  png_read_info(s.png, s.info);
  layout.colorType = png_get_color_type(s.png, s.info);
  const int depth = png_get_bit_depth(s.png, s.info);
  layout.fileBits = depth * png_get_channels(s.png, s.info);
  if (wantGray) {
    if (layout.colorType & PNG_COLOR_MASK_COLOR) return true;  // the caller refuses it
    if (depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    if (depth == 16) png_set_scale_16(s.png);
    png_set_strip_alpha(s.png);
  } else {
    if (layout.colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (!(layout.colorType & PNG_COLOR_MASK_COLOR) && depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    if (png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s.png);
    if (!(layout.colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(s.png);
  }
  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  layout.width = png_get_image_width(s.png, s.info);
  layout.height = png_get_image_height(s.png, s.info);
  layout.channels = png_get_channels(s.png, s.info);
  layout.bitDepth = png_get_bit_depth(s.png, s.info);
  return true;
}

bool readPngRows(PngSession& s, png_bytepp rows) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_read_image(s.png, rows);
  png_read_end(s.png, nullptr);
  return true;
}

bool readPngRow(PngSession& s, png_bytep row) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_read_row(s.png, row, nullptr);
  return true;
}

bool readPngEnd(PngSession& s) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_read_end(s.png, nullptr);
  return true;
}

bool pngFailure(const PngSession& s, const std::string& path, std::string& error) {
  error = path + ": " + (s.message[0] ? s.message : "PNG error");
  return false;
}

// Deflate cannot pack more than 1032 bytes into one, so a file of n bytes
// holds at most about 1032 n bytes of rows (each with its filter byte).
bool fileCanHoldRows(const PngSession& s, const PngLayout& layout, const std::string& path, std::string& error) {
  const uint64_t rowBytes = (uint64_t{layout.width} * uint64_t(layout.fileBits) + 7) / 8 + 1;
  return declaredDataFits(rowBytes * layout.height, fileSizeOf(s.file), kDeflateRatio, layout.width, layout.height,
                          path, error);
}

// The bytes an interlaced image's data inflates to: each of the seven passes
// is a small image of its own, each row with its filter byte.
uint64_t interlacedDataBytes(const PngLayout& layout) {
  uint64_t bytes = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const uint64_t columns = PNG_PASS_COLS(uint64_t{layout.width}, pass);
    const uint64_t rows = PNG_PASS_ROWS(uint64_t{layout.height}, pass);
    if (columns && rows) bytes += rows * ((columns * uint64_t(layout.fileBits) + 7) / 8 + 1);
  }
  return bytes;
}

uint32_t bigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Whether the file's image data inflates to at least `needed` bytes,
// counted without keeping them: an interlaced image is allocated whole
// before its rows are read, so its data is measured first.
bool imageDataHolds(const std::string& path, uint64_t needed) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  z_stream z = {};
  if (inflateInit(&z) != Z_OK) {
    std::fclose(file);
    return false;
  }
  std::vector<uint8_t> in(1 << 16), out(1 << 16);
  uint64_t produced = 0;
  int status = Z_OK;
  uint8_t head[8];
  bool readable = std::fseek(file, 8, SEEK_SET) == 0;
  while (readable && status == Z_OK && produced < needed && std::fread(head, 1, 8, file) == 8) {
    uint32_t left = bigEndian32(head);
    const bool idat = std::memcmp(head + 4, "IDAT", 4) == 0;
    if (std::memcmp(head + 4, "IEND", 4) == 0) break;
    while (left > 0 && status == Z_OK && produced < needed) {
      const size_t piece = std::min<size_t>(left, in.size());
      if (std::fread(in.data(), 1, piece, file) != piece) {
        readable = false;
        break;
      }
      left -= uint32_t(piece);
      if (!idat) continue;
      z.next_in = in.data();
      z.avail_in = uInt(piece);
      while (z.avail_in > 0 && status == Z_OK && produced < needed) {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        produced += out.size() - z.avail_out;
      }
    }
    if (readable && left == 0 && std::fseek(file, 4, SEEK_CUR) != 0) readable = false;  // the CRC
  }
  inflateEnd(&z);
  std::fclose(file);
  return produced >= needed;
}

// Rows are stored as they are decoded, so memory follows the data the file
// really holds; interlaced images need every row at once.
bool readAllRows(PngSession& s, std::vector<uint8_t>& pixels, size_t rowBytes, png_uint_32 height,
                 const std::string& path, std::string& error) {
  try {
    if (png_get_interlace_type(s.png, s.info) == PNG_INTERLACE_NONE) {
      pixels.clear();
      for (png_uint_32 y = 0; y < height; ++y)
        if (!readPngRow(s, appendRow(pixels, rowBytes))) return pngFailure(s, path, error);
      return readPngEnd(s) || pngFailure(s, path, error);
    }
    std::vector<png_bytep> rows;
    pixels.resize(rowBytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + rowBytes * y;
    return readPngRows(s, rows.data()) || pngFailure(s, path, error);
  } catch (const std::bad_alloc&) {
    error = path + ": out of memory";
    return false;
  }
}

bool interlacedDataPresent(const PngSession& s, const PngLayout& layout, const std::string& path,
                           std::string& error) {
  if (png_get_interlace_type(s.png, s.info) == PNG_INTERLACE_NONE ||
      imageDataHolds(path, interlacedDataBytes(layout)))
    return true;
  error = path + ": the image data ends before the image does (truncated or corrupt)";
  return false;
}

void putBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// One chunk: length, type, data, CRC of type and data.
bool writeChunk(FILE* file, const char type[4], const uint8_t* data, size_t size) {
  std::vector<uint8_t> head;
  putBe32(head, static_cast<uint32_t>(size));
  head.insert(head.end(), type, type + 4);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, head.data() + 4, 4);
  if (size) crc = crc32(crc, data, static_cast<uInt>(size));
  std::vector<uint8_t> tail;
  putBe32(tail, static_cast<uint32_t>(crc));
  return std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
         (size == 0 || std::fwrite(data, 1, size, file) == size) &&
         std::fwrite(tail.data(), 1, tail.size(), file) == tail.size();
}

bool writePngFile(FILE* file, const Image& image, const std::vector<uint8_t>& stream) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  putBe32(header, static_cast<uint32_t>(image.width));
  putBe32(header, static_cast<uint32_t>(image.height));
  header.push_back(image.sixteenBit ? 16 : 8);
  header.push_back(image.planes == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
  header.insert(header.end(), {0, 0, 0});  // deflate, adaptive filters, not interlaced
  if (std::fwrite(kSignature, 1, 8, file) != 8 || !writeChunk(file, "IHDR", header.data(), header.size()))
    return false;
  constexpr size_t kChunk = size_t{1} << 20;
  for (size_t at = 0; at < stream.size(); at += kChunk)
    if (!writeChunk(file, "IDAT", stream.data() + at, std::min(kChunk, stream.size() - at))) return false;
  return writeChunk(file, "IEND", nullptr, 0);
}

}  // namespace

bool readPng(const std::string& path, Image& image, std::string& error) {
  if (decodePlainPng(path, image)) {
    if (image.sixteenBit) bigEndianFileToHost16(image.data.data(), image.data.data(), image.data.size() / 2);
    return true;
  }
  PngSession s;
  if (!openForReading(s, path, error)) return false;
  PngLayout layout;
  if (!readPngHeader(s, false, layout)) return pngFailure(s, path, error);
  if (!imageSizeAllowed(layout.width, layout.height, path, error) ||
      !fileCanHoldRows(s, layout, path, error) || !interlacedDataPresent(s, layout, path, error))
    return false;
  if ((layout.channels != 3 && layout.channels != 4) || (layout.bitDepth != 8 && layout.bitDepth != 16)) {
    error = path + ": unsupported PNG layout";
    return false;
  }
  Image out;
  out.width = int32_t(layout.width);
  out.height = int32_t(layout.height);
  out.planes = layout.channels;
  out.sixteenBit = layout.bitDepth == 16;
  if (!readAllRows(s, out.data, size_t(out.rowBytes()), layout.height, path, error)) return false;
  if (out.sixteenBit) bigEndianFileToHost16(out.data.data(), out.data.data(), out.data.size() / 2);
  image = std::move(out);
  return true;
}

bool readPngGray(const std::string& path, GrayImage& mask, std::string& error) {
  PngSession s;
  if (!openForReading(s, path, error)) return false;
  PngLayout layout;
  if (!readPngHeader(s, true, layout)) return pngFailure(s, path, error);
  if (layout.colorType & PNG_COLOR_MASK_COLOR) {
    error = path + ": a mask must be a gray image";
    return false;
  }
  if (!imageSizeAllowed(layout.width, layout.height, path, error) ||
      !fileCanHoldRows(s, layout, path, error) || !interlacedDataPresent(s, layout, path, error))
    return false;
  if (layout.channels != 1 || layout.bitDepth != 8) {
    error = path + ": unsupported PNG layout";
    return false;
  }
  GrayImage out;
  out.width = int32_t(layout.width);
  out.height = int32_t(layout.height);
  if (!readAllRows(s, out.data, layout.width, layout.height, path, error)) return false;
  mask = std::move(out);
  return true;
}

bool writePng(const std::string& path, const Image& image, std::string& error) {
  const size_t rowBytes = size_t(image.rowBytes());
  const size_t height = size_t(std::max(image.height, 0));
  std::vector<uint8_t> fileRows, stream;
  const uint8_t* rows = image.data.data();
  try {
    if (image.sixteenBit) {
      // The file holds big-endian samples at its own 16-bit scale.
      resizeHugePages(fileRows, rowBytes * height);
      hostToBigEndianFile16(image.data.data(), fileRows.data(), fileRows.size() / 2);
      rows = fileRows.data();
    }
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  const size_t bytesPerPixel = size_t(image.planes) * (image.sixteenBit ? 2 : 1);
  if (!pngImageData(rows, rowBytes, height, bytesPerPixel, stream)) {
    error = "out of memory";
    return false;
  }
  fileRows = std::vector<uint8_t>();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = writePngFile(file, image, stream);
  if (std::fclose(file) != 0 || !written) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace lumivex

// TIFF through libtiff. Contiguous 8/16-bit gray or RGB, with or without
// alpha, is read sample-exact (deflate-packed RGB strips on every core); any
// other layout goes through libtiff's 8-bit RGBA reader. Strips are written
// on every core too, packed here and handed to libtiff as they are.
#include <libdeflate.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "imageio/codecs/codec_limits.h"
#include "imageio/codecs/codecs.h"
#include "imageio/codecs/on_every_core.h"
#include "imageio/image_limits.h"
#include "imageio/sample_rows.h"

namespace lumivex {

namespace {

thread_local char gTiffMessage[256];

void onTiffError(const char*, const char* format, va_list args) {
  std::vsnprintf(gTiffMessage, sizeof gTiffMessage, format, args);
}

void onTiffWarning(const char*, const char*, va_list) {}

void installTiffHandlers() {
  static bool installed = [] {
    TIFFSetErrorHandler(onTiffError);
    TIFFSetWarningHandler(onTiffWarning);
    return true;
  }();
  (void)installed;
  gTiffMessage[0] = 0;
}

struct TiffHandle {
  TIFF* tif = nullptr;
  ~TiffHandle() {
    if (tif) TIFFClose(tif);
  }
};

bool tiffFailure(const std::string& path, const char* fallback, std::string& error) {
  error = path + ": " + (gTiffMessage[0] ? gTiffMessage : fallback);
  return false;
}

// 16-bit samples as the library hands them over (this machine's byte order,
// the file's scale) to host samples, in place.
void fileToHostSamples16(uint8_t* data, size_t samples) {
  for (size_t i = 0; i < samples; ++i) {
    uint16_t v;
    std::memcpy(&v, data + 2 * i, 2);
    const uint16_t h = fileToHost16(v);
    data[2 * i] = uint8_t(h);
    data[2 * i + 1] = uint8_t(h >> 8);
  }
}

bool readContiguous(TIFF* tif, Image& out, int filePlanes, const std::string& path, std::string& error) {
  const size_t sampleBytes = out.sixteenBit ? 2 : 1;
  const tmsize_t scanline = TIFFScanlineSize(tif);
  if (scanline < tmsize_t(size_t(out.width) * size_t(filePlanes) * sampleBytes)) {
    error = path + ": unexpected TIFF row size";
    return false;
  }
  std::vector<uint8_t> row;
  try {
    row.resize(size_t(scanline));
  } catch (const std::bad_alloc&) {
    error = path + ": out of memory";
    return false;
  }
  const size_t rowBytes = size_t(out.rowBytes());
  out.data.clear();
  for (int32_t y = 0; y < out.height; ++y) {
    if (TIFFReadScanline(tif, row.data(), uint32_t(y), 0) < 0) return tiffFailure(path, "cannot read TIFF rows", error);
    uint8_t* dst;
    try {
      dst = appendRow(out.data, rowBytes);  // memory follows the rows the file holds
    } catch (const std::bad_alloc&) {
      error = path + ": out of memory";
      return false;
    }
    std::memcpy(dst, row.data(), size_t(out.width) * size_t(filePlanes) * sampleBytes);
    if (filePlanes <= 2) expandGrayRow(dst, size_t(out.width), filePlanes, sampleBytes);
    if (out.sixteenBit) fileToHostSamples16(dst, rowBytes / 2);
  }
  return true;
}

// Decoded data beyond this floor must be within this ratio of the file's
// size: a whole raster, or a whole row of tiles, is allocated before its
// data is read.
constexpr uint64_t kRgbaRasterFloor = uint64_t{256} << 20;
constexpr uint64_t kRgbaRatio = 4096;

// Tiled files of the plain layouts, a row of tiles at a time into the
// image's rows: memory follows the tile rows the file really holds.
bool readTiles(TIFF* tif, Image& out, int filePlanes, const std::string& path, std::string& error) {
  uint32_t tileWidth = 0, tileLength = 0;
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
  const size_t sampleBytes = out.sixteenBit ? 2 : 1;
  const size_t filePixel = size_t(filePlanes) * sampleBytes;
  const size_t tileRow = size_t(tileWidth) * filePixel;
  if (tileWidth == 0 || tileLength == 0 || TIFFTileSize(tif) < tmsize_t(tileRow * tileLength)) {
    error = path + ": unexpected TIFF tile size";
    return false;
  }
  const size_t rowBytes = size_t(out.rowBytes());
  const uint64_t bandBytes = uint64_t{rowBytes} * std::min(tileLength, uint32_t(out.height));
  if (bandBytes > kRgbaRasterFloor && !declaredDataFits(bandBytes, std::max<uint64_t>(fileSizeOfPath(path), 1),
                                                        kRgbaRatio, out.width, out.height, path, error))
    return false;
  std::vector<uint8_t> tile;
  out.data.clear();
  try {
    tile.resize(size_t(TIFFTileSize(tif)));
  } catch (const std::bad_alloc&) {
    error = path + ": out of memory";
    return false;
  }
  for (uint32_t top = 0; top < uint32_t(out.height); top += tileLength) {
    const uint32_t rows = std::min(tileLength, uint32_t(out.height) - top);
    try {
      resizeHugePages(out.data, out.data.size() + rowBytes * rows);
    } catch (const std::bad_alloc&) {
      error = path + ": out of memory";
      return false;
    }
    uint8_t* band = out.data.data() + out.data.size() - rowBytes * rows;
    for (uint32_t left = 0; left < uint32_t(out.width); left += tileWidth) {
      if (TIFFReadTile(tif, tile.data(), left, top, 0, 0) < 0) return tiffFailure(path, "cannot read TIFF tiles", error);
      const size_t columns = std::min(tileWidth, uint32_t(out.width) - left);
      for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(band + y * rowBytes + left * filePixel, tile.data() + y * tileRow, columns * filePixel);
    }
    for (uint32_t y = 0; y < rows; ++y) {
      uint8_t* row = band + y * rowBytes;
      if (filePlanes <= 2) expandGrayRow(row, size_t(out.width), filePlanes, sampleBytes);
      if (out.sixteenBit) fileToHostSamples16(row, rowBytes / 2);
    }
  }
  return true;
}

// Deflate-packed RGB or RGBA strips decoded on every core, each thread with
// a handle of its own, straight into the image's rows. False, with nothing
// reported, for any other layout or any failure: the row-by-row reader then
// reads the file and reports what is wrong.
bool readStripsOnEveryCore(TIFF* tif, const std::string& path, Image& out, int filePlanes) {
  uint16_t compression = COMPRESSION_NONE;
  uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  const size_t rowBytes = size_t(out.rowBytes());
  const uint32_t height = uint32_t(out.height);
  if ((compression != COMPRESSION_ADOBE_DEFLATE && compression != COMPRESSION_DEFLATE) || filePlanes != out.planes ||
      TIFFScanlineSize(tif) != tmsize_t(rowBytes) || rowsPerStrip == 0 ||
      TIFFNumberOfStrips(tif) != (uint64_t{height} + rowsPerStrip - 1) / rowsPerStrip)
    return false;
  // Memory only for rows that the file's packed bytes can hold.
  std::string unused;
  if (!declaredDataFits(uint64_t{rowBytes} * height, std::max<uint64_t>(fileSizeOfPath(path), 1), kDeflateRatio,
                        out.width, out.height, path, unused))
    return false;
  try {
    resizeHugePages(out.data, rowBytes * height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const uint32_t strips = TIFFNumberOfStrips(tif);
  const size_t groups = std::min<size_t>(static_cast<size_t>(workerCount()), strips);
  return onEveryCore(groups, [&](size_t g) {
    TiffHandle own;
    own.tif = TIFFOpen(path.c_str(), "r");
    if (!own.tif) return false;
    // zlib: the library's libdeflate path takes a stream that holds more
    // rows than its strip (or a corrupt one) as a success and leaves zeroed
    // rows; zlib inflates what the strip needs or fails.
    if (!TIFFSetField(own.tif, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB)) return false;
    const uint32_t first = uint32_t(uint64_t{strips} * g / groups), last = uint32_t(uint64_t{strips} * (g + 1) / groups);
    for (uint32_t s = first; s < last; ++s) {
      const uint32_t top = s * rowsPerStrip, rows = std::min(rowsPerStrip, height - top);
      uint8_t* dst = out.data.data() + rowBytes * top;
      if (TIFFReadEncodedStrip(own.tif, s, dst, tmsize_t(rowBytes * rows)) != tmsize_t(rowBytes * rows)) return false;
      if (out.sixteenBit) fileToHostSamples16(dst, rowBytes * rows / 2);
    }
    return true;
  });
}

// libtiff's RGBA reader needs the whole raster at once: it is refused when
// larger than its floor and than what the file's size allows.

bool readThroughRgba(TIFF* tif, Image& out, const std::string& path, std::string& error) {
  const uint64_t rasterBytes = uint64_t(out.width) * uint64_t(out.height) * 4;
  if (rasterBytes > kRgbaRasterFloor &&
      !declaredDataFits(rasterBytes, std::max<uint64_t>(fileSizeOfPath(path), 1), kRgbaRatio, out.width, out.height,
                        path, error))
    return false;
  std::vector<uint32_t> raster;
  try {
    out.data.resize(size_t(out.rowBytes()) * size_t(out.height));
    raster.resize(size_t(out.width) * size_t(out.height));
  } catch (const std::bad_alloc&) {
    error = path + ": out of memory";
    return false;
  }
  // Stopping at the first error: otherwise a truncated file reads as garbage.
  if (!TIFFReadRGBAImageOriented(tif, uint32_t(out.width), uint32_t(out.height), raster.data(), ORIENTATION_TOPLEFT, 1)) {
    return tiffFailure(path, "unsupported TIFF layout", error);
  }
  for (size_t i = 0; i < raster.size(); ++i) {
    uint8_t* o = out.data.data() + i * size_t(out.planes);
    o[0] = uint8_t(TIFFGetR(raster[i]));
    o[1] = uint8_t(TIFFGetG(raster[i]));
    o[2] = uint8_t(TIFFGetB(raster[i]));
    if (out.planes == 4) o[3] = uint8_t(TIFFGetA(raster[i]));
  }
  return true;
}

}  // namespace

bool readTiff(const std::string& path, Image& image, std::string& error) {
  installTiffHandlers();
  TiffHandle h;
  h.tif = TIFFOpen(path.c_str(), "r");
  if (!h.tif) return tiffFailure(path, "cannot open TIFF file", error);
  TIFFSetField(h.tif, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB);  // see readStripsOnEveryCore
  uint32_t width = 0, height = 0;
  uint16_t bits = 8, samplesPerPixel = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG,
           format = SAMPLEFORMAT_UINT;
  TIFFGetField(h.tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(h.tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_SAMPLEFORMAT, &format);
  if (!TIFFGetField(h.tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISBLACK;
  if (!imageSizeAllowed(width, height, path, error)) return false;
  // Unpacked data is in the file byte for byte: a shorter file is truncated.
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_COMPRESSION, &compression);
  const uint64_t rawBytes = (uint64_t{width} * samplesPerPixel * bits + 7) / 8 * height;
  if (compression == COMPRESSION_NONE &&
      !declaredDataFits(rawBytes, std::max<uint64_t>(fileSizeOfPath(path), 1), 1, width, height, path, error))
    return false;
  const bool gray = photometric == PHOTOMETRIC_MINISBLACK && (samplesPerPixel == 1 || samplesPerPixel == 2);
  const bool rgb = photometric == PHOTOMETRIC_RGB && (samplesPerPixel == 3 || samplesPerPixel == 4);
  const bool exact =
      (gray || rgb) && (bits == 8 || bits == 16) && planar == PLANARCONFIG_CONTIG && format == SAMPLEFORMAT_UINT;
  Image out;
  out.width = int32_t(width);
  out.height = int32_t(height);
  uint16_t extraCount = 0;
  uint16_t* extraKinds = nullptr;
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
  out.planes = (exact ? (samplesPerPixel == 2 || samplesPerPixel == 4) : extraCount > 0) ? 4 : 3;
  out.sixteenBit = exact && bits == 16;
  bool ok;
  if (!exact)
    ok = readThroughRgba(h.tif, out, path, error);
  else if (TIFFIsTiled(h.tif))
    ok = readTiles(h.tif, out, samplesPerPixel, path, error);
  else
    ok = readStripsOnEveryCore(h.tif, path, out, samplesPerPixel) ||
         readContiguous(h.tif, out, samplesPerPixel, path, error);
  if (!ok) return false;
  image = std::move(out);
  return true;
}

namespace {

// Rows first..first+count-1 in file layout (16-bit samples at the file's
// scale, in this machine's byte order as the library writes them), each row
// differenced from its left neighbour sample by sample.
void predictedRows(const Image& image, uint32_t first, uint32_t count, uint8_t* out) {
  const size_t rowBytes = size_t(image.rowBytes());
  const size_t stride = size_t(image.planes);
  for (uint32_t r = 0; r < count; ++r) {
    const uint8_t* src = image.data.data() + rowBytes * (size_t(first) + r);
    uint8_t* dst = out + rowBytes * r;
    if (image.sixteenBit) {
      const size_t n = rowBytes / 2;
      for (size_t i = 0; i < n; ++i) {
        const uint16_t v = uint16_t(hostToFile16(uint32_t(src[2 * i]) | uint32_t(src[2 * i + 1]) << 8));
        std::memcpy(dst + 2 * i, &v, 2);
      }
      for (size_t i = n; i-- > stride;) {
        uint16_t v, left;
        std::memcpy(&v, dst + 2 * i, 2);
        std::memcpy(&left, dst + 2 * (i - stride), 2);
        v = uint16_t(v - left);
        std::memcpy(dst + 2 * i, &v, 2);
      }
    } else {
      std::memcpy(dst, src, rowBytes);
      for (size_t i = rowBytes; i-- > stride;) dst[i] = uint8_t(dst[i] - dst[i - stride]);
    }
  }
}

// Strips [first, first + count), packed with the compressor the library
// itself uses. Level 6, libdeflate's default: on this filter's output it packs
// within 1 % of the library's own level 7 in under two thirds of the time.
bool packStrips(const Image& image, uint32_t rowsPerStrip, size_t first, size_t count,
                std::vector<std::vector<uint8_t>>& packed) {
  struct Compressor {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    ~Compressor() { libdeflate_free_compressor(c); }
  } compressor;
  if (!compressor.c) return false;
  const uint32_t height = uint32_t(image.height);
  std::vector<uint8_t> rows;
  try {
    for (size_t s = first; s < first + count; ++s) {
      const uint32_t top = uint32_t(s) * rowsPerStrip, strip = std::min(rowsPerStrip, height - top);
      rows.resize(size_t(image.rowBytes()) * strip);
      predictedRows(image, top, strip, rows.data());
      packed[s].resize(libdeflate_zlib_compress_bound(compressor.c, rows.size()));
      const size_t size =
          libdeflate_zlib_compress(compressor.c, rows.data(), rows.size(), packed[s].data(), packed[s].size());
      if (size == 0) return false;
      packed[s].resize(size);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

bool writeTiff(const std::string& path, const Image& image, std::string& error) {
  installTiffHandlers();
  TiffHandle h;
  h.tif = TIFFOpen(path.c_str(), "w");
  if (!h.tif) return tiffFailure(path, "cannot create TIFF file", error);
  TIFFSetField(h.tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
  TIFFSetField(h.tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
  TIFFSetField(h.tif, TIFFTAG_BITSPERSAMPLE, image.sixteenBit ? 16 : 8);
  TIFFSetField(h.tif, TIFFTAG_SAMPLESPERPIXEL, image.planes);
  TIFFSetField(h.tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(h.tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(h.tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(h.tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  const uint32_t rowsPerStrip = std::max<uint32_t>(1, TIFFDefaultStripSize(h.tif, 0));
  TIFFSetField(h.tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  if (image.planes == 4) {
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(h.tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  // The library packs one strip at a time; the strips are independent, so
  // they are packed on every core and handed over as they are.
  const uint32_t height = uint32_t(std::max(image.height, 0));
  const size_t strips = (size_t(height) + rowsPerStrip - 1) / rowsPerStrip;
  std::vector<std::vector<uint8_t>> packed;
  try {
    packed.resize(strips);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  // Groups of about a megabyte of rows, each with its own compressor.
  const size_t perGroup = std::max<size_t>(1, (size_t{1} << 20) / (size_t(image.rowBytes()) * rowsPerStrip + 1));
  const size_t groups = (strips + perGroup - 1) / perGroup;
  const bool packedAll = onEveryCore(groups, [&](size_t g) {
    const size_t first = g * perGroup;
    return packStrips(image, rowsPerStrip, first, std::min(perGroup, strips - first), packed);
  });
  if (!packedAll) {
    error = "out of memory";
    return false;
  }
  for (size_t s = 0; s < strips; ++s)
    if (TIFFWriteRawStrip(h.tif, uint32_t(s), packed[s].data(), tmsize_t(packed[s].size())) < 0)
      return tiffFailure(path, "cannot write TIFF rows", error);
  TIFF* tif = h.tif;
  h.tif = nullptr;
  if (!TIFFFlush(tif)) {
    TIFFClose(tif);
    return tiffFailure(path, "cannot write TIFF file", error);
  }
  TIFFClose(tif);
  return true;
}

}  // namespace lumivex

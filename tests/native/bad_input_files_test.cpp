// Files that broke the image readers (tests/fixtures/badinput): each reads
// exactly as the reference library's own reader reads it, or is refused as
// that reader refuses it. What they cost is checked by the command line's
// tests.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imageio/codecs/png_plain_decode.h"
#include "imageio/image_file.h"

namespace lumivex {
namespace {

const std::string kBadInput = std::string(LUMIVEX_SOURCE_DIR) + "/tests/fixtures/badinput/";

// 8-bit rows through libtiff's row-by-row reader, inflating with zlib; false
// when it refuses. (The library inflates a strip of one row whole, with
// libdeflate when it has it, which leaves zeroed rows after a stream that
// holds more than the strip; with zlib it reads what the strip holds.)
bool libtiffRows(const std::string& path, std::vector<uint8_t>& rows, int& planes) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB);
  uint32_t width = 0, height = 0;
  uint16_t samples = 1;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  planes = samples;
  const size_t rowBytes = size_t(width) * samples;
  rows.assign(rowBytes * height, 0);
  std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)));
  bool ok = line.size() >= rowBytes;
  for (uint32_t y = 0; y < height && ok; ++y) {
    ok = TIFFReadScanline(tif, line.data(), y, 0) >= 0;
    std::copy(line.begin(), line.begin() + ptrdiff_t(rowBytes), rows.begin() + ptrdiff_t(y * rowBytes));
  }
  TIFFClose(tif);
  return ok;
}

// 8-bit RGB rows through libpng; false when it refuses.
bool libpngRows(const std::string& path, std::vector<uint8_t>& rows) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rows.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, rows.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

TEST(BadInputFiles, TiffStripsReadAsLibtiffsRowReaderReadsThem) {
  for (const char* name : {"last-strip-holds-full-rows.tif", "last-strip-proper-contrast.tif",
                           "strip-path-accepts-row-reader-refuses.tif", "strip-path-corrupt-stream-differs.tif"}) {
    SCOPED_TRACE(name);
    const std::string path = kBadInput + "tiff/" + name;
    std::vector<uint8_t> reference;
    int planes = 0;
    const bool referenceReads = libtiffRows(path, reference, planes);
    Image image;
    std::string error;
    ASSERT_EQ(readImage(path, image, error), referenceReads) << error;
    if (!referenceReads) continue;
    ASSERT_EQ(image.planes, planes);
    ASSERT_FALSE(image.sixteenBit);
    EXPECT_TRUE(image.data == reference);
  }
}

TEST(BadInputFiles, PngDataTheFastPathCannotVouchForGoesToLibpng) {
  struct Case {
    const char* name;
    bool fastPath;
  } cases[] = {
      {"plain-accepts-cinfo0-too-far-back.png", false},
      {"plain-accepts-invalid-bitlength-repeat.png", false},
      {"plain-refuses-valid-idat-above-formula.png", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = kBadInput + "png/" + c.name;
    Image fast;
    EXPECT_EQ(decodePlainPng(path, fast), c.fastPath);
    std::vector<uint8_t> reference;
    const bool referenceReads = libpngRows(path, reference);
    Image image;
    std::string error;
    ASSERT_EQ(readImage(path, image, error), referenceReads) << error;
    if (referenceReads) {
      EXPECT_TRUE(image.data == reference);
    }
  }
}

}  // namespace
}  // namespace lumivex

// TIFF files against libtiff itself, not against our own writer: files that
// libtiff writes in the layouts other programs use read as their samples
// say, and the files we write hold the file scale other programs expect.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imageio/image_file.h"

namespace lumivex {
namespace {

std::string tempPath(const std::string& name) { return std::string(LUMIVEX_BINARY_DIR) + "/tiff_interchange_" + name; }

// Drives both sides of the read test: writeLibtiffFile builds the file from it, and the test
// derives the expected planes, depth and samples from the same fields.
struct Layout {
  const char* name;
  int samples;  // 1 gray, 2 gray + alpha, 3 RGB, 4 RGBA
  int bits;     // 8 or 16
  uint16_t compression;
  uint16_t predictor;  // 1 none, 2 horizontal differencing
  int tile;            // 0: strips of 3 rows; else square tiles of this side
};

constexpr int kWidth = 37, kHeight = 21;  // neither a multiple of the strips nor of the tiles

// File sample s of pixel (x, y): every value of the range turns up,
// the extremes included.
uint32_t fileSample(const Layout& l, int x, int y, int s) {
  const uint32_t top = l.bits == 16 ? 65535u : 255u;
  // The sum stays well within int for the sizes used here. x = 1, y = 0, s = 0 gives 7919 at 16
  // bits and 7919 % 256 = 239 at 8 bits.
  const uint32_t v = uint32_t(x * 7919 + y * 104729 + s * 15485863) % (top + 1);
  // Column 0 is fixed: sample 0 is 0 and the later samples are at the top, so a 16-bit RGB pixel
  // there is 0, 65535, 65535.
  if (x == 0) return s == 0 ? 0 : top;
  return v;
}

// Writes the fileSample values through libtiff, as tiles or as scanlines depending on the layout.
// It returns void because the ASSERT macros leave a function with a plain return.
void writeLibtiffFile(const std::string& path, const Layout& l) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  // TIFFSetField is variadic, so nothing converts an argument to the type that libtiff reads for a
  // tag; the casts have to do it.
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(l.samples));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(l.bits));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.samples <= 2 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, l.compression);
  // The predictor tag belongs to codecs such as LZW and deflate, so it can be set only after one
  // of them has been chosen as the compression.
  if (l.compression != COMPRESSION_NONE) TIFFSetField(tif, TIFFTAG_PREDICTOR, l.predictor);
  if (l.samples == 2 || l.samples == 4) {
    // Unassociated alpha means that the colours are not multiplied by it, so they are expected
    // back without any division.
    const uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), alpha);
  }
  const size_t sampleBytes = size_t(l.bits / 8);
  // The position counts samples, not bytes, so the tile and the scanline loops need not care about
  // the sample size.
  auto put = [&](std::vector<uint8_t>& buffer, size_t at, uint32_t v) {
    if (sampleBytes == 2) {
      const uint16_t w = uint16_t(v);
      std::memcpy(&buffer[at * 2], &w, 2);  // libtiff takes native order
    } else {
      buffer[at] = uint8_t(v);
    }
  };
  if (l.tile) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(l.tile));
    TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(l.tile));
    std::vector<uint8_t> tile(size_t(l.tile) * l.tile * l.samples * sampleBytes);
    for (int ty = 0; ty < kHeight; ty += l.tile)
      for (int tx = 0; tx < kWidth; tx += l.tile) {
        // Tiles are written whole even where they reach past the image. With side 16 the last
        // column of tiles holds only x = 32..36, and clearing keeps samples of the previous tile
        // out of the padding.
        std::fill(tile.begin(), tile.end(), 0);
        for (int y = 0; y < l.tile && ty + y < kHeight; ++y)
          for (int x = 0; x < l.tile && tx + x < kWidth; ++x)
            for (int s = 0; s < l.samples; ++s)
              put(tile, (size_t(y) * l.tile + x) * l.samples + s, fileSample(l, tx + x, ty + y, s));
        // The position is given in pixels, not as a tile index, and libtiff returns -1 on failure.
        ASSERT_GE(TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0), 0);
      }
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(3));
    std::vector<uint8_t> row(size_t(kWidth) * l.samples * sampleBytes);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x)
        for (int s = 0; s < l.samples; ++s) put(row, size_t(x) * l.samples + s, fileSample(l, x, y, s));
      ASSERT_GE(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 0);
    }
  }
  // Closing writes out pending data and the directory; until then the file is not complete enough
  // for readImage.
  TIFFClose(tif);
}

// The host sample of a file sample: 8-bit as it is, 16-bit at the host's
// scale, (v 32768 + 32767) / 65535.
uint32_t hostSample(const Layout& l, uint32_t v) { return l.bits == 16 ? (v * 32768u + 32767u) / 65535u : v; }

TEST(TiffInterchange, FilesLibtiffWritesReadAsTheirSamplesSay) {
  const Layout layouts[] = {
      {"RGB 8 none", 3, 8, COMPRESSION_NONE, 1, 0},
      {"RGB 16 none", 3, 16, COMPRESSION_NONE, 1, 0},
      {"RGBA 16 none", 4, 16, COMPRESSION_NONE, 1, 0},
      {"RGB 8 LZW", 3, 8, COMPRESSION_LZW, 1, 0},
      {"RGB 8 LZW predictor", 3, 8, COMPRESSION_LZW, 2, 0},
      {"RGB 16 LZW predictor", 3, 16, COMPRESSION_LZW, 2, 0},
      {"RGBA 8 deflate predictor", 4, 8, COMPRESSION_ADOBE_DEFLATE, 2, 0},
      {"RGB 16 deflate", 3, 16, COMPRESSION_ADOBE_DEFLATE, 1, 0},
      {"gray 8 LZW", 1, 8, COMPRESSION_LZW, 1, 0},
      {"gray 16 deflate predictor", 1, 16, COMPRESSION_ADOBE_DEFLATE, 2, 0},
      {"gray+alpha 8 none", 2, 8, COMPRESSION_NONE, 1, 0},
      {"RGB 8 tiles deflate", 3, 8, COMPRESSION_ADOBE_DEFLATE, 1, 16},
      {"RGB 16 tiles LZW", 3, 16, COMPRESSION_LZW, 2, 16},
      {"gray 8 tiles none", 1, 8, COMPRESSION_NONE, 1, 16},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const std::string path = tempPath("libtiff.tif");
    writeLibtiffFile(path, l);
    Image image;
    std::string error;
    ASSERT_TRUE(readImage(path, image, error)) << error;
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    const bool alpha = l.samples == 2 || l.samples == 4;
    // Gray files come back as RGB and gray with alpha as RGBA, so a reader that kept 1 or 2 planes
    // would fail here.
    ASSERT_EQ(image.planes, alpha ? 4 : 3);
    ASSERT_EQ(image.sixteenBit, l.bits == 16);
    // Limits a broken layout to five messages: later mismatches are counted but not reported, and
    // the scan ends after the row in which the fifth turns up.
    int wrong = 0;
    for (int y = 0; y < kHeight && wrong < 5; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < image.planes; ++c) {
          // Gray goes to all three colours; alpha is the file's last sample.
          const int s = c == 3 ? l.samples - 1 : (l.samples <= 2 ? 0 : c);
          // A 16-bit file sample of 7919 becomes (7919 * 32768 + 32767) / 65535 = 3960, and 65535
          // becomes 32768. Even that largest product fits in uint32_t.
          const uint32_t expected = hostSample(l, fileSample(l, x, y, s));
          const size_t at = (size_t(y) * kWidth + x) * image.planes + c;
          // Image holds 16-bit samples low byte first, whatever the byte order of the machine.
          const uint32_t got = l.bits == 16 ? uint32_t(image.data[2 * at] | image.data[2 * at + 1] << 8) : image.data[at];
          if (got != expected && ++wrong <= 5)
            ADD_FAILURE() << "pixel " << x << "," << y << " sample " << c << ": " << got << ", expected " << expected;
        }
    std::remove(path.c_str());
  }
}

// What we write, read back sample by sample through libtiff: RGB(A), 8 or
// 16 bits, a host sample h stored as (h 65535 + 16384) / 32768.
TEST(TiffInterchange, FilesWeWriteHoldTheFileScale) {
  for (const bool sixteen : {false, true}) {
    for (const int planes : {3, 4}) {
      SCOPED_TRACE(std::to_string(planes) + (sixteen ? " planes, 16-bit" : " planes, 8-bit"));
      Image image;
      image.width = 300;
      image.height = 5;
      image.planes = planes;
      image.sixteenBit = sixteen;
      image.data.resize(size_t(image.rowBytes()) * image.height);
      const size_t samples = size_t(image.width) * planes * image.height;
      // Derives a sample from its index alone, so the comparison after reading needs no second
      // copy of the image. Sample 1 is 111 at 16 bits and 7 at 8 bits.
      auto hostValue = [&](size_t i) -> uint32_t {
        return sixteen ? uint32_t(i * 111) % 32769u : uint32_t(i * 7) % 256u;  // 0..32768: white included
      };
      for (size_t i = 0; i < samples; ++i) {
        const uint32_t v = hostValue(i);
        if (sixteen) {
          image.data[2 * i] = uint8_t(v);
          image.data[2 * i + 1] = uint8_t(v >> 8);
        } else {
          image.data[i] = uint8_t(v);
        }
      }
      const std::string path = tempPath("ours.tif");
      std::string error;
      ASSERT_TRUE(writeImage(path, ImageFormat::Tiff, image, error)) << error;

      TIFF* tif = TIFFOpen(path.c_str(), "r");
      ASSERT_NE(tif, nullptr);
      uint16_t bits = 0, spp = 0, photometric = 0, extraCount = 0;
      uint16_t* extra = nullptr;
      TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
      TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
      // An absent photometric tag leaves the 0 set above, which is not RGB and fails the check.
      // For extra samples the defaulted read gives a count of 0 when the tag is absent, as
      // expected with three planes.
      TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
      TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
      EXPECT_EQ(bits, sixteen ? 16 : 8);
      EXPECT_EQ(spp, planes);
      EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
      EXPECT_EQ(extraCount, planes == 4 ? 1 : 0);
      std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
      int wrong = 0;
      for (uint32_t y = 0; y < uint32_t(image.height); ++y) {
        ASSERT_GE(TIFFReadScanline(tif, row.data(), y, 0), 0);
        for (size_t k = 0; k < size_t(image.width) * planes; ++k) {
          const size_t i = y * size_t(image.width) * planes + k;
          const uint32_t h = hostValue(i);
          uint32_t got;
          if (sixteen) {
            uint16_t w;
            // libtiff returns samples in native order, unlike the fixed byte order of Image, so
            // the two bytes are copied as they are.
            std::memcpy(&w, &row[2 * k], 2);
            got = w;
          } else {
            got = row[k];
          }
          // A host sample of 111 is stored as (111 * 65535 + 16384) / 32768 = 222; the 16384 is
          // half the divisor and makes the division round to nearest.
          const uint32_t expected = sixteen ? (h * 65535u + 16384u) / 32768u : h;
          if (got != expected && ++wrong <= 5) ADD_FAILURE() << "sample " << i << ": " << got << ", expected " << expected;
        }
      }
      TIFFClose(tif);
      std::remove(path.c_str());
    }
  }
}

}  // namespace
}  // namespace lumivex

/*
 * Writes and reads PNG, TIFF and JPEG files and compares the samples, then checks that damaged,
 * mislabelled and oversized files are refused with a message. Helpers that call libpng directly or
 * lay out PNG chunks by hand give an independent side to compare with readImage, writeImage and
 * decodePlainPng. Files pass through fixed names in the binary directory and are removed after
 * use. Samples of 16 bits have two forms, low byte first in 0..32768 for the host and high byte
 * first in 0..65535 in a PNG, so bytes can be compared only within one form.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "imageio/codecs/png_plain_decode.h"
#include "imageio/file_bytes.h"
#include "imageio/image_file.h"
#include "imageio/image_limits.h"

namespace lumivex {
namespace {

std::string tempPath(const std::string& name) {
  // The name is not made unique, so two tests that use the same one must not run at the same time
  // in one binary directory.
  return std::string(LUMIVEX_BINARY_DIR) + "/imageio_test_" + name;
}

// Writes a PNG straight through libpng, independent of the code under test.
void writeRawPng(const std::string& path, int width, int height, int colorType, int bitDepth,
                 const std::vector<uint8_t>& rows, const std::vector<png_color>& palette = {}) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // ASSERT leaves only this helper, not the test that called it, and compiles only in a function
  // returning void. That is why the helpers that return a value use EXPECT.
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The palette has to be set before png_write_info, which writes the chunks that precede the
  // image data.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  png_write_info(png, info);
  // The row size comes from the data and not from the format, so `rows` must hold exactly `height`
  // rows of equal size: 4 pixels of 16-bit gray with alpha in one row make 16 bytes.
  const size_t rowBytes = rows.size() / size_t(height);
  for (int y = 0; y < height; ++y) png_write_row(png, rows.data() + rowBytes * size_t(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// Reads a PNG's raw samples (16-bit big-endian as stored) through libpng.
std::vector<uint8_t> readRawPng(const std::string& path, int& channels, int& bitDepth) {
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  // No transformation is requested after this call, so palette indices stay indices and 16-bit
  // samples keep the file's byte order. Rows are read in a single pass, which is enough for files
  // that are not interlaced.
  png_read_info(png, info);
  channels = png_get_channels(png, info);
  bitDepth = png_get_bit_depth(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  std::vector<uint8_t> pixels(rowBytes * height);
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels.data() + rowBytes * y, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return pixels;
}

// Joins the low byte and the high byte after it. The index counts samples, not pixels: in an RGBA
// image pixel 1 starts at sample 4.
uint16_t host16(const Image& image, size_t sample) {
  return uint16_t(image.data[2 * sample] | image.data[2 * sample + 1] << 8);
}

// Builds an image one row high, with the bytes in the order host16 reads them. The number of
// samples must be a multiple of `planes`, since the width is their quotient rounded down.
Image sixteenBitRow(const std::vector<uint16_t>& samples, int planes) {
  Image image;
  image.width = int32_t(samples.size() / size_t(planes));
  image.height = 1;
  image.planes = planes;
  image.sixteenBit = true;
  for (uint16_t s : samples) {
    image.data.push_back(uint8_t(s));
    image.data.push_back(uint8_t(s >> 8));
  }
  return image;
}

// Host white is 32768, not 32767, and must become 65535. The odd values pin the rounding: 1 gives
// 81919 / 32768 = 2, and 12345 gives 809045959 / 32768 = 24690.
TEST(PngFile, SixteenBitHostSamplesAreScaledToFileRange) {
  const std::string path = tempPath("host_to_file.png");
  Image image = sixteenBitRow({0, 32768, 16384, 1, 32767, 12345}, 3);
  std::string error;
  ASSERT_TRUE(writeImage(path, ImageFormat::Png, image, error)) << error;
  int channels = 0, bitDepth = 0;
  std::vector<uint8_t> raw = readRawPng(path, channels, bitDepth);
  ASSERT_EQ(channels, 3);
  ASSERT_EQ(bitDepth, 16);
  // (h * 65535 + 16384) / 32768
  const uint16_t expected[] = {0, 65535, 32768, 2, 65533, 24690};
  // Puts the high byte first, as PNG stores it; a writer that left the host's byte order in place
  // would fail here.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(raw[2 * i] << 8 | raw[2 * i + 1], expected[i]) << i;
  std::remove(path.c_str());
}

// The way back rounds to the nearest host value, for alpha as for colour. File value 1 gives
// (32768 + 32767) / 65535 = 1, and 40000 gives 20000.
TEST(PngFile, SixteenBitFileSamplesAreScaledToHostRange) {
  const std::string path = tempPath("file_to_host.png");
  // 16-bit gray with alpha: also checks the expansion to RGBA.
  const uint16_t gray[] = {0, 65535, 32768, 1};
  const uint16_t alpha[] = {65535, 0, 1, 40000};
  std::vector<uint8_t> rows;
  for (int i = 0; i < 4; ++i) {
    for (uint16_t v : {gray[i], alpha[i]}) {
      // The high byte goes first because writeRawPng passes the bytes to libpng unchanged.
      rows.push_back(uint8_t(v >> 8));
      rows.push_back(uint8_t(v));
    }
  }
  writeRawPng(path, 4, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, rows);
  Image image;
  std::string error;
  ASSERT_TRUE(readImage(path, image, error)) << error;
  ASSERT_TRUE(image.sixteenBit);
  ASSERT_EQ(image.planes, 4);
  ASSERT_EQ(image.width, 4);
  // The largest input gives 65535 * 32768 + 32767 = 2147483647, which still fits in uint32_t.
  auto toHost = [](uint32_t v) { return uint16_t((v * 32768u + 32767u) / 65535u); };
  EXPECT_EQ(toHost(32768), 16384);
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(host16(image, size_t(4 * i + c)), toHost(gray[i])) << i;
    EXPECT_EQ(host16(image, size_t(4 * i + 3)), toHost(alpha[i])) << i;
  }
  // Sample 4 is the red of the second pixel, whose gray is 65535. The literal keeps the top of the
  // range checked independently of toHost.
  EXPECT_EQ(host16(image, 4), 32768);
  std::remove(path.c_str());
}

// Host steps are almost two file steps wide, so no two host values share a file value and rounding
// brings each one back: 1 is written as 2, and 2 reads as (65536 + 32767) / 65535 = 1. The 32769
// values fill 10923 RGB pixels exactly.
TEST(PngFile, EveryHostSampleSurvivesAWriteAndRead) {
  const std::string path = tempPath("all_host_values.png");
  std::vector<uint16_t> samples;
  for (uint32_t h = 0; h <= 32768; ++h) samples.push_back(uint16_t(h));
  while (samples.size() % 3) samples.push_back(32768);
  Image image = sixteenBitRow(samples, 3);
  Image back;
  std::string error;
  ASSERT_TRUE(writeImage(path, ImageFormat::Png, image, error)) << error;
  ASSERT_TRUE(readImage(path, back, error)) << error;
  EXPECT_EQ(back.data, image.data);
  std::remove(path.c_str());
}

// Size and sample format of a generated image, shared by the PNG and the TIFF round trips.
struct LargeCase {
  int32_t width, height, planes;
  bool sixteenBit;
};

// Smooth and noisy rows, so that every PNG filter gets chosen.
Image largeImage(const LargeCase& c) {
  Image image;
  image.width = c.width;
  image.height = c.height;
  image.planes = c.planes;
  image.sixteenBit = c.sixteenBit;
  image.data.resize(size_t(image.rowBytes()) * size_t(c.height));
  // A fixed start makes the image the same in every run, so a failure can be repeated.
  uint32_t noise = 12345;
  for (int32_t y = 0; y < c.height; ++y) {
    uint8_t* row = image.data.data() + size_t(image.rowBytes()) * size_t(y);
    for (size_t i = 0; i < size_t(image.rowBytes()); ++i) {
      // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The top byte is
      // taken below because the low bits of such a sequence repeat after short periods.
      noise = noise * 1664525u + 1013904223u;
      // One row in seven is noise. The others rise slowly along the row, with a part that changes
      // from row to row, so neighbours to the left and above both help to predict a byte.
      row[i] = y % 7 == 3 ? uint8_t(noise >> 24) : uint8_t((i * 3 + size_t(y) * (i % 5)) / 4);
    }
    // 16-bit host samples stay within 0..32768.
    if (c.sixteenBit)
      for (size_t i = 1; i < size_t(image.rowBytes()); i += 2) row[i] &= 0x7F;
  }
  return image;
}

// Large enough for several deflate segments, each primed with the data
// before it.
TEST(PngFile, ImagesOfManyDeflateSegmentsReadBackExactly) {
  for (const LargeCase& c : {LargeCase{900, 700, 3, false}, LargeCase{400, 500, 4, true}, LargeCase{1, 3, 3, false}}) {
    // The two large cases hold 1890000 and 1600000 bytes of samples; the last holds 9, the other
    // extreme, where there is hardly anything to divide.
    const Image image = largeImage(c);
    const std::string path = tempPath("segments.png");
    std::string error;
    ASSERT_TRUE(writeImage(path, ImageFormat::Png, image, error)) << error;
    // The raw comparison covers 8 bits only: a 16-bit file holds scaled samples in the other byte
    // order, so its bytes differ from image.data even when the file is right.
    if (!c.sixteenBit) {
      int channels = 0, bitDepth = 0;
      EXPECT_EQ(readRawPng(path, channels, bitDepth), image.data) << c.width;
    }
    Image back;
    ASSERT_TRUE(readImage(path, back, error)) << error;
    EXPECT_EQ(back.data, image.data) << c.width;
    std::remove(path.c_str());
  }
}

// Gray is repeated into three equal channels, and a palette index is replaced by its colour. The
// same `image` is read into twice, so the second read must replace the 9 bytes of the first with
// its own 6.
TEST(PngFile, GrayAndPaletteImagesAreExpandedToRgb) {
  const std::string grayPath = tempPath("gray8.png");
  writeRawPng(grayPath, 3, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 128, 255});
  Image image;
  std::string error;
  ASSERT_TRUE(readImage(grayPath, image, error)) << error;
  EXPECT_EQ(image.planes, 3);
  EXPECT_FALSE(image.sixteenBit);
  EXPECT_EQ(image.data, (std::vector<uint8_t>{0, 0, 0, 128, 128, 128, 255, 255, 255}));

  GrayImage mask;
  // The same gray file read as a mask keeps one byte per pixel.
  ASSERT_TRUE(readMask(grayPath, mask, error)) << error;
  EXPECT_EQ(mask.data, (std::vector<uint8_t>{0, 128, 255}));

  const std::string palettePath = tempPath("palette.png");
  // The indices are stored as 1, 0, so the second palette entry has to come out first; a reader
  // that took the palette in order would fail.
  writeRawPng(palettePath, 2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{10, 20, 30}, {40, 50, 60}});
  ASSERT_TRUE(readImage(palettePath, image, error)) << error;
  EXPECT_EQ(image.data, (std::vector<uint8_t>{40, 50, 60, 10, 20, 30}));
  // A palette file is refused as a mask, although readImage has just accepted it.
  EXPECT_FALSE(readMask(palettePath, mask, error));
  std::remove(grayPath.c_str());
  std::remove(palettePath.c_str());
}

// PNG files put together chunk by chunk, so that each can be made plain or
// slightly off on purpose.
struct PngChunk {
  // A chunk's four-letter type and its payload. Length and CRC are left out because pngFileOf
  // derives them, so a test may change the payload and still get a well-formed chunk.
  std::string type;
  std::vector<uint8_t> data;
};

// Writes the signature and then each chunk as length, type, payload and CRC. Neither order nor
// content is checked, which lets the tests build files that break the format's rules.
std::vector<uint8_t> pngFileOf(const std::vector<PngChunk>& chunks) {
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto put32 = [&file](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(uint8_t(v >> shift));
  };
  for (const PngChunk& c : chunks) {
    put32(uint32_t(c.data.size()));
    const size_t typeAt = file.size();
    file.insert(file.end(), c.type.begin(), c.type.end());
    file.insert(file.end(), c.data.begin(), c.data.end());
    // The CRC covers the type and the payload but not the length, so it starts at `typeAt` and
    // spans four bytes more than the data.
    put32(uint32_t(crc32(0, file.data() + typeAt, uInt(4 + c.data.size()))));
  }
  return file;
}

// The 13-byte payload of IHDR: width and height with the high byte first, then depth, colour type,
// compression method, filter method and interlacing. The two methods are 0, the one value PNG
// defines for each.
PngChunk pngHeader(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint8_t interlace = 0) {
  PngChunk c{"IHDR", {}};
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) c.data.push_back(uint8_t(v >> shift));
  c.data.insert(c.data.end(), {depth, colorType, 0, 0, interlace});
  return c;
}

// Rows of noise and of runs, each row with the next of the five filter
// types, packed as one zlib stream.
std::vector<uint8_t> filteredRowStream(size_t rowBytes, size_t height, uint32_t seed, int firstFilter = 0) {
  // The bytes after each filter type are made up directly instead of being filtered from an image.
  // Any byte is valid there because undoing a filter works modulo 256, so the expected samples
  // have to come from libpng.
  std::vector<uint8_t> rows;
  for (size_t y = 0; y < height; ++y) {
    rows.push_back(uint8_t((firstFilter + int(y)) % 5));
    for (size_t i = 0; i < rowBytes; ++i) {
      seed = seed * 1664525u + 1013904223u;
      rows.push_back(y % 3 == 1 ? uint8_t(i / 7) : uint8_t(seed >> 24));
    }
  }
  std::vector<uint8_t> stream(compressBound(uLong(rows.size())));
  // `size` goes in as the room available and comes back as the bytes used; the resize below cuts
  // off the rest.
  uLongf size = uLongf(stream.size());
  EXPECT_EQ(compress2(stream.data(), &size, rows.data(), uLong(rows.size()), 6), Z_OK);
  stream.resize(size);
  return stream;
}

// The stream in `pieces` IDAT chunks, the first of them empty.
std::vector<PngChunk> idatChunks(const std::vector<uint8_t>& stream, size_t pieces) {
  // The step is rounded up so that no remainder needs a chunk of its own: 100 bytes in 3 pieces
  // give steps of 34, and so chunks of 0, 34, 34 and 32 bytes. `pieces` counts the filled chunks,
  // and a very short stream may fill fewer.
  std::vector<PngChunk> chunks = {{"IDAT", {}}};
  const size_t step = stream.size() / pieces + 1;
  for (size_t at = 0; at < stream.size(); at += step)
    chunks.push_back({"IDAT", {stream.begin() + long(at), stream.begin() + long(std::min(stream.size(), at + step))}});
  return chunks;
}

// The order is IHDR, one text chunk, the image data, tIME and IEND. OtherFilesAreLeftToLibpng
// computes its chunk indices from this layout, so a chunk added here moves them.
std::vector<PngChunk> plainPngChunks(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType,
                                     uint32_t seed) {
  // Handles RGB and RGBA at 8 or 16 bits; any colour type other than RGB is counted as four
  // channels.
  const size_t rowBytes = size_t(width) * (colorType == PNG_COLOR_TYPE_RGB ? 3 : 4) * (depth / 8);
  std::vector<PngChunk> chunks = {pngHeader(width, height, depth, colorType), {"tEXt", {'a', 0, 'b'}}};
  // The seed also picks the first row's filter. Images of one row have no other, so the 1 x 1 case
  // with seed 1 and the 9 x 1 case with seed 3 test types 1 and 3 there, where no row above
  // exists.
  for (const PngChunk& c : idatChunks(filteredRowStream(rowBytes, height, seed, int(seed % 5)), 3))
    chunks.push_back(c);
  chunks.push_back({"tIME", {7, 234, 12, 14, 20, 0, 0}});
  chunks.push_back({"IEND", {}});
  return chunks;
}

// Returns the path so that the caller can read the file and then remove it.
std::string writePngChunks(const std::string& name, const std::vector<PngChunk>& chunks) {
  const std::string path = tempPath(name);
  std::string error;
  EXPECT_TRUE(writeFileBytes(path, pngFileOf(chunks), error)) << error;
  return path;
}

// Every filter type, both depths, with and without alpha, from one pixel to
// many: our decoder gives the samples libpng gives.
TEST(PngFile, PlainFilesDecodeAsLibpngDecodesThem) {
  struct Case {
    uint32_t width, height;
    uint8_t depth, colorType;
  };
  const Case cases[] = {{1, 1, 8, PNG_COLOR_TYPE_RGB},         {1, 7, 16, PNG_COLOR_TYPE_RGB_ALPHA},
                        {9, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA},   {33, 21, 16, PNG_COLOR_TYPE_RGB},
                        {301, 203, 8, PNG_COLOR_TYPE_RGB},     {257, 130, 16, PNG_COLOR_TYPE_RGB_ALPHA},
                        {640, 480, 8, PNG_COLOR_TYPE_RGB_ALPHA}};
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " depth " + std::to_string(c.depth) +
                 " type " + std::to_string(c.colorType));
    const std::string path =
        writePngChunks("plain.png", plainPngChunks(c.width, c.height, c.depth, c.colorType, seed++));
    Image image;
    ASSERT_TRUE(decodePlainPng(path, image));
    int channels = 0, bitDepth = 0;
    // The comparison holds at 16 bits too, so decodePlainPng leaves samples as the file stores
    // them, high byte first and not scaled to the host's range.
    EXPECT_EQ(image.data, readRawPng(path, channels, bitDepth));
    EXPECT_EQ(image.planes, channels);
    EXPECT_EQ(image.sixteenBit, bitDepth == 16);
    std::remove(path.c_str());
  }
  // Files of other encoders: libpng's own, and a photograph.
  const std::string samples = std::string(LUMIVEX_SOURCE_DIR) + "/tests/fixtures/samples/";
  Image expected = largeImage({120, 90, 3, false});
  writeRawPng(tempPath("libpng.png"), 120, 90, PNG_COLOR_TYPE_RGB, 8, expected.data);
  for (const std::string& path : {tempPath("libpng.png"), samples + "tulips-alpha.png", samples + "room-16bit.png"}) {
    Image image;
    ASSERT_TRUE(decodePlainPng(path, image)) << path;
    int channels = 0, bitDepth = 0;
    EXPECT_EQ(image.data, readRawPng(path, channels, bitDepth)) << path;
  }
  // Only the generated file is removed; the other two belong to the source tree.
  std::remove(tempPath("libpng.png").c_str());
}

// Anything off the plainest path goes to libpng, which reads it or says what
// is wrong, as before.
TEST(PngFile, OtherFilesAreLeftToLibpng) {
  using Chunks = std::vector<PngChunk>;
  const Chunks plain = plainPngChunks(40, 30, 8, PNG_COLOR_TYPE_RGB, 9);
  // The first image data chunk, the empty one, follows IHDR and the text chunk; after the last
  // come tIME and IEND, hence the 3.
  const size_t firstIdat = 2, lastIdat = plain.size() - 3;
  // Applies one change to a fresh copy of the plain file, so a refusal can be traced to that
  // change alone.
  const auto with = [&plain](const std::function<void(Chunks&)>& change) {
    Chunks chunks = plain;
    change(chunks);
    return chunks;
  };
  const std::vector<uint8_t> stream = filteredRowStream(120, 30, 9);
  // decodePlainPng must refuse every case; `libpngReadsIt` says whether readImage still succeeds.
  // It does where libpng tolerates the change, as with a tRNS chunk or bytes after the stream.
  struct Case {
    const char* name;
    Chunks chunks;
    bool libpngReadsIt;
  };
  const Case cases[] = {
      {"palette expanded", with([](Chunks& c) { c[0] = pngHeader(40, 30, 8, PNG_COLOR_TYPE_PALETTE); }), false},
      {"gray", with([](Chunks& c) { c[0] = pngHeader(40, 30, 8, PNG_COLOR_TYPE_GRAY); }), false},
      {"interlaced", with([](Chunks& c) { c[0] = pngHeader(40, 30, 8, PNG_COLOR_TYPE_RGB, 1); }), false},
      {"transparency", with([](Chunks& c) { c.insert(c.begin() + 1, {"tRNS", {0, 1, 0, 2, 0, 3}}); }), true},
      {"suggested palette", with([](Chunks& c) { c.insert(c.begin() + 1, {"PLTE", {1, 2, 3}}); }), true},
      {"unknown critical chunk", with([](Chunks& c) { c.insert(c.begin() + 1, {"CRIT", {1}}); }), false},
      {"text between image data", with([&](Chunks& c) { c.insert(c.begin() + long(lastIdat), {"tEXt", {'a', 0}}); }),
       false},
      {"filter type 5", with([&](Chunks& c) {
         std::vector<uint8_t> rows(31 * 121, 0);
         // A row here is 121 bytes, the filter type and 40 RGB pixels, so index 484 is the type of
         // the fifth row. Valid types end at 4.
         rows[121 * 4] = 5;
         std::vector<uint8_t> z(compressBound(uLong(rows.size())));
         uLongf size = uLongf(z.size());
         compress2(z.data(), &size, rows.data(), uLong(rows.size()), 6);
         z.resize(size);
         // The end of an erased range is exclusive, so the + 1 takes the last image data chunk out
         // as well.
         c.erase(c.begin() + long(firstIdat), c.begin() + long(lastIdat) + 1);
         c.insert(c.begin() + long(firstIdat), {"IDAT", z});
       }),
       false},
      {"rows missing", with([&](Chunks& c) {
         c.erase(c.begin() + long(firstIdat), c.begin() + long(lastIdat) + 1);
         c.insert(c.begin() + long(firstIdat), {"IDAT", filteredRowStream(120, 20, 9)});
       }),
       false},
      {"bytes after the stream", with([&](Chunks& c) { c[lastIdat].data.insert(c[lastIdat].data.end(), {1, 2}); }),
       true},
      {"damaged data", with([&](Chunks& c) { c[lastIdat].data[c[lastIdat].data.size() / 2] ^= 0x55; }), false},
      {"no end", with([](Chunks& c) { c.pop_back(); }), false},
      {"no image data", with([&](Chunks& c) { c.erase(c.begin() + long(firstIdat), c.begin() + long(lastIdat) + 1); }),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = writePngChunks("off.png", c.chunks);
    Image image;
    EXPECT_FALSE(decodePlainPng(path, image));
    // A refusal must leave nothing behind, even when it comes after part of the data was decoded.
    EXPECT_TRUE(image.data.empty());
    std::string error;
    EXPECT_EQ(readImage(path, image, error), c.libpngReadsIt) << error;
    std::remove(path.c_str());
  }
  // A CRC that does not match: in the image data libpng refuses the file, in
  // an ancillary chunk it drops the chunk.
  for (const size_t damaged : {lastIdat, plain.size() - 2}) {
    std::vector<uint8_t> file = pngFileOf(plain);
    // Starts after the 8-byte signature. Each chunk takes 12 bytes besides its payload, for
    // length, type and CRC: IHDR fills 25 bytes and the text chunk 15, so the first image data
    // chunk starts at 48.
    size_t at = 8;
    for (size_t i = 0; i < damaged; ++i) at += 12 + plain[i].data.size();
    // Flips one bit in the first CRC byte, which follows the 8 bytes of length and type and the
    // payload. The payload itself stays intact, so nothing but the CRC check can notice.
    file[at + 8 + plain[damaged].data.size()] ^= 1;
    std::string error;
    ASSERT_TRUE(writeFileBytes(tempPath("crc.png"), file, error));
    Image image;
    EXPECT_FALSE(decodePlainPng(tempPath("crc.png"), image)) << damaged;
    EXPECT_EQ(readImage(tempPath("crc.png"), image, error), damaged != lastIdat) << error;
  }
  std::remove(tempPath("crc.png").c_str());
}

// Strips of one row and of several, packed in groups on every core, the last
// strip short.
TEST(TiffFile, ImagesOfManyStripGroupsReadBackExactly) {
  // Rows take 9000, 2700 and 3200 bytes. The heights 401 and 501 are odd, so any even number of
  // rows per strip leaves a remainder.
  for (const LargeCase& c : {LargeCase{3000, 401, 3, false}, LargeCase{900, 700, 3, false},
                             LargeCase{400, 501, 4, true}}) {
    const Image image = largeImage(c);
    const std::string path = tempPath("strips.tif");
    std::string error;
    ASSERT_TRUE(writeImage(path, ImageFormat::Tiff, image, error)) << error;
    Image back;
    ASSERT_TRUE(readImage(path, back, error)) << error;
    EXPECT_EQ(back.data, image.data) << c.width;
    std::remove(path.c_str());
  }
}

TEST(TiffFile, RoundTripsEightAndSixteenBitWithAlpha) {
  for (bool sixteen : {false, true}) {
    for (int planes : {3, 4}) {
      SCOPED_TRACE(std::to_string(planes) + (sixteen ? " planes 16-bit" : " planes 8-bit"));
      Image image;
      image.width = 5;
      image.height = 3;
      image.planes = planes;
      image.sixteenBit = sixteen;
      image.data.resize(size_t(image.rowBytes()) * 3);
      // 53 is odd, so the first 256 bytes are all different, and the largest image here has 120.
      // At 8 bits any two samples swapped or shifted therefore show up; at 16 bits the high bytes
      // lose their top bit below to stay in range.
      for (size_t i = 0; i < image.data.size(); ++i) image.data[i] = uint8_t(i * 53 + 7);
      if (sixteen)
        for (size_t i = 1; i < image.data.size(); i += 2) image.data[i] &= 0x7F;
      const std::string path = tempPath("round.tif");
      Image back;
      std::string error;
      ASSERT_TRUE(writeImage(path, ImageFormat::Tiff, image, error)) << error;
      ASSERT_TRUE(readImage(path, back, error)) << error;
      EXPECT_EQ(back.planes, planes);
      EXPECT_EQ(back.sixteenBit, sixteen);
      EXPECT_EQ(back.data, image.data);
      std::remove(path.c_str());
    }
  }
}

// JPEG loses precision, so the test bounds the error instead of asking for equal bytes. Red rises
// by 1 per pixel and 16 per row while blue falls, a smooth picture that should lose little.
TEST(JpegFile, WritesAndReadsBackCloseToTheSource) {
  Image image;
  image.width = 16;
  image.height = 16;
  image.planes = 4;  // alpha is left out of the JPEG
  image.data.assign(16 * 16 * 4, 0);
  for (int i = 0; i < 256; ++i) {
    image.data[4 * i] = uint8_t(i);
    image.data[4 * i + 1] = 100;
    image.data[4 * i + 2] = uint8_t(255 - i);
  }
  const std::string path = tempPath("smooth.jpg");
  Image back;
  std::string error;
  ASSERT_TRUE(writeImage(path, ImageFormat::Jpeg, image, error)) << error;
  ASSERT_TRUE(readImage(path, back, error)) << error;
  ASSERT_EQ(back.planes, 3);
  ASSERT_EQ(back.width, 16);
  int worst = 0;
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(back.data[3 * i + c] - image.data[4 * i + c]));
  // The bound is on the single worst sample, so one bad pixel is enough to fail.
  EXPECT_LE(worst, 12);
  std::remove(path.c_str());
}

TEST(BadInputCodecs, TruncatedOrMislabelledFilesAreRejected) {
  const std::string samples = std::string(LUMIVEX_SOURCE_DIR) + "/tests/fixtures/samples/";
  std::vector<uint8_t> png;
  std::string error;
  ASSERT_TRUE(readFileBytes(samples + "tulips.png", png, error)) << error;

  Image jpegSource;
  ASSERT_TRUE(readImage(samples + "tulips.png", jpegSource, error)) << error;
  ASSERT_TRUE(writeImage(tempPath("whole.jpg"), ImageFormat::Jpeg, jpegSource, error)) << error;
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(readFileBytes(tempPath("whole.jpg"), jpeg, error)) << error;
  // Packed strips damaged in the middle, the directory intact.
  ASSERT_TRUE(writeImage(tempPath("whole.tif"), ImageFormat::Tiff, jpegSource, error)) << error;
  std::vector<uint8_t> damagedTiff;
  ASSERT_TRUE(readFileBytes(tempPath("whole.tif"), damagedTiff, error)) << error;
  // XOR with a nonzero value changes each of the 2000 bytes, whatever it was. The file must be at
  // least 3000 bytes long for the range to fit.
  for (size_t i = damagedTiff.size() / 3; i < damagedTiff.size() / 3 + 2000; ++i) damagedTiff[i] ^= 0x5A;

  // The name matters as much as the bytes: the png-named cases hold a valid PNG under another
  // extension and must still be refused. Forty bytes cover the signature and IHDR, 33 bytes, and
  // end inside the next chunk.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"cut.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
      {"header-only.png", std::vector<uint8_t>(png.begin(), png.begin() + 40)},
      {"cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
      {"damaged.tif", damagedTiff},
      {"png-named.jpg", png},
      {"png-named.tif", png},
      {"png-named.pam", png},
      {"empty.png", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tempPath(c.name);
    ASSERT_TRUE(writeFileBytes(path, c.bytes, error)) << error;
    Image image;
    // Cleared so that a message left from an earlier call cannot satisfy the check that this
    // refusal gave one.
    error.clear();
    EXPECT_FALSE(readImage(path, image, error));
    EXPECT_FALSE(error.empty());
    // Messages have to fit on one line, including any text that comes from a codec library.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    std::remove(path.c_str());
  }
  std::remove(tempPath("whole.jpg").c_str());
  std::remove(tempPath("whole.tif").c_str());
  Image image;
  EXPECT_FALSE(readImage(tempPath("does-not-exist.png"), image, error));
  EXPECT_FALSE(readImage(samples + "README.md", image, error));
}

// A few hundred bytes that declare a 32767 x 32767 image (within the pixel
// limit) are refused before anything of that size is allocated (under the sanitizers such an
// allocation itself fails the test).
TEST(BadInputCodecs, SmallFilesDeclaringHugeImagesAreRefused) {
  std::string error;
  Image small;
  small.width = 24;
  small.height = 16;
  small.data.assign(size_t(small.rowBytes()) * small.height, 0x80);
  ASSERT_TRUE(writeImage(tempPath("small.jpg"), ImageFormat::Jpeg, small, error)) << error;
  ASSERT_TRUE(writeImage(tempPath("small.png"), ImageFormat::Png, small, error)) << error;
  std::vector<uint8_t> jpeg, png;
  ASSERT_TRUE(readFileBytes(tempPath("small.jpg"), jpeg, error)) << error;
  ASSERT_TRUE(readFileBytes(tempPath("small.png"), png, error)) << error;

  // JPEG: the frame header's height and width (after FF C0, length, precision).
  for (size_t i = 0; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      // Counted from the FF at i: length at i + 2, precision at i + 4, height at i + 5 and width
      // at i + 7. 7F FF is 32767.
      jpeg[i + 5] = 0x7F, jpeg[i + 6] = 0xFF, jpeg[i + 7] = 0x7F, jpeg[i + 8] = 0xFF;
      break;
    }
  // PNG: the IHDR's width and height, 16-bit RGBA, with the chunk's CRC redone.
  auto declare = [&png](uint8_t hi, uint8_t lo) {
    // IHDR's payload starts at 16, after the signature, the length and the type. At 8 bytes a
    // pixel the declared size comes to about 8.6 GB of samples.
    png[16] = 0, png[17] = 0, png[18] = hi, png[19] = lo;
    png[20] = 0, png[21] = 0, png[22] = hi, png[23] = lo;
    png[24] = 16, png[25] = 6;
    // Covers 17 bytes from offset 12, the type and the 13-byte payload. With the old CRC the file
    // would be refused as damaged and its declared size would never be tested.
    const uLong crc = crc32(crc32(0, nullptr, 0), &png[12], 17);
    png[29] = uint8_t(crc >> 24), png[30] = uint8_t(crc >> 16), png[31] = uint8_t(crc >> 8), png[32] = uint8_t(crc);
  };
  declare(0x7F, 0xFF);
  ASSERT_TRUE(writeFileBytes(tempPath("huge.jpg"), jpeg, error));
  ASSERT_TRUE(writeFileBytes(tempPath("huge.png"), png, error));
  for (const char* name : {"huge.jpg", "huge.png"}) {
    SCOPED_TRACE(name);
    Image image;
    error.clear();
    EXPECT_FALSE(readImage(tempPath(name), image, error));
    // More than one message is accepted, because a reader may notice either the impossible size or
    // the data that runs out.
    EXPECT_TRUE(error.find("declares 32767x32767") != std::string::npos ||
                error.find("truncated") != std::string::npos || error.find("corrupt") != std::string::npos)
        << error;
    std::remove(tempPath(name).c_str());
  }
  // Beyond the pixel limit a header is refused as it is; under a lower limit
  // the small image itself is, saying why.
  declare(0x80, 0x00);
  ASSERT_TRUE(writeFileBytes(tempPath("huge.png"), png, error));
  Image huge;
  EXPECT_FALSE(readImage(tempPath("huge.png"), huge, error));
  EXPECT_NE(error.find("32768x32768 pixels, more than the limit"), std::string::npos) << error;
  std::remove(tempPath("huge.png").c_str());
  // The limit outlasts this call and applies to later reads, so it has to be put back below. The
  // checks in between use EXPECT, since a failing ASSERT would leave the test with the limit still
  // at 100. The small image has 24 * 16 = 384 pixels.
  setPixelLimit(100);
  Image image;
  EXPECT_FALSE(readImage(tempPath("small.png"), image, error));
  EXPECT_NE(error.find("--max-pixels"), std::string::npos) << error;
  setPixelLimit(kDefaultPixelLimit);
  // The same file reads again under the default limit, so the refusal above came from the limit
  // and not from the file.
  EXPECT_TRUE(readImage(tempPath("small.png"), image, error)) << error;
  std::remove(tempPath("small.jpg").c_str());
  std::remove(tempPath("small.png").c_str());
}

}  // namespace
}  // namespace lumivex

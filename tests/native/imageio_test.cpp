/*
 * Checks the PAM and PGM codecs from both sides: images built in memory must survive encoding and
 * decoding unchanged, and hand-written byte strings pin what the decoders accept or refuse.
 * patternImage supplies PAM input, and bytesOf turns text into the byte vector whose pointer and
 * size a decoder takes. The decoders answer with a bool, and the rejection tests expect false
 * together with a non-empty error text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imageio/pam.h"

namespace lumivex {
namespace {

// Fills the buffer with a repeatable byte pattern, so a swapped, shifted or lost byte shows up in
// a comparison. Samples of 16 bits are stored low byte first, which is why the odd indexes are the
// high bytes. The 16-bit branch writes bytes 0 and 1 and therefore needs at least one pixel.
Image patternImage(int32_t width, int32_t height, int32_t planes, bool sixteenBit) {
  Image image;
  image.width = width;
  image.height = height;
  image.planes = planes;
  image.sixteenBit = sixteenBit;
  image.data.resize(size_t(image.rowBytes()) * size_t(height));
  for (size_t i = 0; i < image.data.size(); ++i) image.data[i] = uint8_t(i * 37 + 11);
  if (sixteenBit) {
    // Host scale tops out at 32768: keep every high byte at or below 0x80.
    for (size_t i = 1; i < image.data.size(); i += 2) image.data[i] &= 0x7F;
    image.data[0] = 0x00;
    image.data[1] = 0x80;  // exactly 32768, the host's white
  }
  return image;
}

// Copies by iterator range, so NUL bytes held in a std::string reach the decoder.
std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(PamFormat, RoundTripsEveryDepthAndPlaneCount) {
  struct Case {
    int32_t width, height, planes;
    bool sixteenBit;
  } cases[] = {{1, 1, 3, false}, {1, 1, 4, true}, {5, 3, 3, false}, {5, 3, 4, false},
               {3, 5, 3, true},  {7, 2, 4, true}, {1, 9, 3, true},  {9, 1, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " planes " + std::to_string(c.planes) +
                 (c.sixteenBit ? " 16-bit" : " 8-bit"));
    Image in = patternImage(c.width, c.height, c.planes, c.sixteenBit);
    std::vector<uint8_t> file = encodePam(in);
    Image out;
    std::string error;
    // ASSERT ends the test at the first failed decode, because comparing an unfilled image would
    // only add noise.
    ASSERT_TRUE(decodePam(file.data(), file.size(), out, error)) << error;
    EXPECT_EQ(out.width, in.width);
    EXPECT_EQ(out.height, in.height);
    EXPECT_EQ(out.planes, in.planes);
    EXPECT_EQ(out.sixteenBit, in.sixteenBit);
    EXPECT_EQ(out.data, in.data);
  }
}

TEST(PamFormat, SixteenBitSamplesAreBigEndianAtHostScale) {
  Image in = patternImage(1, 1, 3, true);  // first sample 32768
  std::vector<uint8_t> file = encodePam(in);
  const std::string header = "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 32768\nTUPLTYPE RGB\nENDHDR\n";
  // Three samples of two bytes make the 6. This must be an ASSERT, since the checks below index
  // past the header.
  ASSERT_EQ(file.size(), header.size() + 6);
  EXPECT_EQ(std::string(file.begin(), file.begin() + header.size()), header);
  // The sample 32768 is 0x8000, held in memory as 00 80, so finding 80 first proves that the
  // encoder swaps the bytes.
  EXPECT_EQ(file[header.size()], 0x80);
  EXPECT_EQ(file[header.size() + 1], 0x00);
}

TEST(PamFormat, ReadsMaxval65535AtHostScaleAndCommentsInHeader) {
  // The header has no TUPLTYPE line, so this also shows that the decoder does not require one.
  std::vector<uint8_t> file = bytesOf("P7\n# made elsewhere\nWIDTH 1\nHEIGHT 1 # one row\nDEPTH 3\nMAXVAL 65535\nENDHDR\n");
  const uint8_t samples[] = {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00};  // 65535, 0, 32768
  file.insert(file.end(), samples, samples + 6);
  Image out;
  std::string error;
  ASSERT_TRUE(decodePam(file.data(), file.size(), out, error)) << error;
  ASSERT_TRUE(out.sixteenBit);
  // Adding 32767, half the divisor rounded down, before dividing rounds to nearest: 1073774591 /
  // 65535 gives 16384.
  const uint16_t expected[] = {32768, 0, 16384};  // (32768 * 32768 + 32767) / 65535
  for (int i = 0; i < 3; ++i) EXPECT_EQ(out.data[2 * i] | out.data[2 * i + 1] << 8, expected[i]) << i;
}

TEST(BadInputPam, MalformedOrTruncatedFilesAreRejected) {
  const std::string rgb1x1 = "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
  struct Case {
    const char* what;
    // A std::string rather than a C string, because two entries contain NUL bytes: the truncated
    // 16-bit one has 11 of the 12 bytes it needs, and the last one starts with 0x8001, one above
    // its maxval.
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"other format", "P6\n1 1\n255\nabc"},
      {"no ENDHDR", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\n"},
      {"missing HEIGHT", "P7\nWIDTH 1\nDEPTH 3\nMAXVAL 255\nENDHDR\nabc"},
      {"depth 2", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nENDHDR\nab"},
      {"maxval 1000", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 1000\nENDHDR\nabcdef"},
      {"width 0", "P7\nWIDTH 0\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\n"},
      {"negative width", "P7\nWIDTH -1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\nabc"},
      {"huge number", "P7\nWIDTH 99999999999999999999\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\nabc"},
      {"too many pixels", "P7\nWIDTH 1000000\nHEIGHT 1000000\nDEPTH 4\nMAXVAL 65535\nENDHDR\nabc"},
      {"tuple type mismatch", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\nabcd"},
      {"unknown keyword", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nCOLORS 3\nMAXVAL 255\nENDHDR\nabc"},
      {"garbage after value", "P7\nWIDTH 1x\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\nabc"},
      {"truncated data", rgb1x1 + "ab"},
      {"truncated 16-bit data", "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 32768\nENDHDR\n" + std::string(11, '\0')},
      {"sample above maxval", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 32768\nENDHDR\n" + std::string("\x80\x01\0\0\0\0", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = bytesOf(c.bytes);
    // Starts from a filled image, so the checks below can show that a failed decode leaves the
    // caller's width and data as they were.
    Image out = patternImage(2, 2, 3, false);
    const std::vector<uint8_t> before = out.data;
    std::string error;
    EXPECT_FALSE(decodePam(bytes.data(), bytes.size(), out, error));
    EXPECT_FALSE(error.empty());
    // The message has to stay on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(out.data, before);
  }
  // Counterpart to the truncated case: the same header with all three sample bytes decodes, so
  // there the missing byte alone causes the refusal.
  std::vector<uint8_t> complete = bytesOf(rgb1x1 + "abc");
  Image out;
  std::string error;
  EXPECT_TRUE(decodePam(complete.data(), complete.size(), out, error)) << error;
}

TEST(PgmFormat, RoundTripsAndReadsHeaderComments) {
  GrayImage mask;
  mask.width = 3;
  mask.height = 2;
  // Covers both ends of the range and the two values either side of the middle.
  mask.data = {0, 1, 127, 128, 254, 255};
  std::vector<uint8_t> file = encodePgm(mask);
  GrayImage out;
  std::string error;
  ASSERT_TRUE(decodePgm(file.data(), file.size(), out, error)) << error;
  EXPECT_EQ(out.width, 3);
  EXPECT_EQ(out.height, 2);
  EXPECT_EQ(out.data, mask.data);

  // Both pixels have the values of whitespace characters, newline and space. Exactly one
  // whitespace byte may be consumed after the maxval; a reader that skips more would swallow the
  // pixels.
  std::vector<uint8_t> commented = bytesOf("P5\n# mask\n2 1\n255\n\x0A\x20");
  ASSERT_TRUE(decodePgm(commented.data(), commented.size(), out, error)) << error;
  // The image still held six samples from the first decode, so this also shows that old contents
  // are replaced.
  EXPECT_EQ(out.data, (std::vector<uint8_t>{0x0A, 0x20}));
}

TEST(BadInputPgm, MalformedOrTruncatedMasksAreRejected) {
  // The 2 by 2 entry carries three of its four bytes, and the last entry stops before the
  // whitespace that has to follow the maxval.
  const char* cases[] = {"", "P5", "P2\n1 1\n255\n0", "P5\n1 1\n65535\n\0\0", "P5\n0 1\n255\n",
                         "P5\n2 2\n255\nabc", "P5\n1 1 255\n", "P5\n-1 1\n255\na", "P5\n1 1\n255"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    std::vector<uint8_t> bytes = bytesOf(text);
    GrayImage out;
    std::string error;
    EXPECT_FALSE(decodePgm(bytes.data(), bytes.size(), out, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace lumivex

#include "imageio/pam.h"

#include <cstring>
#include <new>

#include "imageio/file_bytes.h"
#include "imageio/image_limits.h"
#include "imageio/sample_scale.h"
#include "platform/huge_pages.h"

namespace lumivex {

namespace {

// Reads header tokens of the netpbm formats from a byte range.
class HeaderCursor {
 public:
  HeaderCursor(const uint8_t* bytes, size_t size) : p_(bytes), end_(bytes + size) {}

  size_t offset(const uint8_t* base) const { return size_t(p_ - base); }
  bool atEnd() const { return p_ >= end_; }

  static bool isSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

  // Skips white space and '#' comments that run to the end of their line.
  void skipSpaceAndComments() {
    while (p_ < end_) {
      if (*p_ == '#') {
        while (p_ < end_ && *p_ != '\n') ++p_;
      } else if (isSpace(*p_)) {
        ++p_;
      } else {
        break;
      }
    }
  }

  // Skips blanks within one line (not the line end).
  void skipBlanks() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r')) ++p_;
  }

  std::string word() {
    std::string w;
    while (p_ < end_ && !isSpace(*p_) && w.size() < 64) w.push_back(char(*p_++));
    return w;
  }

  // A decimal number up to 10^9; false for anything else.
  bool number(int64_t& value) {
    value = 0;
    const uint8_t* start = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
      value = value * 10 + (*p_++ - '0');
      if (value > 1000000000) return false;
    }
    return p_ > start && (p_ >= end_ || isSpace(*p_));
  }

  // Consumes the rest of a line, which must be blank or a comment.
  bool endOfLine() {
    skipBlanks();
    if (p_ < end_ && *p_ == '#') {
      while (p_ < end_ && *p_ != '\n') ++p_;
    }
    if (p_ < end_ && *p_ == '\n') {
      ++p_;
      return true;
    }
    return false;
  }

  bool singleSpace() {
    if (p_ < end_ && isSpace(*p_)) {
      ++p_;
      return true;
    }
    return false;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

struct PamHeader {
  int64_t width = -1, height = -1, depth = -1, maxval = -1;
  std::string tupleType;
  size_t dataOffset = 0;
};

bool parsePamHeader(const uint8_t* bytes, size_t size, PamHeader& h, std::string& error) {
  if (size < 3 || bytes[0] != 'P' || bytes[1] != '7' || bytes[2] != '\n') {
    error = "not a PAM file (no P7 signature)";
    return false;
  }
  HeaderCursor in(bytes + 3, size - 3);
  for (int lines = 0;; ++lines) {
    if (lines > 1000) {
      error = "PAM header too long";
      return false;
    }
    in.skipSpaceAndComments();
    if (in.atEnd()) {
      error = "PAM header ends before ENDHDR";
      return false;
    }
    std::string key = in.word();
    if (key == "ENDHDR") {
      if (!in.endOfLine()) {
        error = "PAM header: ENDHDR not followed by a line end";
        return false;
      }
      h.dataOffset = 3 + in.offset(bytes + 3);
      break;
    }
    in.skipBlanks();
    if (key == "TUPLTYPE") {
      h.tupleType = in.word();
    } else if (key == "WIDTH" || key == "HEIGHT" || key == "DEPTH" || key == "MAXVAL") {
      int64_t v;
      if (!in.number(v)) {
        error = "PAM header: bad " + key + " value";
        return false;
      }
      (key == "WIDTH" ? h.width : key == "HEIGHT" ? h.height : key == "DEPTH" ? h.depth : h.maxval) = v;
    } else {
      error = "PAM header: unknown keyword '" + key + "'";
      return false;
    }
    if (!in.endOfLine()) {
      error = "PAM header: garbage after " + key;
      return false;
    }
  }
  if (h.width < 0 || h.height < 0 || h.depth < 0 || h.maxval < 0) {
    error = "PAM header lacks WIDTH, HEIGHT, DEPTH or MAXVAL";
    return false;
  }
  return true;
}

// Width, height and MAXVAL of a PGM header, and where its data starts.
bool parsePgmHeader(const uint8_t* bytes, size_t size, int64_t* fields, size_t& offset, std::string& error) {
  if (size < 2 || bytes[0] != 'P' || bytes[1] != '5') {
    error = "not a PGM file (no P5 signature)";
    return false;
  }
  HeaderCursor in(bytes + 2, size - 2);
  for (int i = 0; i < 3; ++i) {
    error = "PGM header: missing separator";
    if (!in.singleSpace()) return false;
    in.skipSpaceAndComments();
    error = "PGM header: bad number";
    if (!in.number(fields[i])) return false;
  }
  error = "PGM header: missing separator before data";
  if (!in.singleSpace()) return false;
  error.clear();
  offset = 2 + in.offset(bytes + 2);
  return true;
}

uint32_t loadBe16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

bool storeNothing(std::string& error, const char* message) {
  error = message;
  return false;
}

}  // namespace

bool decodePam(const uint8_t* bytes, size_t size, Image& image, std::string& error) {
  PamHeader h;
  if (!parsePamHeader(bytes, size, h, error)) return false;
  if (h.depth != 3 && h.depth != 4) return storeNothing(error, "PAM: only DEPTH 3 (RGB) and 4 (RGB_ALPHA) are supported");
  const char* expectedType = h.depth == 3 ? "RGB" : "RGB_ALPHA";
  if (!h.tupleType.empty() && h.tupleType != expectedType) {
    error = "PAM: TUPLTYPE " + h.tupleType + " does not match DEPTH " + std::to_string(h.depth);
    return false;
  }
  if (h.maxval != 255 && h.maxval != 32768 && h.maxval != 65535) {
    return storeNothing(error, "PAM: unsupported MAXVAL (255, 32768 or 65535 expected)");
  }
  if (!acceptableImageSize(h.width, h.height)) return storeNothing(error, "PAM: image size out of range");
  const int64_t sampleBytes = h.maxval == 255 ? 1 : 2;
  const uint64_t samples = uint64_t(h.width) * uint64_t(h.height) * uint64_t(h.depth);
  const uint64_t dataBytes = samples * uint64_t(sampleBytes);
  if (size - h.dataOffset < dataBytes) return storeNothing(error, "PAM: file is truncated");

  Image out;
  out.width = int32_t(h.width);
  out.height = int32_t(h.height);
  out.planes = int32_t(h.depth);
  out.sixteenBit = sampleBytes == 2;
  try {
    resizeHugePages(out.data, size_t(dataBytes));
  } catch (const std::bad_alloc&) {
    return storeNothing(error, "PAM: out of memory");
  }
  const uint8_t* src = bytes + h.dataOffset;
  if (!out.sixteenBit) {
    std::memcpy(out.data.data(), src, size_t(dataBytes));
  } else {
    uint8_t* dst = out.data.data();
    for (uint64_t i = 0; i < samples; ++i) {
      uint32_t v = loadBe16(src + 2 * i);
      if (v > uint32_t(h.maxval)) return storeNothing(error, "PAM: sample above MAXVAL");
      if (h.maxval == 65535) v = fileToHost16(v);
      dst[2 * i] = uint8_t(v);
      dst[2 * i + 1] = uint8_t(v >> 8);
    }
  }
  image = std::move(out);
  return true;
}

std::vector<uint8_t> encodePam(const Image& image) {
  const bool wide = image.sixteenBit;
  std::string header = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " + std::to_string(image.height) +
                       "\nDEPTH " + std::to_string(image.planes) + "\nMAXVAL " + (wide ? "32768" : "255") +
                       "\nTUPLTYPE " + (image.planes == 4 ? "RGB_ALPHA" : "RGB") + "\nENDHDR\n";
  const size_t dataBytes = size_t(image.rowBytes()) * size_t(image.height);
  std::vector<uint8_t> out;
  reserveHugePages(out, header.size() + dataBytes);
  out.assign(header.begin(), header.end());
  if (!wide) {
    out.insert(out.end(), image.data.begin(), image.data.begin() + dataBytes);
    return out;
  }
  size_t base = out.size();
  out.resize(base + dataBytes);
  for (size_t i = 0; i + 1 < dataBytes; i += 2) {
    uint32_t h = uint32_t(image.data[i]) | uint32_t(image.data[i + 1]) << 8;
    if (h > kHostWhite16) h = kHostWhite16;
    out[base + i] = uint8_t(h >> 8);
    out[base + i + 1] = uint8_t(h);
  }
  return out;
}

bool decodePgm(const uint8_t* bytes, size_t size, GrayImage& mask, std::string& error) {
  int64_t fields[3];
  size_t offset = 0;
  if (!parsePgmHeader(bytes, size, fields, offset, error)) return false;
  if (fields[2] != 255) return storeNothing(error, "PGM: only 8-bit masks (MAXVAL 255) are supported");
  if (!acceptableImageSize(fields[0], fields[1])) return storeNothing(error, "PGM: image size out of range");
  const uint64_t dataBytes = uint64_t(fields[0]) * uint64_t(fields[1]);
  if (size - offset < dataBytes) return storeNothing(error, "PGM: file is truncated");
  GrayImage out;
  out.width = int32_t(fields[0]);
  out.height = int32_t(fields[1]);
  try {
    out.data.assign(bytes + offset, bytes + offset + dataBytes);
  } catch (const std::bad_alloc&) {
    return storeNothing(error, "PGM: out of memory");
  }
  mask = std::move(out);
  return true;
}

std::vector<uint8_t> encodePgm(const GrayImage& mask) {
  std::string header = "P5\n" + std::to_string(mask.width) + " " + std::to_string(mask.height) + "\n255\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  out.insert(out.end(), mask.data.begin(), mask.data.begin() + size_t(mask.width) * size_t(mask.height));
  return out;
}

// A header longer than this is not read further.
static constexpr uint64_t kMaxHeaderBytes = 1 << 16;

// How many bytes a PAM file needs, from what has been read of it: its header
// and the data the header declares; only more header while it is incomplete.
// A header the decoder will refuse needs nothing more.
static uint64_t pamBytesNeeded(const std::vector<uint8_t>& bytes) {
  PamHeader h;
  std::string ignored;
  if (bytes.size() < 3) return kMaxHeaderBytes;
  if (!parsePamHeader(bytes.data(), bytes.size(), h, ignored))
    return bytes.size() < kMaxHeaderBytes && ignored == "PAM header ends before ENDHDR" ? kMaxHeaderBytes : 0;
  if (!acceptableImageSize(h.width, h.height) || h.depth < 1 || h.depth > 4) return 0;
  return h.dataOffset + uint64_t(h.width) * uint64_t(h.height) * uint64_t(h.depth) * (h.maxval > 255 ? 2 : 1);
}

// The same for a PGM mask: three numbers, then width x height bytes.
static uint64_t pgmBytesNeeded(const std::vector<uint8_t>& bytes) {
  int64_t fields[3];
  size_t offset = 0;
  std::string ignored;
  if (!parsePgmHeader(bytes.data(), bytes.size(), fields, offset, ignored))
    return bytes.size() < kMaxHeaderBytes ? kMaxHeaderBytes : 0;
  if (!acceptableImageSize(fields[0], fields[1])) return 0;
  return offset + uint64_t(fields[0]) * uint64_t(fields[1]);
}

bool readPam(const std::string& path, Image& image, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!readFileBytes(path, bytes, error, pamBytesNeeded)) return false;
  if (!decodePam(bytes.data(), bytes.size(), image, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool writePam(const std::string& path, const Image& image, std::string& error) {
  if ((image.planes != 3 && image.planes != 4) || !acceptableImageSize(image.width, image.height) ||
      image.data.size() < size_t(image.rowBytes()) * size_t(image.height)) {
    return storeNothing(error, "PAM: inconsistent image");
  }
  return writeFileBytes(path, encodePam(image), error);
}

bool readPgm(const std::string& path, GrayImage& mask, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!readFileBytes(path, bytes, error, pgmBytesNeeded)) return false;
  if (!decodePgm(bytes.data(), bytes.size(), mask, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool writePgm(const std::string& path, const GrayImage& mask, std::string& error) {
  if (!acceptableImageSize(mask.width, mask.height) || mask.data.size() < size_t(mask.width) * size_t(mask.height)) {
    return storeNothing(error, "PGM: inconsistent mask");
  }
  return writeFileBytes(path, encodePgm(mask), error);
}

}  // namespace lumivex

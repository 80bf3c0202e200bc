#pragma once
// A real photo of 1000 x 700 rendered with every texture mode at a fit factor
// above 1 (1.17: radii scaled as in a final render of a large image), and the
// checked-in digests of the engine's bytes for it. The native engine, the x64
// module and the x86 module must all give these bytes.
//
// The photo is the middle 500 x 350 band of tests/fixtures/samples/tulips.png
// (converted to PAM at build time), doubled in both directions by integer
// linear interpolation. The settings keep the radii small so that the
// emulated 32-bit tree can afford the renders; they exercise the line
// blend's powers, the textures' cosines, the rays' sines and cosines and
// both tone curves on every pixel.
//
// To regenerate after an intended change of the effect:
//   LUMIVEX_UPDATE_GOLDEN=1 build/native/tests/cli_tests --gtest_filter='TexturePhoto*'
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/presets/factory_presets.h"
#include "engine/settings/settings_record.h"
#include "imageio/pam.h"

namespace lumivex {
namespace texture_photo {

constexpr int kTextureModes = 8;  // modes 0..7; 8 and above leave the lines as they are

inline std::string digestPath() {
  return std::string(LUMIVEX_SOURCE_DIR) + "/tests/fixtures/golden/texture-modes-1000x700.txt";
}

inline bool updating() {
  const char* v = std::getenv("LUMIVEX_UPDATE_GOLDEN");
  return v && *v == '1';
}

// out[2i] = in[i], out[2i + 1] = (in[i] + in[i + 1] + 1) / 2, the last sample repeated.
inline uint8_t between(const uint8_t* a, const uint8_t* b) { return uint8_t((*a + *b + 1) / 2); }

inline bool largePhoto(Image& photo, std::string& error) {
  Image source;
  if (!readPam(std::string(LUMIVEX_BINARY_DIR) + "/fixtures/tulips.pam", source, error)) return false;
  if (source.width != 500 || source.height != 500 || source.planes != 3 || source.sixteenBit) {
    error = "tulips.pam: expected 500 x 500 8-bit RGB";
    return false;
  }
  const int top = 75, rows = 350, width = 500;
  Image wide;  // 1000 x 350
  wide.width = 2 * width;
  wide.height = rows;
  wide.data.resize(size_t(wide.rowBytes()) * rows);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = source.data.data() + size_t(source.rowBytes()) * (top + y);
    uint8_t* out = wide.data.data() + size_t(wide.rowBytes()) * y;
    for (int x = 0; x < width; ++x) {
      const int next = x + 1 < width ? x + 1 : x;
      for (int c = 0; c < 3; ++c) {
        out[6 * x + c] = in[3 * x + c];
        out[6 * x + 3 + c] = between(&in[3 * x + c], &in[3 * next + c]);
      }
    }
  }
  photo = Image{};
  photo.width = wide.width;
  photo.height = 2 * rows;
  photo.data.resize(size_t(photo.rowBytes()) * photo.height);
  const size_t rowBytes = size_t(wide.rowBytes());
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = wide.data.data() + rowBytes * y;
    const uint8_t* below = wide.data.data() + rowBytes * (y + 1 < rows ? y + 1 : y);
    uint8_t* even = photo.data.data() + rowBytes * (2 * y);
    uint8_t* odd = even + rowBytes;
    for (size_t i = 0; i < rowBytes; ++i) {
      even[i] = in[i];
      odd[i] = between(&in[i], &below[i]);
    }
  }
  return true;
}

// GLOW_WIRE with both line modes, small radii, bent tone curves and a strong
// texture of the given mode.
inline std::vector<uint8_t> textureRecord(int mode, bool mark) {
  std::vector<uint8_t> record(kRecordLength);
  factoryPresetRecord(kDefaultPresetIndex, record.data());
  int32_t values[kParameterCount] = {};
  unpackRecord(record.data(), values);
  values[6] = values[7] = 1;                    // line creation mode: black and white
  values[10] = values[11] = 30 | (20 << 9);     // line width: draft 30, fine 20
  values[12] = values[13] = 12;                 // fractal radius: kernel radius 6, scaled 7
  values[16] = 62 | (20 << 9);                  // depth left
  values[17] = 37 | (10 << 9);                  // depth right
  values[22] = 80;                              // noise
  values[23] = mode;                            // noise mode
  packRecord(values, record.data());
  sealRecord(record.data(), mark);
  return record;
}

inline uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

inline std::string caseName(int mode) { return "noise-mode-" + std::to_string(mode); }

inline std::map<std::string, uint64_t> readDigests() {
  std::map<std::string, uint64_t> digests;
  std::ifstream in(digestPath());
  std::string name, hex;
  while (in >> name >> hex) digests[name] = std::stoull(hex, nullptr, 16);
  return digests;
}

inline std::string hexDigest(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

}  // namespace texture_photo
}  // namespace lumivex

#pragma once
// PAM (P7, RGB or RGB_ALPHA) images and PGM (P5, 8-bit) masks: the lossless
// interchange of the test host and the tests. 8-bit images are MAXVAL 255;
// 16-bit images are MAXVAL 32768 with the host's samples as they are
// (MAXVAL 65535 is read too and converted to the host's scale).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imageio/gray_image.h"
#include "imageio/image.h"

namespace lumivex {

bool decodePam(const uint8_t* bytes, size_t size, Image& image, std::string& error);
std::vector<uint8_t> encodePam(const Image& image);

bool decodePgm(const uint8_t* bytes, size_t size, GrayImage& mask, std::string& error);
std::vector<uint8_t> encodePgm(const GrayImage& mask);

bool readPam(const std::string& path, Image& image, std::string& error);
bool writePam(const std::string& path, const Image& image, std::string& error);
bool readPgm(const std::string& path, GrayImage& mask, std::string& error);
bool writePgm(const std::string& path, const GrayImage& mask, std::string& error);

}  // namespace lumivex

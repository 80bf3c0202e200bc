#pragma once
// File codecs: the system's libpng, libjpeg and libtiff in native builds,
// the Windows Imaging Component on Windows (codecs/wic_codecs.cpp). Images
// come out in host layout: 8-bit, or 16-bit at the host's scale.
#include <string>

#include "imageio/gray_image.h"
#include "imageio/image.h"

namespace lumivex {

bool readPng(const std::string& path, Image& image, std::string& error);
bool writePng(const std::string& path, const Image& image, std::string& error);
// A gray PNG of any bit depth as an 8-bit mask; colour PNGs are refused.
bool readPngGray(const std::string& path, GrayImage& mask, std::string& error);

bool readJpeg(const std::string& path, Image& image, std::string& error);
// JPEG carries 8-bit RGB only: 16-bit samples are reduced, alpha is left out.
bool writeJpeg(const std::string& path, const Image& image, std::string& error);

bool readTiff(const std::string& path, Image& image, std::string& error);
bool writeTiff(const std::string& path, const Image& image, std::string& error);

}  // namespace lumivex

#pragma once
// Image files chosen by their extension: .pam (and .pgm, read as gray),
// .png, .jpg/.jpeg and .tif/.tiff.
#include <string>

#include "imageio/gray_image.h"
#include "imageio/image.h"

namespace lumivex {

enum class ImageFormat { Unknown, Pam, Pgm, Png, Jpeg, Tiff };

ImageFormat formatFromPath(const std::string& path);
const char* formatName(ImageFormat format);
// Whether this build can read or write the format.
bool formatAvailable(ImageFormat format);

bool readImage(const std::string& path, Image& image, std::string& error);
// Writes image as format to path; format usually comes from another name
// (the final name of a file written under a temporary one).
bool writeImage(const std::string& path, ImageFormat format, const Image& image, std::string& error);
// A selection mask: PGM, or a gray PNG in native builds.
bool readMask(const std::string& path, GrayImage& mask, std::string& error);

}  // namespace lumivex

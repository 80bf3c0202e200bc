#pragma once
// Writing an output file so that no reader ever sees it half written: the
// image goes to a temporary file in the same folder, renamed at the end.
#include <string>

#include "imageio/image.h"
#include "imageio/image_file.h"

namespace lumivex {

bool writeImageSafely(const std::string& path, ImageFormat format, const Image& image, std::string& error);

}  // namespace lumivex

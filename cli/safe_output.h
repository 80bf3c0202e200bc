#pragma once
// Writing an output file so that no reader ever sees it half written: the
// image goes to a temporary file in the same folder, renamed at the end.
#include <string>

#include "imageio/image.h"
#include "imageio/image_file.h"

namespace lumivex {

// Whether a file can be created in `folder` ("" is the current folder): tried
// with a temporary file, so that a render is never made for nothing.
bool folderAcceptsFiles(const std::string& folder, std::string& error);

// The folder part of a path ("" when it has none).
std::string folderOf(const std::string& path);

bool writeImageSafely(const std::string& path, ImageFormat format, const Image& image, std::string& error);

}  // namespace lumivex

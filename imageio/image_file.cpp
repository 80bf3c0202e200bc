#include "imageio/image_file.h"

#include <cctype>

#include "imageio/image_limits.h"
#include "imageio/pam.h"
#include "imageio/sample_rows.h"
#ifdef LUMIVEX_HAVE_CODECS
#include "imageio/codecs/codecs.h"
#endif

namespace lumivex {

namespace {

std::string lowerExtension(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool unsupported(const std::string& path, ImageFormat format, std::string& error) {
  if (format == ImageFormat::Unknown) {
    error = path + ": unsupported file type (use .pam, .png, .jpg or .tif)";
  } else {
    error = path + ": " + formatName(format) + " files are not supported by this build (use .pam)";
  }
  return false;
}

bool readPgmAsImage(const std::string& path, Image& image, std::string& error) {
  GrayImage gray;
  if (!readPgm(path, gray, error)) return false;
  Image out;
  out.width = gray.width;
  out.height = gray.height;
  out.planes = 3;
  out.data = std::move(gray.data);
  out.data.resize(size_t(out.rowBytes()) * size_t(out.height));
  expandGrayRow(out.data.data(), size_t(out.width) * size_t(out.height), 1, 1);
  image = std::move(out);
  return true;
}

bool consistent(const Image& image) {
  return (image.planes == 3 || image.planes == 4) && acceptableImageSize(image.width, image.height) &&
         image.data.size() >= size_t(image.rowBytes()) * size_t(image.height);
}

}  // namespace

ImageFormat formatFromPath(const std::string& path) {
  const std::string ext = lowerExtension(path);
  if (ext == "pam") return ImageFormat::Pam;
  if (ext == "pgm") return ImageFormat::Pgm;
  if (ext == "png") return ImageFormat::Png;
  if (ext == "jpg" || ext == "jpeg") return ImageFormat::Jpeg;
  if (ext == "tif" || ext == "tiff") return ImageFormat::Tiff;
  return ImageFormat::Unknown;
}

const char* formatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Pam: return "PAM";
    case ImageFormat::Pgm: return "PGM";
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Tiff: return "TIFF";
    case ImageFormat::Unknown: break;
  }
  return "unknown";
}

bool formatAvailable(ImageFormat format) {
  switch (format) {
    case ImageFormat::Pam:
    case ImageFormat::Pgm: return true;
    case ImageFormat::Png:
    case ImageFormat::Jpeg:
    case ImageFormat::Tiff:
#ifdef LUMIVEX_HAVE_CODECS
      return true;
#else
      return false;
#endif
    case ImageFormat::Unknown: break;
  }
  return false;
}

bool readImage(const std::string& path, Image& image, std::string& error) {
  switch (formatFromPath(path)) {
    case ImageFormat::Pam: return readPam(path, image, error);
    case ImageFormat::Pgm: return readPgmAsImage(path, image, error);
#ifdef LUMIVEX_HAVE_CODECS
    case ImageFormat::Png: return readPng(path, image, error);
    case ImageFormat::Jpeg: return readJpeg(path, image, error);
    case ImageFormat::Tiff: return readTiff(path, image, error);
#endif
    default: return unsupported(path, formatFromPath(path), error);
  }
}

bool writeImage(const std::string& path, ImageFormat format, const Image& image, std::string& error) {
  if (!consistent(image)) {
    error = "internal error: inconsistent image";
    return false;
  }
  switch (format) {
    case ImageFormat::Pam: return writePam(path, image, error);
#ifdef LUMIVEX_HAVE_CODECS
    case ImageFormat::Png: return writePng(path, image, error);
    case ImageFormat::Jpeg: return writeJpeg(path, image, error);
    case ImageFormat::Tiff: return writeTiff(path, image, error);
#endif
    case ImageFormat::Pgm:
      error = path + ": PGM is for masks only; write .pam, .png, .jpg or .tif";
      return false;
    default: return unsupported(path, format, error);
  }
}

bool readMask(const std::string& path, GrayImage& mask, std::string& error) {
  switch (formatFromPath(path)) {
    case ImageFormat::Pgm: return readPgm(path, mask, error);
#ifdef LUMIVEX_HAVE_CODECS
    case ImageFormat::Png: return readPngGray(path, mask, error);
#endif
    default:
      error = path + ": a mask must be a PGM file" +
              std::string(formatAvailable(ImageFormat::Png) ? " or a gray PNG" : "");
      return false;
  }
}

}  // namespace lumivex

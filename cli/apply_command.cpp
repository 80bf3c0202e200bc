// lumivex apply IN OUT: the module's final render over an image file.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "cli/render_image.h"
#include "cli/safe_output.h"
#include "engine/settings_record.h"
#include "imageio/gray_image.h"
#include "imageio/image_file.h"
#include "imageio/image_limits.h"

namespace lumivex {

namespace {

bool checkOutputFormat(const std::string& path, ImageFormat& format, std::string& error) {
  format = formatFromPath(path);
  if (format == ImageFormat::Unknown || format == ImageFormat::Pgm) {
    error = path + ": unsupported output type (use .pam, .png, .jpg or .tif)";
    return false;
  }
  if (!formatAvailable(format)) {
    error = path + ": " + formatName(format) + " files are not supported by this build (use .pam)";
    return false;
  }
  return true;
}

bool loadMask(const std::string& path, const Image& image, GrayImage& mask, std::string& error) {
  if (!readMask(path, mask, error)) return false;
  if (mask.width != image.width || mask.height != image.height) {
    error = path + ": mask is " + std::to_string(mask.width) + "x" + std::to_string(mask.height) + ", image is " +
            std::to_string(image.width) + "x" + std::to_string(image.height);
    return false;
  }
  return true;
}

int fail(const std::string& message) {
  reportError(message);
  return kExitFailed;
}

}  // namespace

int runApply(int argc, char** argv) {
  CliOptions options;
  std::string error;
  if (!parseOptions(argc, argv, 2, kOptPreset | kOptPresetFile | kOptRecord | kOptSet | kOptMask | kOptQuiet | kOptMaxPixels,
                    options,
                    error)) {
    reportError(error);
    return kExitUsage;
  }
  if (options.positional.size() != 2) {
    reportError(
        "usage: lumivex apply IN OUT [--preset NAME [--preset-file FILE.reg] | --record FILE] [--set FIELD=VALUE]... "
        "[--mask FILE] [--max-pixels N]");
    return kExitUsage;
  }
  const std::string& inPath = options.positional[0];
  const std::string& outPath = options.positional[1];

  if (!options.maxPixels.empty()) {
    char* end = nullptr;
    const long long limit = std::strtoll(options.maxPixels.c_str(), &end, 10);
    if (*end != '\0' || limit < 1) return fail("--max-pixels needs a positive number of pixels");
    setPixelLimit(limit);
  }
  uint8_t record[kRecordLength];
  ImageFormat outFormat;
  if (!buildRecord(options, record, error) || !checkOutputFormat(outPath, outFormat, error)) return fail(error);

  Image image;
  if (!readImage(inPath, image, error)) return fail(error);
  GrayImage mask;
  if (!options.maskFile.empty() && !loadMask(options.maskFile, image, mask, error)) return fail(error);

  Image result;
  result.width = image.width;
  result.height = image.height;
  result.planes = image.planes;
  result.sixteenBit = image.sixteenBit;
  try {
    result.data.resize(image.data.size());
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }

  ProgressBar progress(!options.quiet && stderrIsTerminal());
  const int16_t status = renderImage(image, result.data.data(), &mask, record, &progress);
  progress.finish();
  if (status == userCanceledErr) return fail("interrupted; " + outPath + " not written");
  if (status != noErr) return fail("out of memory rendering " + inPath);

  if (outFormat == ImageFormat::Jpeg && result.planes == 4 && !options.quiet)
    std::fprintf(stderr, "lumivex: note: JPEG has no alpha plane; %s is written without it\n", outPath.c_str());
  if (!writeImageSafely(outPath, outFormat, result, error)) return fail(error);
  return kExitOk;
}

}  // namespace lumivex

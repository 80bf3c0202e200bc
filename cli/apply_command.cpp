// lumivex apply IN OUT, and IN... --out-dir DIR: the module's final render
// over image files.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <new>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "cli/render_image.h"
#include "cli/safe_output.h"
#include "engine/presets/preset_names.h"
#include "engine/settings/settings_record.h"
#include "imageio/gray_image.h"
#include "imageio/image_file.h"
#include "imageio/image_limits.h"
#include "platform/huge_pages.h"
#include "platform/worker_pool.h"

namespace lumivex {

namespace {

// Goes by the path alone, so it can run before any pixel is read. PGM is a known format but is
// refused as output.
bool checkOutputFormat(const std::string& path, ImageFormat& format, std::string& error) {
  format = formatFromPath(path);
  if (format == ImageFormat::Unknown || format == ImageFormat::Pgm) {
    error = path + ": unsupported output type (use .pam, .png, .jpg or .tif)";
    return false;
  }
  // A format can be known by its extension and still be absent from this build, hence a second
  // test with its own message.
  if (!formatAvailable(format)) {
    error = path + ": " + formatName(format) + " files are not supported by this build (use .pam)";
    return false;
  }
  return true;
}

// The mask has to match the image exactly in width and height; it is not scaled. The error names
// both sizes.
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

// Borrows everything it holds. runApply keeps the options, record and progress bar on its stack
// until the rendering functions return.
struct ApplyJob {
  const CliOptions& options;
  const uint8_t* record;
  ProgressBar& progress;
};

// An input file as read: the image and the mask for it, or why not.
struct LoadedInput {
  Image image;
  GrayImage mask;
  std::string error;
  bool ok = false;
};

// Stops at the first failure, so `error` belongs to the step that failed. Without a mask file the
// mask stays as constructed. In a batch the mask is read again for each input, as each has to be
// checked against it.
LoadedInput loadInput(const CliOptions& options, const std::string& inPath) {
  LoadedInput in;
  in.ok = readImage(inPath, in.image, in.error) &&
          (options.maskFile.empty() || loadMask(options.maskFile, in.image, in.mask, in.error));
  return in;
}

// The next input of a batch is read while this one renders, where there is a
// core to spare: reading is one thread's work. With one worker, or when no
// thread can be started, it is read when its turn comes.
std::future<LoadedInput> loadAhead(const CliOptions& options, const std::string& inPath) {
  // The path is copied because the read may outlast the caller's use of it. The options are held
  // by reference and have to outlive the future; one from std::async with a thread waits for that
  // thread when destroyed, so leaving applyBatch early keeps to this.
  const auto load = [&options, inPath] { return loadInput(options, inPath); };
  if (workerCount() > 1) {
    try {
      return std::async(std::launch::async, load);
    } catch (const std::exception&) {
      // No thread to spare: read it in turn.
    }
  }
  // A deferred load runs inside get() on the calling thread, so applyBatch needs no separate path
  // for it.
  return std::async(std::launch::deferred, load);
}

// A loaded input rendered to one output; false with `error` set when it failed.
bool renderAndWrite(const ApplyJob& job, const LoadedInput& in, const std::string& inPath,
                    const std::string& outPath, ImageFormat outFormat, std::string& error) {
  const Image& image = in.image;
  const GrayImage& mask = in.mask;
  Image result;
  result.width = image.width;
  result.height = image.height;
  result.planes = image.planes;
  result.sixteenBit = image.sixteenBit;
  try {
    // Running out of memory here becomes an error for this file, and a batch can go on with the
    // next.
    resizeHugePages(result.data, image.data.size());
  } catch (const std::bad_alloc&) {
    error = "out of memory for " + inPath;
    return false;
  }
  const int16_t status = renderImage(image, result.data.data(), &mask, job.record, &job.progress);
  // Tested before the general failure, which would otherwise report an interruption as a lack of
  // memory. Nothing has been written to the output path at this point.
  if (status == userCanceledErr) {
    error = "interrupted; " + outPath + " not written";
    return false;
  }
  if (status != noErr) {
    error = "out of memory rendering " + inPath;
    return false;
  }
  if (outFormat == ImageFormat::Jpeg && result.planes == 4 && !job.options.quiet) {
    job.progress.finish();
    std::fprintf(stderr, "lumivex: note: JPEG has no alpha plane; %s is written without it\n", outPath.c_str());
  }
  return writeImageSafely(outPath, outFormat, result, error);
}

// One input to one output; false with `error` set when it failed.
bool applyOne(const ApplyJob& job, const std::string& inPath, const std::string& outPath, ImageFormat outFormat,
              std::string& error) {
  const LoadedInput in = loadInput(job.options, inPath);
  if (!in.ok) {
    error = in.error;
    return false;
  }
  return renderAndWrite(job, in, inPath, outPath, outFormat, error);
}

// Cuts by length, so it relies on folderOf returning the leading part of the path unchanged.
std::string fileNameOf(const std::string& path) { return path.substr(folderOf(path).size()); }

bool samePath(const std::string& a, const std::string& b) {
#ifdef _WIN32
  return ansiEqualIgnoringCase(a, b);
#else
  return a == b;
#endif
}

// Every input into DIR under its own file name: each file that fails gets
// one line, the others go on; the exit code says whether any failed.
int applyBatch(const ApplyJob& job, const std::string& dir) {
  std::string error;
  if (!folderAcceptsFiles(dir, error)) return fail(error);
  // back() needs a non-empty dir, which holds because runApply chooses batch mode only for a
  // non-empty --out-dir. "out" becomes "out/", while "out/" stays as it is.
  const std::string folder = dir.back() == '/' || dir.back() == '\\' ? dir : dir + "/";
  const std::vector<std::string>& inputs = job.options.positional;
  std::vector<std::string> written;
  int failed = 0;
  // inputs[0] exists because runApply has refused a batch without inputs.
  std::future<LoadedInput> ahead = loadAhead(job.options, inputs[0]);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string& inPath = inputs[i];
    const LoadedInput in = ahead.get();
    // get() has used up the future, so it is replaced here, before the render starts. At most two
    // loaded inputs are held at once: this one and the next.
    if (i + 1 < inputs.size()) ahead = loadAhead(job.options, inputs[i + 1]);
    const std::string outPath = folder + fileNameOf(inPath);
    job.progress.startFile(static_cast<int>(i), static_cast<int>(inputs.size()));
    ImageFormat outFormat;
    bool ok = checkOutputFormat(outPath, outFormat, error);
    if (ok && samePath(outPath, inPath)) {
      error = inPath + ": the output would replace the input";
      ok = false;
    }
    // Only outputs that were really written count. With a/x.png and b/x.png, the second is refused
    // if the first succeeded, but may take the name if the first failed.
    for (const std::string& earlier : written) {
      if (ok && samePath(earlier, outPath)) {
        error = inPath + ": " + outPath + " is the output of an earlier input";
        ok = false;
      }
    }
    // Looked at after the name checks, so a bad output name is reported ahead of a read error.
    if (ok && !in.ok) {
      error = in.error;
      ok = false;
    }
    if (ok) ok = renderAndWrite(job, in, inPath, outPath, outFormat, error);
    if (!ok) {
      job.progress.finish();
      reportError(error);
      ++failed;
      // An interrupted render comes back as a failure like any other. This test ends the batch
      // instead of starting on the next input.
      if (job.progress.abortRequested()) break;
      continue;
    }
    written.push_back(outPath);
  }
  job.progress.finish();
  return failed == 0 ? kExitOk : kExitFailed;
}

const char* const kApplyUsage =
    "usage: lumivex apply IN OUT [options] or lumivex apply IN... --out-dir DIR [options] (see lumivex --help)";

}  // namespace

int runApply(int argc, char** argv) {
  CliOptions options;
  std::string error;
  if (!parseOptions(argc, argv, 2,
                    kOptPreset | kOptPresetFile | kOptRecord | kOptSet | kOptMask | kOptQuiet | kOptOutDir |
                        kOptMaxPixels,
                    options, error)) {
    reportError(error);
    return kExitUsage;
  }
  const bool batch = !options.outDir.empty();
  // A batch takes one or more inputs; otherwise there have to be exactly two paths.
  if (batch ? options.positional.empty() : options.positional.size() != 2) {
    reportError(kApplyUsage);
    return kExitUsage;
  }
  if (!options.maxPixels.empty()) {
    char* end = nullptr;
    const long long limit = std::strtoll(options.maxPixels.c_str(), &end, 10);
    // The whole text has to be a number: "12x" and "1e6" stop at the letter and are refused, as
    // are "0" and "-5".
    if (*end != '\0' || limit < 1) return fail("--max-pixels needs a positive number of pixels");
    setPixelLimit(limit);
  }
  uint8_t record[kRecordLength];
  if (!buildRecord(options, record, error)) return fail(error);
  ProgressBar progress(!options.quiet && stderrIsTerminal());
  const ApplyJob job{options, record, progress};
  if (batch) return applyBatch(job, options.outDir);

  const std::string& inPath = options.positional[0];
  const std::string& outPath = options.positional[1];
  ImageFormat outFormat;
  // Both checks come before the input is read, so an output that cannot be written does not cost a
  // full render first.
  if (!checkOutputFormat(outPath, outFormat, error) || !folderAcceptsFiles(folderOf(outPath), error))
    return fail(error);
  const bool ok = applyOne(job, inPath, outPath, outFormat, error);
  // Closes the bar before fail prints its line.
  progress.finish();
  return ok ? kExitOk : fail(error);
}

}  // namespace lumivex

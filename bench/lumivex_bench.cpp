// Render times of the default preset: final renders at three sizes, one
// preview-sized render as the dialog makes it, and the re-render after a
// change of mix, which finds the four kernels clean. With --families, the
// final render time of every factory preset, summed per preset family.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/render_image.h"
#include "engine/factory_presets.h"
#include "engine/render_job.h"
#include "engine/render_state.h"
#include "engine/settings_record.h"
#include "engine/worker_pool.h"
#include "engine/working_buffers.h"
#include "imageio/image_file.h"

namespace lumivex {
namespace {

constexpr int kMixElement = 20;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of all threads: on a shared, busy machine it says more
// than the wall clock.
double cpuSecondsSince(std::clock_t start) { return double(std::clock() - start) / CLOCKS_PER_SEC; }

struct Timing {
  double wall = 1e30;
  double cpu = 1e30;
};

// The sample photo repeated to width x height.
Image tiled(const Image& tile, int32_t width, int32_t height) {
  Image image;
  image.width = width;
  image.height = height;
  image.planes = tile.planes;
  image.data.resize(size_t(image.rowBytes()) * size_t(height));
  const size_t pixel = size_t(tile.planes);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = tile.data.data() + size_t(tile.rowBytes()) * size_t(y % tile.height);
    uint8_t* dst = image.data.data() + size_t(image.rowBytes()) * size_t(y);
    for (int32_t x = 0; x < width; ++x) std::memcpy(dst + pixel * size_t(x), src + pixel * size_t(x % tile.width), pixel);
  }
  return image;
}

Timing timeFinalRender(const Image& image, int runs, const uint8_t* record = nullptr) {
  std::vector<uint8_t> out(image.data.size());
  Timing best;
  for (int i = 0; i < runs; ++i) {
    const Clock::time_point start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    if (renderImage(image, out.data(), nullptr, record) != noErr) {
      std::fprintf(stderr, "lumivex_bench: render failed\n");
      std::exit(1);
    }
    best.wall = std::min(best.wall, secondsSince(start));
    best.cpu = std::min(best.cpu, cpuSecondsSince(cpuStart));
  }
  return best;
}

// The dialog as far as an interactive render needs it: a Fit preview whose
// reduced source is the image itself, and widgets that hold the values.
class BenchDialog : public InteractiveHost {
 public:
  BenchDialog(const Image& image, const uint8_t* record) : output_(image.data.size()) {
    surface_.source = image.data.data();
    surface_.output = output_.data();
    surface_.width = image.width;
    unpackRecord(record, values_);
  }
  PreviewSurface& preview() override { return surface_; }
  void advanceProgress(int32_t) override {}
  int pollInput() override { return 0; }
  bool takePreviewOnRequest() override { return false; }
  void setPreviewToggleOn() override { values_[0] = 2; }
  bool hasCanvas() override { return true; }
  int32_t widgetValue(int element) override { return values_[element]; }
  void setWidgetValue(int element, int32_t value) override { values_[element] = value; }
  void setScaleSelectorsInput(bool) override {}
  void syncView() override {}
  void renderFinished() override {}
  void requestRepaint() override {}
  uint32_t tickCount() override { return 0; }

 private:
  PreviewSurface surface_;
  std::vector<uint8_t> output_;
  int32_t values_[kParameterCount] = {};
};

struct PreviewTimes {
  Timing first;
  Timing afterMix;
};

PreviewTimes timePreviewRenders(const Image& image) {
  gRenderState = RenderState{};
  resetKernelsForRun();
  gRenderState.imageWidth = image.width;
  gRenderState.imageHeight = image.height;
  gRenderState.previewWidth = int16_t(image.width);
  gRenderState.fitFactor = 1.0;
  gRenderState.previewScale = kScaleFit;

  HostImage host;
  host.inData = image.data.data();
  host.width = image.width;
  host.height = image.height;
  host.inRowBytes = image.rowBytes();

  auto context = std::make_unique<RenderContext>();
  auto job = std::make_unique<RenderJob>();
  factoryPresetRecord(kDefaultPresetIndex, context->workingBlock);
  BenchDialog dialog(image, context->workingBlock);
  context->planes = image.planes;
  context->host = &host;
  context->interactive = &dialog;
  initRenderJob(*job, context.get());
  WorkingBuffers buffers;
  if (!buffers.allocate(gRenderState.previewWidth, image.width, image.height)) {
    std::fprintf(stderr, "lumivex_bench: out of memory\n");
    std::exit(1);
  }
  std::memcpy(job->buffers, buffers.buffers, sizeof job->buffers);

  PreviewTimes times;
  Clock::time_point start = Clock::now();
  std::clock_t cpuStart = std::clock();
  runRender(*job);
  times.first = {secondsSince(start), cpuSecondsSince(cpuStart)};
  dialog.setWidgetValue(kMixElement, dialog.widgetValue(kMixElement) - 30);
  start = Clock::now();
  cpuStart = std::clock();
  runRender(*job);
  times.afterMix = {secondsSince(start), cpuSecondsSince(cpuStart)};
  return times;
}

// A preset's family: its name without a trailing numbered or lettered
// variant (CRAYON_30 and SKETCH_X1 belong to CRAYON and SKETCH).
std::string presetFamily(const std::string& name) {
  const size_t cut = name.rfind('_');
  if (cut == std::string::npos) return name;
  const std::string tail = name.substr(cut + 1);
  const bool variant = tail.size() == 1 || tail.find_first_of("0123456789") != std::string::npos;
  return variant ? name.substr(0, cut) : name;
}

// Processor time is the figure to compare: the wall clock on a shared
// machine mostly measures the neighbours.
void timeFamilies(const Image& image, int runs) {
  std::printf("final render %dx%d per preset family (best of %d per preset):\n", image.width, image.height, runs);
  double totalCpu = 0, totalWall = 0;
  for (int first = 0; first < kFactoryPresetCount;) {
    const std::string family = presetFamily(kFactoryPresets[first].resourceName);
    int last = first;
    while (last + 1 < kFactoryPresetCount && presetFamily(kFactoryPresets[last + 1].resourceName) == family) ++last;
    double cpu = 0, wall = 0;
    for (int i = first; i <= last; ++i) {
      uint8_t record[kRecordLength];
      factoryPresetRecord(i, record);
      const Timing t = timeFinalRender(image, runs, record);
      cpu += t.cpu;
      wall += t.wall;
    }
    std::printf("  %-14s %d preset%s  cpu %7.3f s  wall %7.3f s\n", family.c_str(), last - first + 1,
                last > first ? "s" : " ", cpu, wall);
    std::fflush(stdout);
    totalCpu += cpu;
    totalWall += wall;
    first = last + 1;
  }
  std::printf("  all presets            cpu %7.3f s  wall %7.3f s\n", totalCpu, totalWall);
}

int run(int argc, char** argv) {
  int runs = 1;
  bool families = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--families") == 0) {
      families = true;
    } else {
      std::fprintf(stderr,
                   "usage: lumivex_bench [--runs N] [--families]   (best of N final renders per size or preset)\n");
      return 2;
    }
  }
  const std::string samplePath = std::string(LUMIVEX_SAMPLES_DIR) + "/tulips.png";
  Image tile;
  std::string error;
  if (!readImage(samplePath, tile, error)) {
    std::fprintf(stderr, "lumivex_bench: %s\n", error.c_str());
    return 1;
  }
  const char* threadsEnv = std::getenv("LUMIVEX_THREADS");
  std::printf("lumivex_bench: default preset (%s), source %s tiled\n", kFactoryPresets[kDefaultPresetIndex].resourceName,
              "tulips.png");
  std::printf("LUMIVEX_THREADS=%s, worker threads %d, cores %u, best of %d\n", threadsEnv ? threadsEnv : "(unset)",
              workerCount(), std::thread::hardware_concurrency(), runs);

  if (families) {
    timeFamilies(tiled(tile, 600, 400), runs);
    return 0;
  }
  const struct {
    int32_t width, height;
  } sizes[] = {{500, 500}, {1000, 1000}, {2000, 2000}};
  for (const auto& size : sizes) {
    const Image image = tiled(tile, size.width, size.height);
    const Timing t = timeFinalRender(image, runs);
    const double megapixels = double(size.width) * size.height / 1e6;
    std::printf("final render %4dx%-4d (%.2f MP): %8.3f s  %6.3f MP/s  (cpu %.3f s)\n", size.width, size.height,
                megapixels, t.wall, megapixels / t.wall, t.cpu);
    std::fflush(stdout);
  }
  const PreviewTimes preview = timePreviewRenders(tiled(tile, 900, 600));
  std::printf("preview render 900x600 (fit 1):      %8.3f s                (cpu %.3f s)\n", preview.first.wall,
              preview.first.cpu);
  std::printf("re-render after a change of mix:     %8.3f s                (cpu %.3f s)\n", preview.afterMix.wall,
              preview.afterMix.cpu);
  return 0;
}

}  // namespace
}  // namespace lumivex

int main(int argc, char** argv) { return lumivex::run(argc, argv); }

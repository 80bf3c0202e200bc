// Render times of the default preset on the sample photo tiled to size:
//  - final renders at 0.25, 1, 3 and 12 MP, with the time of each pass and
//    the peak memory beyond the image's own buffers;
//  - the dialog's preview (Fit 900x600 and 100 % of a 12 MP image): a first
//    render, then a re-render after a change of each kind;
//  - the engine against the plain per-pixel reference pipeline, with a check
//    that the bytes are the same;
// each with 1 and 2 worker threads. Times are processor time of all threads
// (the machine is shared; the wall clock is printed beside it), best of N.
// With --families: the final render of every factory preset at 0.25 MP on
// one thread, summed per preset family, and nothing else.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/render_image.h"
#include "engine/pipeline/final_render.h"
#include "engine/pipeline/pass_pipeline.h"
#include "engine/pipeline/preview_geometry.h"
#include "engine/pipeline/render_job.h"
#include "engine/pipeline/render_state.h"
#include "engine/pipeline/working_buffers.h"
#include "engine/presets/factory_presets.h"
#include "engine/settings/settings_record.h"
#include "engine/simd/form_table.h"
#include "engine/simd/kernel_dispatch.h"
#include "imageio/image_file.h"
#include "platform/worker_pool.h"

namespace lumivex {
namespace {

using Clock = std::chrono::steady_clock;

double cpuNow() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct Timing {
  double cpu = 1e30;
  double wall = 1e30;
  void keepBest(const Timing& t) {
    if (t.cpu < cpu) *this = t;
  }
};

struct Stopwatch {
  double cpu0 = cpuNow();
  Clock::time_point wall0 = Clock::now();
  Timing read() const { return {cpuNow() - cpu0, std::chrono::duration<double>(Clock::now() - wall0).count()}; }
};

// Peak resident memory since the last reset (Linux: VmHWM, reset through clear_refs).
void resetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
int64_t kibFromStatus(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + std::strlen(key));
  return 0;
}

// The engine's pipeline, timing each pass (processor time of all threads,
// since the pass joins its workers before it returns).
class TimedPipeline final : public PassPipeline {
 public:
  explicit TimedPipeline(PassPipeline& inner) : inner_(inner) {}
  double passCpu[kPassCount] = {};
  double prepareCpu = 0;
  int32_t prepareRender(RenderJob& job) override {
    std::fill(std::begin(passCpu), std::end(passCpu), 0.0);
    const double t0 = cpuNow();
    const int32_t result = inner_.prepareRender(job);
    prepareCpu = cpuNow() - t0;
    return result;
  }
  void renderRows(RenderJob& job, int32_t pass, int32_t rowBegin, int32_t rowEnd) override {
    const double t0 = cpuNow();
    inner_.renderRows(job, pass, rowBegin, rowEnd);
    if (pass >= 0 && pass < kPassCount) passCpu[pass] += cpuNow() - t0;
  }

 private:
  PassPipeline& inner_;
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

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

struct FinalResult {
  Timing time;
  double passCpu[kPassCount] = {};
  double peakBytesPerPixel = 0;
  uint64_t digest = 0;
};

FinalResult finalRender(const Image& image, int runs, PassPipeline& inner, const uint8_t* record = nullptr) {
  std::vector<uint8_t> out(image.data.size(), 0);
  FinalResult result;
  TimedPipeline timed(inner);
  for (int i = 0; i < runs; ++i) {
    resetPeakMemory();
    const int64_t before = kibFromStatus("VmRSS:");
    FinalRenderInput input;
    input.image.inData = image.data.data();
    input.image.outData = out.data();
    input.image.width = image.width;
    input.image.height = image.height;
    input.image.inRowBytes = image.rowBytes();
    input.image.outRowBytes = image.rowBytes();
    input.planes = image.planes;
    input.record = record;
    input.pipeline = &timed;
    const Stopwatch watch;
    if (renderFinal(input) != noErr) {
      std::fprintf(stderr, "lumivex_bench: render failed\n");
      std::exit(1);
    }
    const Timing t = watch.read();
    const int64_t peak = kibFromStatus("VmHWM:");
    if (t.cpu < result.time.cpu) {
      result.time = t;
      std::copy(std::begin(timed.passCpu), std::end(timed.passCpu), result.passCpu);
    }
    result.peakBytesPerPixel = double(peak - before) * 1024 / (double(image.width) * image.height);
  }
  result.digest = fnv1a(out);
  return result;
}

// The dialog as far as an interactive render needs it.
class BenchDialog : public InteractiveHost {
 public:
  BenchDialog(int32_t previewWidth, const uint8_t* record) : output_(size_t(previewWidth) * kPreviewHeight * 3) {
    source_ = tiledSource(previewWidth);
    surface_.source = source_.data();
    surface_.output = output_.data();
    surface_.width = previewWidth;
    unpackRecord(record, values_);
  }
  PreviewSurface& preview() override { return surface_; }
  void renderStarting() override {}
  void advanceProgress(int32_t) override {}
  int pollInput() override { return 0; }
  void renderFinished() override {}
  bool readControls(const uint8_t* layout, int32_t* parameters) override {
    forEachLayoutField(layout, [&](int element) { parameters[element] = values_[element]; });
    return true;
  }
  void showParameters(const uint8_t* layout, const int32_t* parameters) override {
    forEachLayoutField(layout, [&](int element) { values_[element] = parameters[element]; });
  }
  void syncView(ViewState&) override {}
  void allowViewChanges(bool) override {}
  // A control moved by the user.
  void change(int field, int32_t delta) { values_[field] += delta; }
  void requestRepaint() override {}
  uint32_t tickCount() override { return 0; }
  static Image* sourceTile;

 private:
  static std::vector<uint8_t> tiledSource(int32_t previewWidth) {
    return tiled(*sourceTile, previewWidth, kPreviewHeight).data;
  }
  PreviewSurface surface_;
  std::vector<uint8_t> source_, output_;
  int32_t values_[kParameterCount] = {};
};
Image* BenchDialog::sourceTile = nullptr;

struct Change {
  const char* what;
  int field;
  int32_t delta;
};

// A dialog session on `image` at `scale`: the first render, then one change
// of each kind (alternately up and down, best of `runs`).
void previewSession(const Image& image, int32_t scale, int runs, const std::vector<Change>& changes) {
  RenderState state;
  resetKernelsForRun();
  state.imageWidth = image.width;
  state.imageHeight = image.height;
  const PreviewGeometry geometry = computePreviewGeometry(image.width, image.height, state.previewWidth);
  state.previewWidth = geometry.previewWidth;
  state.fitFactor = geometry.fitFactor;
  state.view.previewScale = scale;

  HostImage host;
  host.inData = image.data.data();
  host.width = image.width;
  host.height = image.height;
  host.inRowBytes = image.rowBytes();

  auto context = std::make_unique<RenderContext>();
  auto job = std::make_unique<RenderJob>();
  factoryPresetRecord(kDefaultPresetIndex, context->workingBlock);
  BenchDialog dialog(geometry.previewWidth, context->workingBlock);
  context->planes = image.planes;
  context->host = &host;
  context->interactive = &dialog;
  context->state = &state;
  initRenderJob(*job, context.get());
  WorkingBuffers buffers;
  if (!buffers.allocate(state.previewWidth, geometry.previewWidth, kPreviewHeight)) {
    std::fprintf(stderr, "lumivex_bench: out of memory\n");
    std::exit(1);
  }
  std::memcpy(job->buffers, buffers.buffers, sizeof job->buffers);

  TimedPipeline timed(enginePipeline());
  const Stopwatch first;
  runRender(*job, timed);
  const Timing t = first.read();
  const char* scaleName = scale == kScaleFit ? "Fit" : "100%";
  std::printf("  %-4s %4dx%-4d first render          cpu %7.3f s  wall %7.3f s\n", scaleName,
              dialog.preview().imageColumns, dialog.preview().imageRows, t.cpu, t.wall);
  for (const Change& c : changes) {
    Timing best;
    double prepare = 0, passes[kPassCount] = {};
    for (int i = 0; i < runs; ++i) {
      const int32_t sign = i % 2 == 0 ? 1 : -1;
      dialog.change(c.field, sign * c.delta);
      const Stopwatch watch;
      runRender(*job, timed);
      const Timing t = watch.read();
      if (t.cpu < best.cpu) {
        prepare = timed.prepareCpu;
        std::copy(std::begin(timed.passCpu), std::end(timed.passCpu), passes);
      }
      best.keepBest(t);
    }
    std::printf("  %-4s after a change of %-18s cpu %7.3f s  wall %7.3f s   prepare %.3f, passes", scaleName, c.what,
                best.cpu, best.wall, prepare);
    for (double pass : passes) std::printf(" %.3f", pass);
    std::printf("\n");
  }
  std::fflush(stdout);
}

void printPasses(const double passCpu[kPassCount]) {
  std::printf("      passes cpu s:");
  for (int p = 0; p < kPassCount; ++p) std::printf(" %d:%.3f", p, passCpu[p]);
  std::printf("\n");
}

struct Size {
  const char* name;
  int32_t width, height;
};

// A preset's family: its name without a trailing numbered or lettered
// variant (CRAYON_30 and SKETCH_X1 belong to CRAYON and SKETCH).
std::string presetFamily(const std::string& name) {
  const size_t cut = name.rfind('_');
  if (cut == std::string::npos) return name;
  const std::string tail = name.substr(cut + 1);
  const bool variant = tail.size() == 1 || tail.find_first_of("0123456789") != std::string::npos;
  return variant ? name.substr(0, cut) : name;
}

void familyTimes(const Image& image, int runs) {
  setWorkerCount(1);
  std::printf("final render %dx%d per preset family, 1 thread, best of %d per preset:\n", image.width, image.height,
              runs);
  Timing total{0, 0};
  for (int first = 0; first < kFactoryPresetCount;) {
    const std::string family = presetFamily(kFactoryPresets[first].resourceName);
    int last = first;
    while (last + 1 < kFactoryPresetCount && presetFamily(kFactoryPresets[last + 1].resourceName) == family) ++last;
    Timing sum{0, 0};
    for (int i = first; i <= last; ++i) {
      uint8_t record[kRecordLength];
      factoryPresetRecord(i, record);
      const Timing t = finalRender(image, runs, enginePipeline(), record).time;
      sum.cpu += t.cpu;
      sum.wall += t.wall;
    }
    std::printf("  %-14s %d preset%s  cpu %7.3f s  wall %7.3f s\n", family.c_str(), last - first + 1,
                last > first ? "s" : " ", sum.cpu, sum.wall);
    std::fflush(stdout);
    total.cpu += sum.cpu;
    total.wall += sum.wall;
    first = last + 1;
  }
  std::printf("  all presets            cpu %7.3f s  wall %7.3f s\n", total.cpu, total.wall);
  setWorkerCount(0);
}

int usage() {
  std::fprintf(stderr,
               "usage: lumivex_bench [--runs N] [--max-mp M] [--threads LIST] [--no-final] [--no-preview] [--no-reference]\n"
               "       lumivex_bench --families [--runs N]\n"
               "  --runs N       best of N runs (default 1)\n"
               "  --max-mp M     leave out final renders above M megapixels (default 12)\n"
               "  --threads LIST worker counts, comma separated (default 1,2)\n"
               "LUMIVEX_KERNELS chooses the kernel forms (see lumivex_bench --help of the engine).\n");
  return 2;
}

int run(int argc, char** argv) {
  int runs = 1;
  double maxMp = 12.5;
  std::vector<int32_t> threadCounts{1, 2};
  bool preview = true, reference = true, families = false, finals = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--max-mp") == 0 && i + 1 < argc) {
      maxMp = std::atof(argv[++i]) + 0.5;
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threadCounts.clear();
      for (char* p = argv[++i]; *p;) {
        threadCounts.push_back(std::max(1, static_cast<int>(std::strtol(p, &p, 10))));
        if (*p == ',') ++p;
        else if (*p) return usage();
      }
    } else if (std::strcmp(argv[i], "--no-preview") == 0) {
      preview = false;
    } else if (std::strcmp(argv[i], "--no-final") == 0) {
      finals = false;
    } else if (std::strcmp(argv[i], "--no-reference") == 0) {
      reference = false;
    } else if (std::strcmp(argv[i], "--families") == 0) {
      families = true;
    } else {
      return usage();
    }
  }
  Image tile;
  std::string error;
  if (!readImage(std::string(LUMIVEX_SAMPLES_DIR) + "/tulips.png", tile, error)) {
    std::fprintf(stderr, "lumivex_bench: %s\n", error.c_str());
    return 1;
  }
  BenchDialog::sourceTile = &tile;
  if (families) {
    familyTimes(tiled(tile, 612, 408), runs);
    return 0;
  }
  std::printf("lumivex_bench: default preset (%s), tulips.png tiled; %u cores; kernels %s; best of %d\n",
              kFactoryPresets[kDefaultPresetIndex].resourceName, std::thread::hardware_concurrency(),
              kernelFormName(activeKernelForm()), runs);
  std::printf("forms run:");
  for (int32_t i = 0; i < formOfferCount(); ++i) {
    const FormOffer& offer = formOfferAt(i);
    std::printf("%s %s %s", i % 4 == 0 ? "\n " : ";", offer.operation,
                kernelFormName(formChosen(offer, activeKernelForm())));
  }
  std::printf("\n");
  std::printf("times: processor time of all threads (cpu) and wall clock\n");

  const Size sizes[] = {{"0.25 MP", 612, 408}, {"1 MP", 1224, 816}, {"3 MP", 2121, 1414}, {"12 MP", 4242, 2828}};
  const std::vector<Change> changes = {
      {"line width left", 10, 6}, {"diffusion left", 14, 7},  {"sharpness left", 8, 8}, {"depth left", 16, 5},
      {"colorize", 21, 6},        {"sharpness right", 9, 8},  {"diffusion right", 15, 7}, {"depth right", 17, 5},
      {"noise", 22, 9},           {"mix", 20, -11},
  };
  for (const int32_t threads : threadCounts) {
    setWorkerCount(threads);
    std::printf("\n== %d worker thread%s\n", threads, threads == 1 ? "" : "s");
    for (const Size& size : sizes) {
      const double mp = double(size.width) * size.height / 1e6;
      if (!finals || mp > maxMp) continue;
      const Image image = tiled(tile, size.width, size.height);
      const FinalResult r = finalRender(image, runs, enginePipeline());
      std::printf("final %-8s %4dx%-4d cpu %7.3f s  wall %7.3f s  %6.2f MP/s(wall)  peak +%.1f B/px  digest %016llx\n",
                  size.name, size.width, size.height, r.time.cpu, r.time.wall, mp / r.time.wall,
                  r.peakBytesPerPixel, static_cast<unsigned long long>(r.digest));
      printPasses(r.passCpu);
      std::fflush(stdout);
    }
    if (preview) {
      const Image big = tiled(tile, 4242, 2828);
      previewSession(big, kScaleFit, std::max(runs, 2), changes);
      previewSession(big, 100, std::max(runs, 2), changes);
    }
  }
  if (reference) {
    setWorkerCount(1);
    const Image image = tiled(tile, sizes[0].width, sizes[0].height);
    const FinalResult fast = finalRender(image, runs, enginePipeline());
    const FinalResult plain = finalRender(image, 1, referencePipeline());
    std::printf("\nreference pipeline (plain per-pixel forms), %s, 1 thread: cpu %.3f s; engine %.3f s: %.1fx, bytes %s\n",
                sizes[0].name, plain.time.cpu, fast.time.cpu, plain.time.cpu / fast.time.cpu,
                fast.digest == plain.digest ? "identical" : "DIFFER");
    printPasses(plain.passCpu);
    printPasses(fast.passCpu);
  }
  setWorkerCount(0);
  return 0;
}

}  // namespace
}  // namespace lumivex

int main(int argc, char** argv) { return lumivex::run(argc, argv); }

// The pipeline as the driver runs it: each pass is its own tight row loop.
// Everything that is fixed for a render (scale, 16-bit reading and writing,
// mask, the kernels' dirty flags, gains, tone curves) is decided once per
// chunk of rows, outside the pixel loops. Must equal renderStep byte for byte.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/ops/fractal_pixel.h"
#include "engine/ops/kernel_settings.h"
#include "engine/ops/ray_kernel.h"
#include "engine/ops/saturate.h"
#include "engine/ops/smooth_pixel.h"
#include "engine/ops/source_pixel.h"
#include "engine/ops/tone_curve.h"
#include "engine/pipeline/pass_pipeline.h"
#include "engine/pipeline/preview_reuse.h"
#include "engine/pipeline/render_state.h"
#include "engine/rows/finish_row.h"
#include "engine/rows/padded_input.h"
#include "engine/rows/sharpen_row.h"
#include "engine/rows/source_row.h"
#include "engine/rows/tone_row.h"
#include "engine/settings/field_numbers.h"
#include "platform/worker_pool.h"

namespace lumivex {

namespace {

constexpr int32_t kToneLevels = kSampleMax + 1;
// Below these sizes a table or a thread costs more than it saves.
constexpr int64_t kToneTablePixels = 16384;
constexpr int64_t kKernelBandPixels = 2048;
constexpr int64_t kFinishBandPixels = 2048;
// Pixels toned at once by the finishing pass.
constexpr int32_t kFinishSegment = 256;

// The curve of every 15-bit level, for one (mode, depth, colorize).
class ToneTable {
 public:
  // Null when the target is too small to be worth the table.
  const double* forCurve(const ToneCurve& curve, int32_t mode, int32_t depth, int32_t colorize, int64_t pixels) {
    if (pixels < kToneTablePixels) return nullptr;
    if (!valid_ || mode != mode_ || depth != depth_ || colorize != colorize_) {
      values_.resize(kToneLevels);
      for (int32_t level = 0; level < kToneLevels; ++level) values_[level] = curve.curve(toneInput(curve, level));
      mode_ = mode;
      depth_ = depth;
      colorize_ = colorize;
      valid_ = true;
    }
    return values_.data();
  }

 private:
  std::vector<double> values_;
  bool valid_ = false;
  int32_t mode_ = 0, depth_ = 0, colorize_ = 0;
};

// Where each target column and row reads the source.
struct SourceMap {
  const uint8_t* base = nullptr;
  int64_t rowBytes = 0;
  const uint8_t* mask = nullptr;
  int64_t maskRowBytes = 0;
  std::vector<int64_t> sx;  // per target column
  bool identity = false;    // sx[column] == column throughout

  int64_t sy(int32_t row) const { return sy_[row - firstRow_]; }

  void build(const RenderJob& job, int32_t rowBegin, int32_t rowEnd) {
    const RenderState& st = renderStateOf(job);
    base = st.readSource;
    rowBytes = st.readRowBytes;
    mask = st.readMask;
    maskRowBytes = st.readMaskRowBytes;
    const bool scaled = st.view.previewScale != kScaleFit && st.view.previewScale > 0;
    auto position = [&](int32_t target, int32_t origin, int32_t limit) {
      int64_t p = target;
      if (scaled) p = (static_cast<int64_t>(target) * 100) / st.view.previewScale + origin;
      return limitTo<int64_t>(p, 0, std::max(limit - 1, 0));
    };
    sx.resize(static_cast<size_t>(job.width));
    identity = true;
    for (int32_t column = 0; column < job.width; ++column) {
      sx[column] = position(column, st.view.originX, st.imageWidth);
      identity = identity && sx[column] == column;
    }
    firstRow_ = rowBegin;
    sy_.resize(static_cast<size_t>(rowEnd - rowBegin));
    for (int32_t row = rowBegin; row < rowEnd; ++row) sy_[row - rowBegin] = position(row, st.view.originY, st.imageHeight);
  }

 private:
  int32_t firstRow_ = 0;
  std::vector<int64_t> sy_;
};

struct Chunk {
  RenderJob& job;
  const SourceMap& src;
  const PaddedInput* padded;  // the input of the pass's kernel; null: pixel by pixel
  int16_t* const* buffers;    // the working buffers 0..4 as the passes see them
  int16_t* pixel(int b, int32_t row, int32_t column) const {
    return buffers[b] + 3 * (static_cast<int64_t>(job.width) * row + column);
  }
};

// Returns true when any sample differs from what the buffer held.
bool sourceRows(const Chunk& ch, bool read16, bool compare, int32_t rowBegin, int32_t rowEnd) {
  const RenderJob& job = ch.job;
  bool changed = false;
  for (int32_t row = rowBegin; row < rowEnd; ++row) {
    const uint8_t* in = ch.src.base + ch.src.rowBytes * ch.src.sy(row);
    changed |= sourceRow(in, ch.src.sx.data(), ch.src.identity, job.width, job.planes, read16, compare,
                         ch.pixel(0, row, 0));
  }
  return changed;
}

// The untouched source into the preview (Preview toggle off).
template <bool k16>
void copySourceRows(const Chunk& ch, int32_t rowBegin, int32_t rowEnd) {
  const RenderJob& job = ch.job;
  for (int32_t row = rowBegin; row < rowEnd; ++row) {
    const uint8_t* in = ch.src.base + ch.src.rowBytes * ch.src.sy(row);
    uint8_t* out = job.destination + static_cast<int64_t>(job.outRowBytes) * row;
    for (int32_t column = 0; column < job.width; ++column, out += job.planes) {
      int32_t s[4];
      readPixel<k16>(in, ch.src.sx[column], job.planes, s);
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(s[c] / kByteStep);
      if (job.planes > 3) out[3] = static_cast<uint8_t>(s[3] / kByteStep);
    }
  }
}

// A width kernel over rows of `input` into `smoothed` (whole buffers).
void smoothRows(const Chunk& ch, const RayKernel& kernel, const int16_t* input, int16_t* smoothed, int32_t row) {
  if (ch.padded) {
    smoothRow(kernel, *ch.padded, row, smoothed);
    return;
  }
  for (int32_t column = 0; column < ch.job.width; ++column) smoothPixel(kernel, row, column, input, smoothed);
}

// Where a kernel pass puts its kernel's own result (the output buffer
// itself, or the intermediate buffer a preview keeps), and whether the
// kernel runs or that result is already there.
struct Stage {
  int16_t* raw;
  bool run;
};

// Row `row` of a width kernel's result, for the sharpening after it, which
// must not write where it reads: where the result's place is the pass's own
// output (`outBuffer`), the row goes to `own` instead.
const int16_t* smoothedRow(const Chunk& ch, const RayKernel& kernel, const int16_t* input, Stage stage,
                           int outBuffer, int32_t row, std::vector<int16_t>& own) {
  const int64_t width = ch.job.width;
  int16_t* place = stage.raw + 3 * width * row;
  const bool shared = stage.raw == ch.buffers[outBuffer];
  if (!stage.run) return place;
  if (shared && ch.padded) {
    own.resize(3 * static_cast<size_t>(width));
    smoothRowInto(kernel, *ch.padded, row, own.data());
    return own.data();
  }
  smoothRows(ch, kernel, input, stage.raw, row);
  if (!shared) return place;
  own.assign(place, place + 3 * width);
  return own.data();
}

// Pass 1: W1, then sharpened against the source.
template <bool k16>
void firstWidthRows(const Chunk& ch, Stage stage, int32_t gain, int32_t rowBegin, int32_t rowEnd) {
  const RenderJob& job = ch.job;
  std::vector<int16_t> own;
  for (int32_t row = rowBegin; row < rowEnd; ++row) {
    const int16_t* smoothed = smoothedRow(ch, gKernels[kW1], ch.buffers[0], stage, 1, row, own);
    const uint8_t* in = ch.src.base + ch.src.rowBytes * ch.src.sy(row);
    sharpenSourceRow(activeKernelForm(), in, ch.src.sx.data(), ch.src.identity, job.planes, k16, smoothed, job.width,
                     gain, ch.pixel(1, row, 0));
  }
}

void fractalRows(const Chunk& ch, const RayKernel& kernel, int32_t row, const int16_t* input, int16_t* output) {
  if (ch.padded) {
    fractalRow(kernel, *ch.padded, row, output);
    return;
  }
  for (int32_t column = 0; column < ch.job.width; ++column) fractalPixel(kernel, row, column, input, output);
}

// Pass 2: F1 a whole row at a time (its interior goes in tiles), then the
// first tone curve at 8-bit scale over the row.
void firstFractalRows(const Chunk& ch, Stage stage, const ToneCurve& curve, const double* table, int32_t rowBegin,
                      int32_t rowEnd) {
  const RenderJob& job = ch.job;
  for (int32_t row = rowBegin; row < rowEnd; ++row) {
    if (stage.run) fractalRows(ch, gKernels[kF1], row, ch.buffers[1], stage.raw);
    const int16_t* lines = stage.raw + 3 * static_cast<int64_t>(job.width) * row;
    toneRow(activeKernelForm(), curve, table, lines, job.width, 255, ch.pixel(2, row, 0));
  }
}

// Pass 3: W2, then sharpened against its own input (which a final render
// overwrites with the output, pixel by pixel after reading it).
void secondWidthRows(const Chunk& ch, Stage stage, int32_t gain, int32_t rowBegin, int32_t rowEnd) {
  const RenderJob& job = ch.job;
  std::vector<int16_t> own;
  for (int32_t row = rowBegin; row < rowEnd; ++row) {
    const int16_t* smoothed = smoothedRow(ch, gKernels[kW2], ch.buffers[2], stage, 3, row, own);
    sharpenOwnRow(activeKernelForm(), ch.pixel(2, row, 0), smoothed, job.width, gain, ch.pixel(3, row, 0));
  }
}

// Pass 4: F2.
void secondFractalRows(const Chunk& ch, int32_t rowBegin, int32_t rowEnd) {
  const RayKernel& kernel = gKernels[kF2];
  for (int32_t row = rowBegin; row < rowEnd; ++row)
    fractalRows(ch, kernel, row, ch.buffers[3], ch.buffers[4]);
}

// Pass 5: second tone curve, mix with the source, selection, output.
void finishRows(const Chunk& ch, const ToneCurve& curve, const double* table, FinishRow finish, int32_t rowBegin,
                int32_t rowEnd) {
  const RenderJob& job = ch.job;
  const KernelForm form = activeKernelForm();
  const int64_t outStep = (finish.write16 ? 2 : 1) * int64_t{finish.planes};
  int32_t toned[3 * kFinishSegment];
  for (int32_t row = rowBegin; row < rowEnd; ++row) {
    const int64_t sy = ch.src.sy(row);
    finish.source = ch.src.base + ch.src.rowBytes * sy;
    finish.mask = ch.src.mask ? ch.src.mask + ch.src.maskRowBytes * sy : nullptr;
    const int16_t* lines = ch.pixel(4, row, 0);
    uint8_t* out = job.destination + static_cast<int64_t>(job.outRowBytes) * row;
    for (int32_t first = 0; first < job.width; first += kFinishSegment) {
      const int32_t n = std::min(kFinishSegment, job.width - first);
      toneRow(form, curve, table, lines + 3 * int64_t{first}, n, kSampleMax, toned);
      finishRow(form, finish, first, n, toned, out + outStep * first);
    }
  }
}

class FastPipeline;

// What a pass's rows need beyond the table: decided once per chunk of rows.
struct PassWork {
  RenderJob& job;
  const Chunk& ch;
  Stage stage;      // kernel passes: where the kernel's result goes, and whether it runs
  int32_t gain;     // the sharpening passes' gain
  bool read16;      // the source is read in 16 bits
  int64_t pixels;   // of the whole target
};

// One row per pass: its kernel, the working buffers it reads and writes,
// what a final render's padded copy of its input may overwrite, how much
// work a band needs to be worth a thread, what a kept result of it depends
// on besides its kernel and input, and its rows. The reference is renderStep.
struct PassEntry {
  int32_t kernel;       // KernelIndex, or kNoKernel
  int32_t input;        // working buffer, or kSourceImage
  int32_t output;       // working buffer, or kDestination
  int32_t spare[3];     // buffers neither read nor written by this pass or a later one
  int64_t bandPixels;
  bool readsSource;     // reads the source itself, so buffer 0's 8-bit copy of a 16-bit source cannot stand in
  bool keepsKernelResult;  // a preview keeps the kernel's result apart from the step after it
  void (*resultKey)(const RenderJob& job, ReuseKey& key);
  void (FastPipeline::*rows)(const PassWork& work, int32_t rowBegin, int32_t rowEnd);
};

constexpr int32_t kNoKernel = -1;
constexpr int32_t kSourceImage = -1;
constexpr int32_t kDestination = -1;

void noResultKey(const RenderJob&, ReuseKey&) {}
void gainKey(const RenderJob& job, ReuseKey& key) { key.add(int64_t{passSharpenGain(job, job.pass)}); }
void firstToneKey(const RenderJob& job, ReuseKey& key) {
  const int32_t* prm = job.parameters;
  key.add(int64_t{prm[kLinesModeLeft]}).add(int64_t{prm[kDepthLeft]}).add(int64_t{prm[kColorize]});
}

class FastPipeline final : public PassPipeline {
 public:
  int32_t prepareRender(RenderJob& job) override {
    ++renderSerial_;
    bool kernelsReset = false;
    for (const RayKernel& kernel : gKernels) kernelsReset |= kernel.invalidate != 0;
    const int32_t result = lumivex::prepareRender(job);
    const bool interactive = job.context && job.context->interactive;
    reuse_.startRender(job, interactive, kernelsReset);
    // A final render with every kernel to run writes each buffer in full in
    // its own pass and nothing reads the buffers after it. Each kernel reads
    // its input only through the padded copy (pass 3's sharpening reads each
    // input pixel just before writing it), so all passes can work in buffer 0
    // and the copy can live in buffers 1 to 3, which is less fresh memory for
    // the system to hand out. Without a padded copy for every pass, each
    // pass keeps its own buffer and the copy goes in buffers that are not
    // yet written or no longer read.
    spareBuffers_ = !interactive;
    for (const RayKernel& kernel : gKernels) spareBuffers_ = spareBuffers_ && kernel.dirty;
    inPlace_ = spareBuffers_;
    for (const RayKernel& kernel : gKernels) inPlace_ = inPlace_ && paddable(job, kernel);
    return result;
  }

  // With several threads a pass runs as one loop over its rows, the callbacks
  // made by this thread as the complete rows pass them: threads then wait for
  // each other once per pass, not at every callback row.
  bool renderPass(RenderJob& job, int32_t pass, int32_t every, const std::function<bool(int32_t)>& atRow) override {
    if (workerCount() < 2 || every < 1) return PassPipeline::renderPass(job, pass, every, atRow);
    int64_t next = every - 1;
    bool go = true;
    const std::function<bool(int32_t)> watch = [&](int32_t rowsDone) {
      for (; go && next < job.height && next <= rowsDone; next += every) go = atRow(static_cast<int32_t>(next));
      return go;
    };
    watch_ = &watch;
    stopped_ = false;
    try {
      renderRows(job, pass, 0, job.height);
    } catch (...) {
      watch_ = nullptr;
      stopped_ = false;
      throw;
    }
    watch_ = nullptr;
    const bool stopped = stopped_;
    stopped_ = false;
    // Rows a pass leaves as they are (a clean kernel, a kept result) still
    // have their callbacks.
    return !stopped && watch(job.height);
  }

  void renderRows(RenderJob& job, int32_t pass, int32_t rowBegin, int32_t rowEnd) override {
    job.pass = pass;
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, job.height);
    if (!job.context || !job.context->state) return;
    const RenderState& st = renderStateOf(job);
    if (rowEnd <= rowBegin || job.width <= 0 || !st.readSource || pass < 0 || pass >= kPassCount) return;
    const PassEntry& entry = kPassTable[pass];
    src_.build(job, rowBegin, rowEnd);
    int16_t* const* buffers = job.buffers;
    int16_t* const oneBuffer[5] = {job.buffers[0], job.buffers[0], job.buffers[0], job.buffers[0], job.buffers[0]};
    if (inPlace_) buffers = oneBuffer;
    const bool read16 = st.sixteenBit && !st.fitFlag;

    if (previewToggleOff(job)) {
      const Chunk ch{job, src_, nullptr, buffers};
      if (pass == 0) read16 ? copySourceRows<true>(ch, rowBegin, rowEnd) : copySourceRows<false>(ch, rowBegin, rowEnd);
      return;
    }
    const bool kernelPass = entry.kernel != kNoKernel;
    if (kernelPass && !gKernels[entry.kernel].dirty) return;
    // What a dirty kernel pass must still compute in this render.
    Stage stage{kernelPass ? buffers[entry.output] : nullptr, true};
    if (reuse_.enabled() && kernelPass) {
      ReuseKey kept;
      kept.add(static_cast<int64_t>(reuse_.generation(pass - 1))).addKernel(gKernels[entry.kernel]);
      ReuseKey result = kept;
      entry.resultKey(job, result);
      const PreviewReuse::Plan plan = reuse_.plan(pass, rowBegin, kept, result, !(entry.readsSource && read16));
      if (plan == PreviewReuse::Plan::keep) return;
      if (entry.keepsKernelResult && reuse_.kept(pass)) stage.raw = reuse_.kept(pass);
      stage.run = plan == PreviewReuse::Plan::compute;
    }
    const Chunk ch{job, src_, stage.run ? paddedFor(job, buffers, entry) : nullptr, buffers};
    const PassWork work{job, ch, stage, passSharpenGain(job, pass), read16,
                        static_cast<int64_t>(job.width) * job.height};
    (this->*entry.rows)(work, rowBegin, rowEnd);
    if (reuse_.enabled() && kernelPass && !stopped_) reuse_.rowsDone(pass, rowBegin, rowEnd);
  }

  // Pass 0: the source to buffer 0.
  void sourcePass(const PassWork& w, int32_t rowBegin, int32_t rowEnd) {
    std::atomic<bool> changed{false};
    inBands(w.job, rowBegin, rowEnd, kPassTable[0].bandPixels, [&](int32_t b, int32_t e) {
      if (sourceRows(w.ch, w.read16, reuse_.enabled(), b, e)) changed = true;
    });
    reuse_.sourceRowsWritten(changed);
  }

  void firstWidthPass(const PassWork& w, int32_t rowBegin, int32_t rowEnd) {
    inBands(w.job, rowBegin, rowEnd, kPassTable[1].bandPixels, [&](int32_t b, int32_t e) {
      w.read16 ? firstWidthRows<true>(w.ch, w.stage, w.gain, b, e) : firstWidthRows<false>(w.ch, w.stage, w.gain, b, e);
    });
  }

  void firstFractalPass(const PassWork& w, int32_t rowBegin, int32_t rowEnd) {
    const int32_t* prm = w.job.parameters;
    const ToneCurve curve(prm[kLinesModeLeft], prm[kDepthLeft], prm[kColorize]);
    const double* table = left_.forCurve(curve, prm[kLinesModeLeft], prm[kDepthLeft], prm[kColorize], w.pixels);
    inBands(w.job, rowBegin, rowEnd, kPassTable[2].bandPixels,
            [&](int32_t b, int32_t e) { firstFractalRows(w.ch, w.stage, curve, table, b, e); });
  }

  void secondWidthPass(const PassWork& w, int32_t rowBegin, int32_t rowEnd) {
    inBands(w.job, rowBegin, rowEnd, kPassTable[3].bandPixels,
            [&](int32_t b, int32_t e) { secondWidthRows(w.ch, w.stage, w.gain, b, e); });
  }

  void secondFractalPass(const PassWork& w, int32_t rowBegin, int32_t rowEnd) {
    inBands(w.job, rowBegin, rowEnd, kPassTable[4].bandPixels,
            [&](int32_t b, int32_t e) { secondFractalRows(w.ch, b, e); });
  }

  // Pass 5, and the end of a render's kernels.
  void finishPass(const PassWork& w, int32_t rowBegin, int32_t rowEnd) {
    finish(w.job, w.ch, w.read16, w.pixels, rowBegin, rowEnd);
    // Every pixel of this pass would clear the four flags; nothing in the
    // pass reads them, so clearing once after the rows is the same.
    for (RayKernel& kernel : gKernels) kernel.dirty = 0;
    // A final render's copy is large and the next render is far away.
    if (!reuse_.enabled() && rowEnd == w.job.height) padded_.release();
  }

  static const PassEntry kPassTable[kPassCount];

 private:
  template <typename Body>
  void inBands(const RenderJob& job, int32_t rowBegin, int32_t rowEnd, int64_t pixelsPerBand, Body body) {
    if (watch_) {
      stopped_ = !forEachRowWatched(rowBegin, rowEnd, workerCount(), body, *watch_);
      return;
    }
    const int64_t work = static_cast<int64_t>(job.width) * (rowEnd - rowBegin);
    const int64_t bands = std::clamp<int64_t>(work / pixelsPerBand, 1, workerCount());
    if (bands <= 1) {
      body(rowBegin, rowEnd);
      return;
    }
    forEachBand(rowBegin, rowEnd, static_cast<int32_t>(bands), body);
  }

  void finish(RenderJob& job, const Chunk& ch, bool read16, int64_t pixels, int32_t rowBegin, int32_t rowEnd) {
    const int32_t* prm = job.parameters;
    const ToneCurve curve(prm[kLinesModeRight], prm[kDepthRight], prm[kColorize]);
    const double* table = right_.forCurve(curve, prm[kLinesModeRight], prm[kDepthRight], prm[kColorize], pixels);
    FinishRow finish;
    finish.sx = ch.src.sx.data();
    finish.identity = ch.src.identity;
    finish.planes = job.planes;
    finish.read16 = read16;
    // 8-bit reading with 16-bit writing cannot occur (only the Fit preview
    // reads 8 bits from a 16-bit image) but is harmless.
    finish.write16 = renderStateOf(job).sixteenBit && !job.context->interactive;
    finish.mix = prm[kMix];
    inBands(job, rowBegin, rowEnd, kPassTable[5].bandPixels,
            [&](int32_t b, int32_t e) { finishRows(ch, curve, table, finish, b, e); });
  }

  // The padded copy of a kernel pass's input, made once per pass of a render
  // (its input is complete once the pass before it has run).
  // Offsets within a padded plane are int32.
  static bool paddable(const RenderJob& job, const RayKernel& kernel) {
    const int64_t margin = marginFor(kernel);
    const int64_t stride = int64_t{job.width} + 2 * margin + kRowOverhang;
    return stride * (margin + 1) <= INT32_MAX / 2;
  }

  const PaddedInput* paddedFor(const RenderJob& job, int16_t* const* buffers, const PassEntry& entry) {
    if (entry.kernel == kNoKernel) return nullptr;
    const RayKernel& kernel = gKernels[entry.kernel];
    if (!kernel.dirty || !paddable(job, kernel)) return nullptr;
    const int32_t pass = job.pass;
    const int16_t* input = buffers[entry.input];
    const int32_t margin = marginFor(kernel);
    if (paddedSerial_ != renderSerial_ || paddedPass_ != pass || padded_.source() != input ||
        padded_.width() != job.width || padded_.height() != job.height || padded_.margin() != margin) {
      // Every pass's samples are 0..255 but for rare settings, and far ray
      // steps wait on memory: bytes halve it (the copy falls back by itself).
      if (!spareBuffers_ || !buildInSpareBuffers(job, input, entry, margin, PlaneSamples::bytesWhenInRange))
        padded_.build(input, job.width, job.height, margin, PlaneSamples::bytesWhenInRange);
      paddedSerial_ = renderSerial_;
      paddedPass_ = pass;
    }
    return &padded_;
  }

  // The buffers of a final render that the padded copy of pass 1..4's input
  // may overwrite: neither the pass's input or output nor read later.
  bool buildInSpareBuffers(const RenderJob& job, const int16_t* input, const PassEntry& entry, int32_t margin,
                           PlaneSamples samples) {
    static constexpr int kSpareInPlace[3] = {1, 2, 3};
    const int* spareOf = inPlace_ ? kSpareInPlace : entry.spare;
    int16_t* const spare[3] = {job.buffers[spareOf[0]], job.buffers[spareOf[1]], job.buffers[spareOf[2]]};
    if (!spare[0] || !spare[1] || !spare[2]) return false;
    const size_t elements = 3 * static_cast<size_t>(job.width) * static_cast<size_t>(job.height);
    return padded_.buildInto(input, job.width, job.height, margin, spare, elements, samples);
  }

  SourceMap src_;
  PreviewReuse reuse_;
  PaddedInput padded_;
  int64_t renderSerial_ = 0, paddedSerial_ = -1;
  int32_t paddedPass_ = -1;
  bool spareBuffers_ = false;
  bool inPlace_ = false;  // every pass of this final render works in buffer 0
  // While renderPass runs a whole pass: the callback rows' watch, and whether
  // it stopped the pass.
  const std::function<bool(int32_t)>* watch_ = nullptr;
  bool stopped_ = false;
  ToneTable left_;
  ToneTable right_;
};

const PassEntry FastPipeline::kPassTable[kPassCount] = {
    // kernel   input         output        spare      band pixels        source kept   result key    rows
    {kNoKernel, kSourceImage, 0,            {},        kFinishBandPixels, false, false, noResultKey,  &FastPipeline::sourcePass},
    {kW1,       0,            1,            {2, 3, 4}, kKernelBandPixels, true,  true,  gainKey,      &FastPipeline::firstWidthPass},
    {kF1,       1,            2,            {0, 3, 4}, kKernelBandPixels, false, true,  firstToneKey, &FastPipeline::firstFractalPass},
    {kW2,       2,            3,            {0, 1, 4}, kKernelBandPixels, false, true,  gainKey,      &FastPipeline::secondWidthPass},
    {kF2,       3,            4,            {0, 1, 2}, kKernelBandPixels, false, false, noResultKey,  &FastPipeline::secondFractalPass},
    {kNoKernel, 4,            kDestination, {},        kFinishBandPixels, true,  false, noResultKey,  &FastPipeline::finishPass},
};

}  // namespace

PassPipeline& enginePipeline() {
  static FastPipeline pipeline;
  return pipeline;
}

}  // namespace lumivex

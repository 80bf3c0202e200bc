#pragma once
// What the dialog's previews keep from one render to the next.
//
// Every working buffer carries a generation that changes whenever its
// content may change. A kernel pass that must run (its kernel is dirty) can
// still find its output already in place: its buffer holds the result of the
// same input generation and the same settings of everything the pass reads.
// Passes 1 to 3 also keep their intermediate result (the smoothing before the
// sharpening, the lines before the tone curve), so that a change of only the
// cheap step after it (a sharpness, a depth, colorize) redoes only that step
// (64-bit builds only).
//
// Only interactive renders keep anything; a final render, a new run (the
// kernels reset) or other buffers start afresh. Between the renders of one
// dialog session nothing but this pipeline writes the working buffers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ops/ray_kernel.h"
#include "engine/pipeline/render_job.h"

namespace lumivex {

// Everything an output depends on, as plain words compared for equality.
class ReuseKey {
 public:
  ReuseKey& add(int64_t value);
  ReuseKey& add(double value);  // by its bits
  // The settings and geometry the tables and pixel operations of a kernel
  // read (everything but its input and the change detector's chain term).
  ReuseKey& addKernel(const RayKernel& kernel);
  bool operator==(const ReuseKey& other) const { return words_ == other.words_; }

 private:
  std::vector<uint64_t> words_;
};

class PreviewReuse {
 public:
  enum class Plan {
    compute,     // the whole pass, keeping the intermediate result where there is one
    finishKept,  // only the step after the kept intermediate result
    keep,        // the buffer already holds the result
  };

  // At prepareRender, before the kernels are prepared.
  void startRender(const RenderJob& job, bool interactive, bool kernelsReset);
  bool enabled() const { return enabled_; }

  // Pass 0 wrote rows of buffer 0; `changed`: some sample differed.
  void sourceRowsWritten(bool changed);
  uint64_t generation(int buffer) const { return generation_[buffer]; }

  // The plan of kernel pass 1..4 for this render, decided at its first rows.
  // `kept`: what the intermediate result depends on (passes 1..3); `result`:
  // what the whole output depends on; `reusable`: whether the result may be
  // reused at all.
  Plan plan(int pass, int32_t rowBegin, const ReuseKey& kept, const ReuseKey& result, bool reusable);
  // The intermediate result of pass 1..3 (rows of the job's width), or null
  // when there is no memory for it: then nothing is kept.
  int16_t* kept(int pass) { return kept_[pass].data.get(); }
  // After the rows [rowBegin, rowEnd) of a planned pass are computed.
  void rowsDone(int pass, int32_t rowBegin, int32_t rowEnd);

 private:
  struct Held {
    ReuseKey key;
    bool valid = false;
  };
  struct Kept {
    std::unique_ptr<int16_t[]> data;
    size_t size = 0;
    Held held;
  };
  struct PassState {
    int64_t render = -1;  // the render whose plan this is
    Plan plan = Plan::compute;
    ReuseKey kept, result;
    bool reusable = false;
    int32_t nextRow = 0;
    bool complete = true;  // the rows came in order from row 0
  };

  void forgetAll();
  uint64_t newGeneration() { return nextGeneration_++; }

  bool enabled_ = false;
  int64_t render_ = 0;
  const RenderJob* job_ = nullptr;
  int16_t* buffers_[5] = {};
  int32_t width_ = 0, height_ = 0;
  uint64_t nextGeneration_ = 1;
  uint64_t generation_[5] = {};
  Held held_[5];
  Kept kept_[4];
  PassState pass_[5];
};

}  // namespace lumivex

#include "engine/pipeline/preview_reuse.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "engine/exactmath/double_bits.h"

namespace lumivex {

ReuseKey& ReuseKey::add(int64_t value) {
  words_.push_back(static_cast<uint64_t>(value));
  return *this;
}

ReuseKey& ReuseKey::add(double value) {
  words_.push_back(bitsOf(value));
  return *this;
}

ReuseKey& ReuseKey::addKernel(const RayKernel& kernel) {
  add(int64_t{kernel.radius}).add(int64_t{kernel.shape}).add(int64_t{kernel.width}).add(int64_t{kernel.height});
  add(int64_t{kernel.interleavedOrder}).add(kernel.base);
  // The chain slot only feeds the change detector.
  for (int i = 0; i < kParamChain; ++i) add(kernel.p[i]);
  return *this;
}

void PreviewReuse::forgetAll() {
  for (uint64_t& g : generation_) g = newGeneration();
  for (Held& h : held_) h.valid = false;
  for (Kept& k : kept_) {
    k.held.valid = false;
    k.data.reset();
    k.size = 0;
  }
  for (PassState& p : pass_) p.render = -1;
}

void PreviewReuse::startRender(const RenderJob& job, bool interactive, bool kernelsReset) {
  ++render_;
  const bool sameTarget = &job == job_ && std::equal(std::begin(buffers_), std::end(buffers_), job.buffers) &&
                          job.width == width_ && job.height == height_;
  if (!interactive || kernelsReset || !sameTarget || !enabled_) forgetAll();
  enabled_ = interactive;
  job_ = &job;
  std::copy(std::begin(job.buffers), std::end(job.buffers), buffers_);
  width_ = job.width;
  height_ = job.height;
}

void PreviewReuse::sourceRowsWritten(bool changed) {
  if (changed) generation_[0] = newGeneration();
}

PreviewReuse::Plan PreviewReuse::plan(int pass, int32_t rowBegin, const ReuseKey& kept, const ReuseKey& result,
                                      bool reusable) {
  PassState& state = pass_[pass];
  if (state.render == render_) return state.plan;
  state.render = render_;
  state.kept = kept;
  state.result = result;
  state.reusable = reusable;
  state.nextRow = rowBegin;
  state.complete = rowBegin == 0;
  // A 32-bit host's address space is scarce: there only whole results are kept.
  const bool hasKept = pass <= 3 && sizeof(void*) >= 8;
  if (reusable && held_[pass].valid && held_[pass].key == result && state.complete) {
    state.plan = Plan::keep;
    return state.plan;
  }
  generation_[pass] = newGeneration();
  held_[pass].valid = false;
  if (hasKept && kept_[pass].held.valid && kept_[pass].held.key == kept) {
    state.plan = Plan::finishKept;
    return state.plan;
  }
  state.plan = Plan::compute;
  if (hasKept) {
    Kept& k = kept_[pass];
    k.held.valid = false;
    const size_t size = static_cast<size_t>(3) * std::max(width_, 0) * std::max(height_, 0);
    if (k.size != size) {
      // A preview that keeps nothing is only slower.
      k.data.reset(new (std::nothrow) int16_t[size]);
      k.size = k.data ? size : 0;
    }
  }
  return state.plan;
}

void PreviewReuse::rowsDone(int pass, int32_t rowBegin, int32_t rowEnd) {
  PassState& state = pass_[pass];
  if (state.render != render_ || state.plan == Plan::keep) return;
  if (rowBegin != state.nextRow) state.complete = false;
  state.nextRow = rowEnd;
  if (rowEnd < height_ || !state.complete) return;
  if (state.reusable) held_[pass] = {state.result, true};
  if (state.plan == Plan::compute && pass <= 3 && kept_[pass].data) kept_[pass].held = {state.kept, true};
}

}  // namespace lumivex

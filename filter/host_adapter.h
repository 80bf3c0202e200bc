#pragma once
// The host's filter record as the render job sees it: its image buffers and
// its abort and progress callbacks, called on the host's thread.
#include "abi/plugin_abi.h"
#include "engine/pipeline/render_job.h"

namespace lumivex {

// The module blends with the selection itself when there is one and the
// image is not floating; a floating selection's mask is the host's to apply
// (autoMask cannot be turned off there).
bool modulesOwnMasking(const FilterRecord& record);

HostImage hostImageOf(const FilterRecord& record);

// True when the host delivered what the start selector asked for: the whole
// image in every rectangle, planes 0..planes-1 in and out, and interleaved
// pixels of planes samples (column and plane steps of 0 are "not set").
// Row strides are checked with the pixels (hostImageFits).
bool deliveredAsRequested(const FilterRecord& record, int32_t planes, bool sixteenBit);

class FilterRecordCallbacks final : public HostCallbacks {
 public:
  explicit FilterRecordCallbacks(const FilterRecord& record) : record_(record) {}
  bool abortRequested() override { return record_.abortProc && record_.abortProc() != 0; }
  void progress(int32_t done, int32_t total) override {
    if (record_.progressProc) record_.progressProc(done, total);
  }

 private:
  const FilterRecord& record_;
};

}  // namespace lumivex

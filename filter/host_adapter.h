#pragma once
// The host's filter record as the render job sees it: its image buffers and
// its abort and progress callbacks, called on the host's thread.
#include "engine/render_job.h"
#include "host/plugin_abi.h"

namespace lumivex {

HostImage hostImageOf(const FilterRecord& record);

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

#pragma once
// The render's progress on stderr, and Ctrl+C as the host's abort.
#include <cstdint>

#include "engine/pipeline/render_job.h"

namespace lumivex {

class ProgressBar : public HostCallbacks {
 public:
  // shown: draw the bar (stderr is a terminal and not --quiet).
  explicit ProgressBar(bool shown);
  ~ProgressBar() override;
  bool abortRequested() override;
  void progress(int32_t done, int32_t total) override;
  // Erases the bar's line.
  void finish();
  // A batch: the bar shows all files, this one being file `index` (from 0) of `count`.
  void startFile(int index, int count);

 private:
  bool shown_;
  int lastPercent_ = -1;
  int32_t lastDone_ = -1;
  int32_t pass_ = 0;
  int file_ = 0, files_ = 1;
};

bool stderrIsTerminal();
bool stdoutIsTerminal();

}  // namespace lumivex

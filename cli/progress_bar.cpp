#include "cli/progress_bar.h"

#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define LUMIVEX_ISATTY _isatty
#define LUMIVEX_FILENO _fileno
#else
#include <unistd.h>
#define LUMIVEX_ISATTY isatty
#define LUMIVEX_FILENO fileno
#endif

namespace lumivex {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onInterrupt(int) { gInterrupted = 1; }

constexpr int kBarCells = 40;

}  // namespace

bool stderrIsTerminal() { return LUMIVEX_ISATTY(LUMIVEX_FILENO(stderr)) != 0; }
bool stdoutIsTerminal() { return LUMIVEX_ISATTY(LUMIVEX_FILENO(stdout)) != 0; }

ProgressBar::ProgressBar(bool shown) : shown_(shown) {
  gInterrupted = 0;
  std::signal(SIGINT, onInterrupt);
}

ProgressBar::~ProgressBar() {
  std::signal(SIGINT, SIG_DFL);
  finish();
}

bool ProgressBar::abortRequested() { return gInterrupted != 0; }

// The host's bar restarts with every pass, from a base that grows with the
// pass; this one shows the whole render, so a falling value starts a pass.
void ProgressBar::progress(int32_t done, int32_t total) {
  if (!shown_ || total <= 0) return;
  if (done <= lastDone_ && pass_ < kPassCount - 1) ++pass_;
  lastDone_ = done;
  const int64_t base = (int64_t(total / 2) * pass_) / kPassCount;
  const double withinPass = total > base ? double(done - base) / double(total - base) : 1.0;
  int percent = int((file_ + (pass_ + withinPass) / kPassCount) * 100.0 / files_);
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  char bar[kBarCells + 1];
  const int filled = percent * kBarCells / 100;
  for (int i = 0; i < kBarCells; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kBarCells] = 0;
  if (files_ > 1)
    std::fprintf(stderr, "\rrendering %d/%d [%s] %3d%%", file_ + 1, files_, bar, percent);
  else
    std::fprintf(stderr, "\rrendering [%s] %3d%%", bar, percent);
  std::fflush(stderr);
}

void ProgressBar::startFile(int index, int count) {
  file_ = index;
  files_ = count < 1 ? 1 : count;
  pass_ = 0;
  lastDone_ = -1;
}

void ProgressBar::finish() {
  if (!shown_ || lastPercent_ < 0) return;
  std::fprintf(stderr, "\r%*s\r", kBarCells + 20, "");
  std::fflush(stderr);
  lastPercent_ = -1;
}

}  // namespace lumivex

#include "testhost/dialog_script.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace lumivex {

namespace {

constexpr int kPresetListId = 1033;
constexpr UINT kTickMs = 15;

DialogScriptRunner* runningScript = nullptr;

const StepKind* stepKind(const std::string& name) {
  for (const StepKind* kind = kScriptSteps; kind->name; ++kind)
    if (name == kind->name) return kind;
  return nullptr;
}

bool isDialogClass(HWND hwnd) {
  char name[16] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return std::strcmp(name, "#32770") == 0;
}

struct Search {
  HWND exclude = nullptr;
  HWND found = nullptr;
  bool wantFilterDialog = false;
};

BOOL CALLBACK visitWindow(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (hwnd == search->exclude || !isDialogClass(hwnd) || !IsWindowVisible(hwnd)) return TRUE;
  const bool isFilterDialog = GetDlgItem(hwnd, kPresetListId) != nullptr;
  if (isFilterDialog != search->wantFilterDialog) return TRUE;
  search->found = hwnd;
  return FALSE;
}

}  // namespace

HWND findFilterDialog() {
  Search search;
  search.wantFilterDialog = true;
  EnumThreadWindows(GetCurrentThreadId(), visitWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void ScriptSession::print(const std::string& line) {
  log->push_back(line);
  if (echo) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
}

HWND ScriptSession::otherDialog() const {
  Search search;
  search.exclude = dialog;
  EnumThreadWindows(GetCurrentThreadId(), visitWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND ScriptSession::windowAt(int x, int y, POINT& local) const {
  POINT screen = {x, y};
  ClientToScreen(dialog, &screen);
  HWND target = WindowFromPoint(screen);
  if (!target || GetWindowThreadProcessId(target, nullptr) != GetCurrentThreadId()) target = dialog;
  local = screen;
  ScreenToClient(target, &local);
  return target;
}

bool parseDialogScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
  steps.clear();
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::istringstream words(line);
    ScriptStep step;
    step.line = number;
    if (!(words >> step.name) || step.name[0] == '#') continue;
    if (step.name[0] == '+') {
      step.sameBurst = true;
      step.name.erase(0, 1);
    }
    for (std::string word; words >> word;) step.args.push_back(word);
    const StepKind* kind = stepKind(step.name);
    if (!kind) {
      error = "line " + std::to_string(number) + ": unknown step " + step.name;
      return false;
    }
    const int count = int(step.args.size());
    if (count < kind->minArgs || count > kind->maxArgs) {
      error = "line " + std::to_string(number) + ": " + step.name + " takes " + std::to_string(kind->minArgs) +
              (kind->maxArgs > kind->minArgs ? ".." + std::to_string(kind->maxArgs) : "") + " arguments";
      return false;
    }
    steps.push_back(step);
  }
  return true;
}

DialogScriptRunner::DialogScriptRunner(std::vector<ScriptStep> steps, int timeoutMs, MessageBoxAnswerer& answerer,
                                       std::vector<std::string>& log, bool echo)
    : steps_(std::move(steps)), timeoutMs_(timeoutMs) {
  session_.answerer = &answerer;
  session_.log = &log;
  session_.echo = echo;
}

DialogScriptRunner::~DialogScriptRunner() {
  if (timer_) KillTimer(nullptr, timer_);
  if (runningScript == this) runningScript = nullptr;
}

void DialogScriptRunner::start() {
  runningScript = this;
  started_ = GetTickCount();
  timer_ = SetTimer(nullptr, 0, kTickMs, tick);
}

void DialogScriptRunner::finish() {
  if (timer_) KillTimer(nullptr, timer_);
  timer_ = 0;
  if (runningScript == this) runningScript = nullptr;
  if (next_ < steps_.size())
    session_.print("script_stopped line=" + std::to_string(steps_[next_].line) + " step=" + steps_[next_].name);
}

void CALLBACK DialogScriptRunner::tick(HWND, UINT, UINT_PTR, DWORD) {
  DialogScriptRunner* runner = runningScript;
  // A step that opens a modal loop of its own must not be entered twice.
  if (!runner || runner->inTick_ || runner->timedOut_) return;
  runner->inTick_ = true;
  runner->runSteps();
  runner->inTick_ = false;
}

void DialogScriptRunner::cancelEverything() {
  // Inner dialogs first (a popup, the save dialog), then the filter's dialog.
  while (HWND other = session_.otherDialog()) {
    PostMessageA(other, WM_COMMAND, IDCANCEL, 0);
    ShowWindow(other, SW_HIDE);
  }
  if (session_.dialog && IsWindow(session_.dialog)) PostMessageA(session_.dialog, WM_COMMAND, IDCANCEL, 0);
}

// The timeout also covers a finished script: a dialog its last step did not
// close (an Apply that reached a popup's loop) is still cancelled.
void DialogScriptRunner::runSteps() {
  if (timeoutMs_ > 0 && GetTickCount() - started_ > DWORD(timeoutMs_)) {
    session_.print("dialog_timeout=1");
    timedOut_ = true;
    cancelEverything();
    return;
  }
  if (done_) return;
  if (!session_.dialog || !IsWindow(session_.dialog)) session_.dialog = findFilterDialog();
  if (!session_.dialog) return;
  while (next_ < steps_.size()) {
    const ScriptStep& step = steps_[next_];
    if (!stepRunning_) {
      session_.stepStarted = GetTickCount();
      stepRunning_ = true;
    }
    const StepOutcome outcome = stepKind(step.name)->run(session_, step);
    if (outcome == StepOutcome::again) return;
    stepRunning_ = false;
    if (outcome == StepOutcome::failed) {
      session_.print("script_failed line=" + std::to_string(step.line) + " step=" + step.name);
      done_ = true;
      cancelEverything();
      return;
    }
    ++next_;
    if (outcome == StepOutcome::yield && (next_ == steps_.size() || !steps_[next_].sameBurst)) return;
  }
  done_ = true;
}

}  // namespace lumivex

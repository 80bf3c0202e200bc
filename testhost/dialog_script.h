#pragma once
// A scripted person in front of the filter's dialog. The script is one step
// per line; a thread timer runs the steps on the thread that runs the
// dialog's modal loop. Timer messages come only when no posted message and no
// paint is pending, so each step starts after the previous step's messages
// (and the renders they started) have been handled.
//
// Steps are rows of one table (dialog_script_steps.cpp): a name, how many
// arguments it takes and a function. A new step is one new row.
#include <windows.h>

#include <string>
#include <vector>

namespace lumivex {

class MessageBoxAnswerer;

struct ScriptStep {
  std::string name;
  std::vector<std::string> args;
  int line = 0;
  bool sameBurst = false;  // written "+name": runs at once after the previous step, in its burst
};

// Blank lines and lines starting with '#' are skipped. A step written with
// a leading '+' does not wait for the messages of the step before it, so a
// click can land in the middle of a drag's burst. false with a message
// naming the line when a step is unknown or has the wrong number of arguments.
bool parseDialogScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);

// What a step works with.
struct ScriptSession {
  HWND dialog = nullptr;  // the filter's dialog once it is open
  MessageBoxAnswerer* answerer = nullptr;
  std::vector<std::string>* log = nullptr;
  DWORD stepStarted = 0;  // tick count when the current step first ran
  bool echo = false;      // also write each line to stdout as it comes

  void print(const std::string& line);
  // The window under a point of the dialog's client area (a popup, a child
  // control or the dialog itself) and the point in that window's client coordinates.
  HWND windowAt(int x, int y, POINT& local) const;
  // A visible dialog window of this thread other than the filter's dialog
  // (a popup, the save dialog), or null.
  HWND otherDialog() const;
};

enum class StepOutcome {
  next,   // done; the next step may run at once
  yield,  // done; the next step runs once the messages it posted were handled
  again,  // not done yet; run this step again at the next tick
  failed, // the script stops and the dialog is cancelled
};

using StepFunction = StepOutcome (*)(ScriptSession& session, const ScriptStep& step);

struct StepKind {
  const char* name;
  int minArgs;
  int maxArgs;
  StepFunction run;
};

// The step table, ended by a row with a null name.
extern const StepKind kScriptSteps[];

class DialogScriptRunner {
 public:
  DialogScriptRunner(std::vector<ScriptStep> steps, int timeoutMs, MessageBoxAnswerer& answerer,
                     std::vector<std::string>& log, bool echo);
  ~DialogScriptRunner();
  DialogScriptRunner(const DialogScriptRunner&) = delete;
  DialogScriptRunner& operator=(const DialogScriptRunner&) = delete;

  void start();
  // Ends the timer and prints how far the script got.
  void finish();

 private:
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD);
  void runSteps();
  void cancelEverything();

  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
  bool stepRunning_ = false;
  bool done_ = false;
  bool timedOut_ = false;
  bool inTick_ = false;
  int timeoutMs_;
  DWORD started_ = 0;
  UINT_PTR timer_ = 0;
  ScriptSession session_;
};

// The filter's dialog among this thread's windows: a dialog holding the
// preset list (control 1033).
HWND findFilterDialog();

}  // namespace lumivex

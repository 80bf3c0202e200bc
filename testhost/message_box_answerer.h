#pragma once
// Answers every message box and dialog a filter opens on this thread, so no
// run ever waits for a person. Message boxes are recorded (text and caption)
// and closed with their default button, or with the answer queued for the
// next box; other dialogs (the filter's own window) are closed with IDOK or
// IDCANCEL as asked, or left to a dialog script.
#include <cstdint>
#include <string>
#include <vector>

namespace lumivex {

struct MessageBoxSeen {
  std::string text;
  std::string caption;
};

enum class DialogAnswer { apply, cancel, script };

class MessageBoxAnswerer {
 public:
  explicit MessageBoxAnswerer(DialogAnswer dialogAnswer = DialogAnswer::apply);
  ~MessageBoxAnswerer();
  MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
  MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

  const std::vector<MessageBoxSeen>& messageBoxes() const { return boxes_; }
  // The next message box is closed with this button (IDOK, IDCANCEL...) when it has it.
  void answerNext(int button) { nextAnswers_.push_back(button); }
  int dialogsAnswered() const { return dialogs_; }

 private:
  friend struct AnswererHook;
  void* hook_ = nullptr;  // HHOOK
  uintptr_t timer_ = 0;
  DialogAnswer dialogAnswer_;
  std::vector<MessageBoxSeen> boxes_;
  std::vector<int> nextAnswers_;
  std::vector<void*> answered_;  // windows already answered and not yet destroyed
  int dialogs_ = 0;
};

}  // namespace lumivex

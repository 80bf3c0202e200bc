#include "testhost/message_box_answerer.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace lumivex {
namespace {

MessageBoxAnswerer* current = nullptr;

// The static control that carries a message box's text has this id.
constexpr int kMessageBoxTextId = 0xFFFF;

std::string windowText(HWND hwnd) {
  int length = GetWindowTextLengthA(hwnd);
  std::string text(size_t(length) + 1, '\0');
  int got = GetWindowTextA(hwnd, &text[0], length + 1);
  text.resize(size_t(got > 0 ? got : 0));
  return text;
}

std::string className(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

bool isDialog(HWND hwnd) { return className(hwnd) == "#32770"; }

// A message box holds only buttons and static controls, one of them its text.
bool isMessageBox(HWND hwnd) {
  bool hasText = false;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    std::string cls = className(child);
    if (_stricmp(cls.c_str(), "Static") == 0) {
      if (GetDlgCtrlID(child) == kMessageBoxTextId) hasText = true;
    } else if (_stricmp(cls.c_str(), "Button") != 0) {
      return false;
    }
  }
  return hasText;
}

// The box's own default answer: OK when it has one, else its first button.
int messageBoxAnswer(HWND hwnd) {
  if (GetDlgItem(hwnd, IDOK)) return IDOK;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (_stricmp(className(child).c_str(), "Button") == 0) return GetDlgCtrlID(child);
  }
  return IDCANCEL;
}

}  // namespace

struct AnswererHook {
  static LRESULT CALLBACK proc(int code, WPARAM wParam, LPARAM lParam) {
    if (current && code == HCBT_ACTIVATE) onActivate(reinterpret_cast<HWND>(wParam));
    if (current && code == HCBT_DESTROYWND) {
      auto& answered = current->answered_;
      answered.erase(std::remove(answered.begin(), answered.end(), reinterpret_cast<void*>(wParam)), answered.end());
    }
    HHOOK hook = current ? static_cast<HHOOK>(current->hook_) : nullptr;
    return CallNextHookEx(hook, code, wParam, lParam);
  }

  // A window that never gets activated (shown without activation, or on a
  // desktop without focus) is still found by this sweep, which runs from the
  // modal loops that wait for it.
  static void CALLBACK sweep(HWND, UINT, UINT_PTR, DWORD) {
    if (current) EnumThreadWindows(GetCurrentThreadId(), visit, 0);
  }
  static BOOL CALLBACK visit(HWND hwnd, LPARAM) {
    if (current && IsWindowVisible(hwnd)) onActivate(hwnd);
    return TRUE;
  }

  static void onActivate(HWND hwnd) {
    auto& answered = current->answered_;
    if (!isDialog(hwnd) || std::find(answered.begin(), answered.end(), hwnd) != answered.end()) return;
    answered.push_back(hwnd);
    if (isMessageBox(hwnd)) {
      current->boxes_.push_back(MessageBoxSeen{windowText(GetDlgItem(hwnd, kMessageBoxTextId)), windowText(hwnd)});
      int answer = messageBoxAnswer(hwnd);
      auto& queued = current->nextAnswers_;
      if (!queued.empty()) {
        if (GetDlgItem(hwnd, queued.front())) answer = queued.front();
        queued.erase(queued.begin());
      }
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
      return;
    }
    // A script drives the filter's dialogs itself.
    if (current->dialogAnswer_ == DialogAnswer::script) return;
    ++current->dialogs_;
    int id = current->dialogAnswer_ == DialogAnswer::apply ? IDOK : IDCANCEL;
    PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
};

MessageBoxAnswerer::MessageBoxAnswerer(DialogAnswer dialogAnswer) : dialogAnswer_(dialogAnswer) {
  current = this;
  hook_ = SetWindowsHookExA(WH_CBT, AnswererHook::proc, nullptr, GetCurrentThreadId());
  timer_ = SetTimer(nullptr, 0, 500, AnswererHook::sweep);
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
  if (timer_) KillTimer(nullptr, timer_);
  if (hook_) UnhookWindowsHookEx(static_cast<HHOOK>(hook_));
  if (current == this) current = nullptr;
}

}  // namespace lumivex

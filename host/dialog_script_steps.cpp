// The steps a dialog script can take, one function and one table row each.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/dialog_script.h"
#include "host/message_box_answerer.h"
#include "imageio/image.h"
#include "imageio/pam.h"

namespace lumivex {

namespace {

constexpr UINT kWidgetCommand = WM_USER + 256;
constexpr int kPresetListId = 1033;

bool toInt(const std::string& text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end) return false;
  value = int(v);
  return true;
}

bool intArgs(const ScriptStep& step, size_t count, int* values) {
  for (size_t i = 0; i < count; ++i)
    if (!toInt(step.args[i], values[i])) return false;
  return true;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string windowText(HWND hwnd) {
  char text[512] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

void postMouse(HWND target, UINT message, WPARAM keys, POINT p) {
  PostMessageA(target, message, keys, MAKELPARAM(p.x, p.y));
}

StepOutcome waitStep(ScriptSession& session, const ScriptStep& step) {
  int ms = 0;
  if (!toInt(step.args[0], ms)) return StepOutcome::failed;
  return GetTickCount() - session.stepStarted >= DWORD(ms) ? StepOutcome::next : StepOutcome::again;
}

// Open, shown and painted: the first paint transfers the image and renders.
StepOutcome waitReadyStep(ScriptSession& session, const ScriptStep&) {
  if (!IsWindowVisible(session.dialog) || GetUpdateRect(session.dialog, nullptr, FALSE)) return StepOutcome::again;
  return StepOutcome::next;
}

StepOutcome commandStep(ScriptSession& session, const ScriptStep& step) {
  int command = 0;
  if (!toInt(step.args[0], command)) return StepOutcome::failed;
  PostMessageA(session.dialog, kWidgetCommand, WPARAM(command), 0);
  return StepOutcome::yield;
}

StepOutcome clickStep(ScriptSession& session, const ScriptStep& step) {
  int xy[2];
  if (!intArgs(step, 2, xy)) return StepOutcome::failed;
  const std::string how = step.args.size() > 2 ? step.args[2] : "";
  if (!how.empty() && how != "right" && how != "double") return StepOutcome::failed;
  POINT p;
  HWND target = session.windowAt(xy[0], xy[1], p);
  postMouse(target, WM_MOUSEMOVE, 0, p);
  if (how == "right") {
    postMouse(target, WM_RBUTTONDOWN, MK_RBUTTON, p);
    postMouse(target, WM_RBUTTONUP, 0, p);
  } else {
    postMouse(target, WM_LBUTTONDOWN, MK_LBUTTON, p);
    postMouse(target, WM_LBUTTONUP, 0, p);
    if (how == "double") {
      postMouse(target, WM_LBUTTONDBLCLK, MK_LBUTTON, p);
      postMouse(target, WM_LBUTTONUP, 0, p);
    }
  }
  return StepOutcome::yield;
}

// Press, STEPS moves and release, posted at once: the moves arrive while the
// renders they cause are running.
StepOutcome dragStep(ScriptSession& session, const ScriptStep& step) {
  int v[5];
  if (!intArgs(step, 5, v) || v[4] < 1) return StepOutcome::failed;
  POINT p;
  HWND target = session.windowAt(v[0], v[1], p);
  const POINT origin = {p.x - v[0], p.y - v[1]};
  postMouse(target, WM_MOUSEMOVE, 0, p);
  postMouse(target, WM_LBUTTONDOWN, MK_LBUTTON, p);
  for (int i = 1; i <= v[4]; ++i) {
    const POINT q = {origin.x + v[0] + (v[2] - v[0]) * i / v[4], origin.y + v[1] + (v[3] - v[1]) * i / v[4]};
    postMouse(target, WM_MOUSEMOVE, MK_LBUTTON, q);
  }
  postMouse(target, WM_LBUTTONUP, 0, {origin.x + v[2], origin.y + v[3]});
  return StepOutcome::yield;
}

StepOutcome keyStep(ScriptSession& session, const ScriptStep& step) {
  const std::string& name = step.args[0];
  WPARAM key = name == "Return" ? VK_RETURN : name == "Escape" ? VK_ESCAPE : name == "F1" ? VK_F1 : 0;
  if (!key) return StepOutcome::failed;
  HWND target = GetFocus();
  if (!target || (target != session.dialog && !IsChild(session.dialog, target))) target = session.dialog;
  PostMessageA(target, WM_KEYDOWN, key, 1);
  PostMessageA(target, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
  return StepOutcome::yield;
}

StepOutcome infoStep(ScriptSession& session, const ScriptStep&) {
  RECT client, window;
  GetClientRect(session.dialog, &client);
  GetWindowRect(session.dialog, &window);
  char line[256];
  std::snprintf(line, sizeof line, " client=%ld,%ld window=%ld,%ld,%ld,%ld screen=%d,%d", client.right, client.bottom,
                window.left, window.top, window.right - window.left, window.bottom - window.top,
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  session.print("dialog title=" + quoted(windowText(session.dialog)) + line);
  return StepOutcome::next;
}

// The client area's pixels as they are on the window's surface.
StepOutcome snapStep(ScriptSession& session, const ScriptStep& step) {
  RECT client;
  GetClientRect(session.dialog, &client);
  const int width = client.right, height = client.bottom;
  if (width < 1 || height < 1) return StepOutcome::failed;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC windowDc = GetDC(session.dialog);
  HDC memory = CreateCompatibleDC(windowDc);
  HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = memory && bitmap && bits;
  if (ok) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
    GdiFlush();
    SelectObject(memory, old);
  }
  Image image;
  if (ok) {
    image.width = width;
    image.height = height;
    image.planes = 3;
    image.data.resize(size_t(width) * height * 3);
    const auto* pixels = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
      image.data[i * 3 + 0] = pixels[i * 4 + 2];
      image.data[i * 3 + 1] = pixels[i * 4 + 1];
      image.data[i * 3 + 2] = pixels[i * 4 + 0];
    }
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(session.dialog, windowDc);
  std::string error;
  if (!ok || !writePam(step.args[0], image, error)) {
    session.print("snap_failed " + step.args[0] + " " + error);
    return StepOutcome::failed;
  }
  session.print("snap " + step.args[0] + " " + std::to_string(width) + "x" + std::to_string(height));
  return StepOutcome::next;
}

StepOutcome listStep(ScriptSession& session, const ScriptStep&) {
  HWND list = GetDlgItem(session.dialog, kPresetListId);
  const int count = int(SendMessageA(list, CB_GETCOUNT, 0, 0));
  const int selection = int(SendMessageA(list, CB_GETCURSEL, 0, 0));
  session.print("list count=" + std::to_string(count) + " selection=" + std::to_string(selection));
  for (int i = 0; i < count; ++i) {
    char text[512] = {};
    if (SendMessageA(list, CB_GETLBTEXTLEN, WPARAM(i), 0) < LRESULT(sizeof text))
      SendMessageA(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    session.print("list_entry " + std::to_string(i) + " " + quoted(text));
  }
  return StepOutcome::next;
}

StepOutcome applyStep(ScriptSession& session, const ScriptStep&) {
  PostMessageA(session.dialog, WM_COMMAND, IDOK, 0);
  return StepOutcome::yield;
}

StepOutcome cancelStep(ScriptSession& session, const ScriptStep&) {
  PostMessageA(session.dialog, WM_COMMAND, IDCANCEL, 0);
  return StepOutcome::yield;
}

StepOutcome answerNextStep(ScriptSession& session, const ScriptStep& step) {
  const std::string& answer = step.args[0];
  const int button = answer == "ok" ? IDOK : answer == "cancel" ? IDCANCEL : answer == "yes" ? IDYES
                     : answer == "no" ? IDNO : 0;
  if (!button) return StepOutcome::failed;
  session.answerer->answerNext(button);
  return StepOutcome::next;
}

}  // namespace

const StepKind kScriptSteps[] = {
    {"wait", 1, 1, waitStep},
    {"wait-ready", 0, 0, waitReadyStep},
    {"command", 1, 1, commandStep},
    {"click", 2, 3, clickStep},
    {"drag", 5, 5, dragStep},
    {"key", 1, 1, keyStep},
    {"info", 0, 0, infoStep},
    {"snap", 1, 1, snapStep},
    {"list", 0, 0, listStep},
    {"apply", 0, 0, applyStep},
    {"cancel", 0, 0, cancelStep},
    {"answer-next", 1, 1, answerNextStep},
    {nullptr, 0, 0, nullptr},
};

}  // namespace lumivex

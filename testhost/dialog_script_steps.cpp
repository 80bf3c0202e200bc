// The steps a dialog script can take, one function and one table row each.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testhost/dialog_script.h"
// After windows.h, which the script header brings.
#include <commdlg.h>
#include "imageio/image.h"
#include "imageio/pam.h"
#include "testhost/message_box_answerer.h"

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
  // Previews the dialog has rendered to the end ("Lumivex.RendersShown").
  const intptr_t renders = reinterpret_cast<intptr_t>(GetPropA(session.dialog, "Lumivex.RendersShown"));
  session.print("dialog title=" + quoted(windowText(session.dialog)) + line + " renders=" + std::to_string(renders));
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

// A popup's modal loop can run a tick before it first shows the popup, so a
// click on the popup waits for this: shown and painted. Prints its window
// rectangle in the filter dialog's client coordinates.
StepOutcome waitPopupStep(ScriptSession& session, const ScriptStep&) {
  HWND popup = session.otherDialog();
  if (!popup || GetUpdateRect(popup, nullptr, FALSE)) return StepOutcome::again;
  RECT r;
  GetWindowRect(popup, &r);
  MapWindowPoints(nullptr, session.dialog, reinterpret_cast<POINT*>(&r), 2);
  char line[96];
  std::snprintf(line, sizeof line, "popup window=%ld,%ld,%ld,%ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
  session.print(line);
  return StepOutcome::next;
}

StepOutcome answerNextStep(ScriptSession& session, const ScriptStep& step) {
  const std::string& answer = step.args[0];
  const int button = answer == "ok" ? IDOK : answer == "cancel" ? IDCANCEL : answer == "yes" ? IDYES
                     : answer == "no" ? IDNO : 0;
  if (!button) return StepOutcome::failed;
  session.answerer->answerNext(button);
  return StepOutcome::next;
}

// Chooses list entry N as a user would: the selection moves and the dialog
// hears CBN_SELCHANGE.
StepOutcome presetStep(ScriptSession& session, const ScriptStep& step) {
  int index = 0;
  if (!toInt(step.args[0], index)) return StepOutcome::failed;
  HWND list = GetDlgItem(session.dialog, kPresetListId);
  SendMessageA(list, CB_SETCURSEL, WPARAM(index), 0);
  PostMessageA(session.dialog, WM_COMMAND, MAKEWPARAM(kPresetListId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  return StepOutcome::yield;
}

struct DialogWithControl {
  int control;
  HWND found = nullptr;
};

BOOL CALLBACK findDialogWithControl(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<DialogWithControl*>(param);
  char name[16] = {};
  GetClassNameA(hwnd, name, sizeof name);
  if (IsWindowVisible(hwnd) && std::string(name) == "#32770" && GetDlgItem(hwnd, search->control)) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// A visible dialog of this thread that has the control.
HWND dialogWithControl(int control) {
  DialogWithControl search{control};
  EnumThreadWindows(GetCurrentThreadId(), findDialogWithControl, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// %XX stands for the byte XX, so a name can hold blanks, quotes or any byte.
std::string percentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(char(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// save-dialog NAME ACTION: types NAME into the save dialog's field (words
// joined by blanks, %XX for any byte, "-" keeps the offered name) and clicks
// the button of ACTION (save, delete, cancel or export), or presses Escape.
StepOutcome saveDialogStep(ScriptSession& session, const ScriptStep& step) {
  constexpr int kNameField = 2000;
  HWND save = dialogWithControl(kNameField);
  if (!save) return StepOutcome::again;
  const std::string& action = step.args.back();
  std::string name;
  for (size_t i = 0; i + 1 < step.args.size(); ++i) name += (i ? " " : "") + step.args[i];
  RECT field = {};
  GetWindowRect(GetDlgItem(save, kNameField), &field);
  MapWindowPoints(nullptr, save, reinterpret_cast<POINT*>(&field), 2);
  // Inside each button: export at (4, 4); the others on a row below the field.
  POINT p;
  if (action == "escape") {
    p = {-1, -1};
  } else if (action == "export") {
    p = {14, 14};
  } else if (action == "delete") {
    p = {field.left - 45 + 10, field.top + 28 + 10};
  } else if (action == "cancel") {
    p = {field.left + 35 + 10, field.top + 28 + 10};
  } else if (action == "save") {
    p = {field.left + 105 + 10, field.top + 28 + 10};
  } else {
    return StepOutcome::failed;
  }
  char offered[64] = {};
  GetDlgItemTextA(save, kNameField, offered, sizeof offered);
  session.print("save_dialog offered " + quoted(offered));
  if (name != "-") SetDlgItemTextA(save, kNameField, percentDecoded(name).c_str());
  if (action == "escape") {
    HWND focus = GetFocus();
    if (!focus || (focus != save && !IsChild(save, focus))) focus = save;
    PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageA(focus, WM_KEYUP, VK_ESCAPE, 1 | (1u << 30) | (1u << 31));
    return StepOutcome::yield;
  }
  postMouse(save, WM_MOUSEMOVE, 0, p);
  postMouse(save, WM_LBUTTONDOWN, MK_LBUTTON, p);
  postMouse(save, WM_LBUTTONUP, 0, p);
  return StepOutcome::yield;
}

// file-dialog PATH|cancel: answers the file dialog with a file name or Cancel.
StepOutcome fileDialogStep(ScriptSession& session, const ScriptStep& step) {
  constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;
  HWND files = dialogWithControl(kFileNameCombo);
  if (!files) files = dialogWithControl(kFileNameEdit);
  if (!files) return StepOutcome::again;
  char title[256] = {}, folder[MAX_PATH] = {}, name[MAX_PATH] = {};
  GetWindowTextA(files, title, sizeof title);
  SendMessageA(files, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
  GetDlgItemTextA(files, GetDlgItem(files, kFileNameCombo) ? kFileNameCombo : kFileNameEdit, name, sizeof name);
  session.print("file_dialog title=" + quoted(title) + " folder=" + quoted(folder) + " name=" + quoted(name));
  if (step.args[0] == "cancel") {
    PostMessageA(files, WM_COMMAND, IDCANCEL, 0);
    return StepOutcome::yield;
  }
  const std::string path = percentDecoded(step.args[0]);
  const int field = GetDlgItem(files, kFileNameCombo) ? kFileNameCombo : kFileNameEdit;
  SetDlgItemTextA(files, field, path.c_str());
  PostMessageA(files, WM_COMMAND, IDOK, 0);
  return StepOutcome::yield;
}

// Asks the dialog to draw itself anew, as when another window uncovers it.
StepOutcome repaintStep(ScriptSession& session, const ScriptStep&) {
  InvalidateRect(session.dialog, nullptr, TRUE);
  return StepOutcome::yield;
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
    {"preset", 1, 1, presetStep},
    {"save-dialog", 2, 20, saveDialogStep},
    {"file-dialog", 1, 1, fileDialogStep},
    {"repaint", 0, 0, repaintStep},
    {"wait-popup", 0, 0, waitPopupStep},
    {nullptr, 0, 0, nullptr},
};

}  // namespace lumivex

#include "dialog/save_dialog.h"

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dialog/dialog_session.h"
#include "dialog/preset_export.h"
#include "dialog/preset_store.h"
#include "dialog/presets.h"
#include "engine/presets/preset_names.h"
#include "engine/settings/settings_record.h"
#include "toolkit/canvas.h"
#include "toolkit/jbutton.h"

namespace lumivex {

namespace {

constexpr int kNameControl = 2000;
// Names are acted on whole, never cut: a cut name could be another
// preset's. The field takes a full name and the backquote that marks it.
constexpr int kNameFieldLimit = kMaxPresetNameLength + 1;
constexpr int kDeleteRequest = 0x80;
constexpr int kFileNameBytes = 400;

enum SaveCommand : unsigned {
  kCancelSave = 203,
  kDeletePresetCommand = 204,
  kSavePresetCommand = 205,
  kExportCommand = 237,
};

// One opening of the save dialog: what it was opened on and what the user
// chose. The dialog reaches it through its window data.
struct SaveFlow {
  std::string presetName;
  int deleteRequest = 0;
  const char* keyPath = nullptr;
  CanvasState* filterState = nullptr;
  CanvasState canvasState;
  Canvas* canvas = nullptr;
};

// The name field's top-left corner in the dialog's client area.
POINT nameFieldCorner(HWND dialog) {
  RECT r = {};
  GetWindowRect(GetDlgItem(dialog, kNameControl), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top};
}

RECT at(int x, int y) { return {x, y, x, y}; }

void initSaveDialog(HWND dialog, SaveFlow& flow) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  CanvasState& state = flow.canvasState;
  state.window = dialog;
  state.backgroundSkin = flow.filterState ? flow.filterState->backgroundSkin : nullptr;
  flow.canvas->createBackBuffer(dialog);
  const CurrentDcScope measuring(state, dialog, DcKind::plain);

  HWND names = GetDlgItem(dialog, kNameControl);
  SendMessageA(names, CB_LIMITTEXT, kNameFieldLimit, 0);
  for (const PresetValue& value : enumeratePresetValues(flow.keyPath))
    SendMessageA(names, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value.name.c_str()));

  const POINT c = nameFieldCorner(dialog);
  new JButton(&state, "", at(4, 4), kExportCommand, kExportCommand, kExportCommand);
  new JButton(&state, "", at(c.x - 45, c.y + 28), kDeletePresetCommand, kDeletePresetCommand, kDeletePresetCommand);
  new JButton(&state, "", at(c.x + 35, c.y + 28), kCancelSave, kCancelSave, kCancelSave);
  new JButton(&state, "", at(c.x + 105, c.y + 28), kSavePresetCommand, kSavePresetCommand, kSavePresetCommand);

  const std::string offered = offeredSaveName(flow.presetName);
  SendMessageA(names, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(offered.c_str()));
}

void paintSaveDialog(HWND dialog, SaveFlow& flow) {
  HDC dc = flow.canvas->beginPaint();
  flow.canvas->drawAll();
  const POINT c = nameFieldCorner(dialog);
  TextOutA(dc, c.x + 30, c.y - 20, "Enter Preset Name:", 18);
  flow.canvas->endPaint();
}

bool fileExists(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// The common dialogs library is loaded the first time an export asks for
// its file, and stays: imported, it would come with its dependencies into
// every filter run, and a 32-bit host's address space is tight.
using GetSaveFileNameProc = BOOL(WINAPI*)(LPOPENFILENAMEA);

GetSaveFileNameProc saveFileDialog() {
  static HMODULE library = LoadLibraryA("comdlg32.dll");
  if (!library) return nullptr;
  // Through the generic function pointer type, which converts to any other.
  const auto generic = reinterpret_cast<void (*)()>(GetProcAddress(library, "GetSaveFileNameA"));
  return reinterpret_cast<GetSaveFileNameProc>(generic);
}

// Asks for the file until the user picks one (and agrees to replace it when
// it exists) or cancels. False when cancelled.
bool chooseExportFile(HWND dialog, const char* keyPath, char* file, char* title, WORD& fileOffset) {
  const GetSaveFileNameProc getSaveFileName = saveFileDialog();
  if (!getSaveFileName) return false;
  std::string folder;
  const bool haveFolder = readExportFolder(folder);
  std::snprintf(file, kFileNameBytes, "%s", defaultExportFileName(keyPath).c_str());
  for (;;) {
    OPENFILENAMEA request = {};
    request.lStructSize = sizeof request;
    request.hwndOwner = dialog;
    request.lpstrFilter = "*.reg\0*.reg;\0";
    request.nFilterIndex = 1;
    request.lpstrFile = file;
    request.nMaxFile = kFileNameBytes;
    request.lpstrFileTitle = title;
    request.nMaxFileTitle = kFileNameBytes;
    request.lpstrInitialDir = haveFolder ? folder.c_str() : nullptr;
    request.lpstrTitle = "Export User Presets. Choose a Filename.";
    request.Flags = OFN_HIDEREADONLY;
    request.lpstrDefExt = "reg";
    if (!getSaveFileName(&request)) return false;
    fileOffset = request.nFileOffset;
    if (!fileExists(file)) return true;
    if (MessageBoxA(dialog, "This file already exists. Replace existing file?", title, MB_OKCANCEL | MB_ICONQUESTION) ==
        IDOK)
      return true;
  }
}

// False when the user cancelled the file dialog: the save dialog stays open.
bool exportPresets(HWND dialog, const char* keyPath) {
  char file[kFileNameBytes] = {};
  char title[kFileNameBytes] = {};
  WORD fileOffset = 0;
  if (!chooseExportFile(dialog, keyPath, file, title, fileOffset)) return false;
  std::string reason;
  if (!writePresetExport(file, keyPath, &reason)) {
    const std::string text = std::string("Unable to write the presets to ") + file + (reason.empty() ? "" : ": " + reason);
    MessageBoxA(dialog, text.c_str(), "Error", MB_ICONERROR);
    return true;
  }
  writeExportFolder(exportFolderOf(file, fileOffset));
  return true;
}

std::string fieldText(HWND field) {
  std::string text(static_cast<size_t>(std::max<LRESULT>(SendMessageA(field, WM_GETTEXTLENGTH, 0, 0), 0)) + 1, '\0');
  const LRESULT length = SendMessageA(field, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(std::max<LRESULT>(length, 0)));
  return text;
}

INT_PTR onWidgetCommand(HWND dialog, WPARAM command, SaveFlow& flow) {
  if (command != kCancelSave && command != kDeletePresetCommand && command != kSavePresetCommand &&
      command != kExportCommand)
    return FALSE;
  flow.presetName = fieldText(GetDlgItem(dialog, kNameControl));
  flow.deleteRequest = 0;
  if (command == kCancelSave) flow.presetName.clear();
  if (command == kDeletePresetCommand) flow.deleteRequest = kDeleteRequest;
  if (command == kExportCommand) {
    flow.presetName.clear();
    if (!exportPresets(dialog, flow.keyPath)) return FALSE;
  }
  // The background skin belongs to the filter dialog's canvas.
  flow.canvasState.backgroundSkin = nullptr;
  EndDialog(dialog, 0);
  return TRUE;
}

SaveFlow* flowOf(HWND dialog) { return reinterpret_cast<SaveFlow*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

INT_PTR saveDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, SaveFlow& flow) {
  if (!flow.canvas) return FALSE;
  if (flow.canvas->dispatchMouse(dialog, message, wParam, lParam)) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      initSaveDialog(dialog, flow);
      return FALSE;
    case WM_PAINT:
      paintSaveDialog(dialog, flow);
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) SendMessageA(dialog, WM_WIDGET_COMMAND, kSavePresetCommand, 0);
      if (LOWORD(wParam) == IDCANCEL) SendMessageA(dialog, WM_WIDGET_COMMAND, kCancelSave, 0);
      return FALSE;
    case WM_WIDGET_COMMAND:
      return onWidgetCommand(dialog, wParam, flow);
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK guardedSaveDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  SaveFlow* flow = flowOf(dialog);
  if (!flow) return FALSE;
  try {
    return saveDialogProcedure(dialog, message, wParam, lParam, *flow);
  } catch (...) {
    // Nothing half done is kept: the dialog ends as if cancelled.
    flow->presetName.clear();
    flow->canvasState.currentDc = nullptr;
    EndDialog(dialog, 0);
    return TRUE;
  }
}

int userEntryIndex(const std::string& name) {
  for (size_t i = 0; i < gPresetList.users.size(); ++i)
    if (ansiEqualIgnoringCase(gPresetList.users[i].name, name)) return int(i);
  return -1;
}

void deletePreset(DialogSession& session, int listId, const SaveFlow& flow) {
  PresetValue value;
  value.name = flow.presetName;
  if (value.name.size() > kMaxPresetNameLength || presetStore(flow.keyPath, value, kDeletePreset) != ERROR_SUCCESS) {
    MessageBoxA(session.window, "Unable to locate User Preset", "Error", MB_ICONERROR);
    return;
  }
  // The knobs keep the user's settings; only the list is rebuilt, its
  // selection staying on the entry it showed when it still exists.
  const std::string shown = gPresetList.entryText(session.canvas->presetIndex);
  fillPresetList(session, listId);
  const std::vector<std::string> texts = gPresetList.texts();
  const auto kept = std::find(texts.begin(), texts.end(), shown);
  const int index = kept == texts.end() ? 0 : int(kept - texts.begin());
  session.canvas->presetIndex = index;
  SendMessageA(GetDlgItem(session.window, listId), CB_SETCURSEL, WPARAM(index), 0);
}

void savePreset(DialogSession& session, int listId, const SaveFlow& flow) {
  const SaveName name = normaliseSaveName(flow.presetName);
  if (name.name.empty()) return;  // the key's unnamed value is no preset
  if (name.name.size() > kMaxPresetNameLength) {
    MessageBoxA(session.window, "Unable to save User Preset", "Error", MB_ICONERROR);
    return;
  }
  uint8_t* block = session.context.record();
  sealRecord(block, name.mark);
  if (writePreset(flow.keyPath, name.name.c_str(), block) != ERROR_SUCCESS) {
    MessageBoxA(session.window, "Unable to save User Preset", "Error", MB_ICONERROR);
    return;
  }
  fillPresetList(session, listId);
  const int index = userEntryIndex(name.name);
  if (index < 0) return;
  session.canvas->presetIndex = index;
  SendMessageA(GetDlgItem(session.window, listId), CB_SETCURSEL, WPARAM(index), 0);
}

}  // namespace

void runSavePresetFlow(DialogSession& session, int /*saveEntryIndex*/) {
  if (!session.canvas) return;
  const int listId = session.canvasState->presetListControl;
  HWND list = GetDlgItem(session.window, listId);
  SendMessageA(list, CB_SETCURSEL, WPARAM(session.canvas->presetIndex), 0);
  SaveFlow flow;
  flow.presetName = gPresetList.entryText(session.canvas->presetIndex);

  CanvasHolder canvas(new (std::nothrow) Canvas(&flow.canvasState, session.instance, nullptr));
  if (!canvas) return;
  flow.canvas = canvas.get();
  flow.filterState = session.canvasState;
  flow.keyPath = session.context.keyPath;
  flow.deleteRequest = 0;

  const INT_PTR shown = DialogBoxParamA(session.instance, "SAVE", session.window, guardedSaveDialogProcedure,
                                        reinterpret_cast<LPARAM>(&flow));
  // However the dialog ended, the borrowed background goes back before the
  // canvas frees what it owns.
  flow.canvasState.backgroundSkin = nullptr;
  if (shown == 0 && !flow.presetName.empty()) {
    if (flow.deleteRequest) {
      deletePreset(session, listId, flow);
    } else {
      savePreset(session, listId, flow);
    }
  }
  canvas.reset();
  flow.canvas = nullptr;
}

}  // namespace lumivex

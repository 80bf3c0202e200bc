/*
 * Keeps the combo box, gPresetList and the session's working block in step. fillPresetList builds
 * the list from the registry and copies its texts into the combo box, so a position means the same
 * entry in both. selectPreset turns a position into a user, factory or save entry, and preset
 * records that pass their check reach the block through loadRecord. A fill has to come before a
 * selection, because the list window is found through the control id it stores.
 */
#include "dialog/presets.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dialog/dialog_session.h"
#include "dialog/preset_store.h"
#include "dialog/save_dialog.h"
#include "engine/presets/factory_presets.h"
#include "engine/presets/preset_names.h"
#include "engine/settings/settings_record.h"

namespace lumivex {

PresetList gPresetList;

namespace {

constexpr WORD kPresetResourceType = 2000;
// The text carries nine trailing blanks.
constexpr char kNotValidPreset[] = "Not Valid Preset" "         ";
static_assert(sizeof kNotValidPreset == 16 + 9 + 1, "nine blanks");

// Null while no control id is stored, without a window, or when the dialog lacks the control;
// callers test for it.
HWND presetListWindow(const DialogSession& session) {
  const int id = session.canvasState ? session.canvasState->presetListControl : 0;
  return (id && session.window) ? GetDlgItem(session.window, id) : nullptr;
}

// The button's id is the list's plus one: 1034 for list 1033. The click is sent, not posted, so it
// has been handled when this returns.
void clickHiddenButton(const DialogSession& session) {
  if (HWND button = GetDlgItem(session.window, session.canvasState->presetListControl + 1))
    SendMessageA(button, BM_CLICK, 0, 0);
}

void setCurrentEntry(DialogSession& session, HWND list, int index) {
  if (!list) return;
  SendMessageA(list, CB_SETCURSEL, WPARAM(index), 0);
  if (session.canvas) session.canvas->presetIndex = index;
}

// The record becomes the working block (reserved bytes zero), the job's
// parameters and the widgets' values; the preview renders it when it can.
void loadRecord(DialogSession& session, const uint8_t* record) {
  uint8_t* block = session.context.record();
  // The block is cleared before the copy, so record must not point into it.
  std::memset(block, 0, kWorkingBlockBytes);
  std::memcpy(block, record, kRecordLength);
  if (session.context.renderJob) session.showWorkingBlock();
  if (session.previewElement && session.previewElement->surface.dataReady) {
    session.previewElement->surface.renderRequested = true;
    PostMessageA(session.window, WM_PAINT, 0, 0);
  }
}

void loadUserPreset(DialogSession& session, HWND list, int index, const std::string& name) {
  PresetValue value;
  value.name = name;
  // Read by name: another program may have changed the key since the fill.
  const bool read = presetStore(session.context.keyPath, value, kReadPreset) == ERROR_SUCCESS;
  // A successful read is not enough: presetStore returns values of whatever type and length, so
  // the mark decides. On failure the block stays as it was, yet the entry still becomes current.
  if (read && presetMark(value) != kInvalidPreset) {
    loadRecord(session, value.data);
  } else {
    MessageBoxA(session.window, kNotValidPreset, "Error", MB_ICONERROR);
  }
  setCurrentEntry(session, list, index);
}

void loadFactoryPreset(DialogSession& session, HWND list, int index, int factory) {
  SendMessageA(list, CB_SETCURSEL, WPARAM(index), 0);
  uint8_t record[kRecordLength];
  if (!loadFactoryRecord(session.instance, factory, record) || !isValidRecord(record)) return;
  loadRecord(session, record);
  setCurrentEntry(session, list, index);
}

}  // namespace

bool loadFactoryRecord(HINSTANCE module, int factoryIndex, uint8_t* record) {
  if (factoryIndex < 0 || factoryIndex >= kFactoryPresetCount) return false;
  HRSRC found = FindResourceA(module, kFactoryPresets[factoryIndex].resourceName, MAKEINTRESOURCEA(kPresetResourceType));
  // Checked before the copy, which would otherwise read past a short resource; of a longer one
  // only the first kRecordLength bytes count.
  if (!found || SizeofResource(module, found) < DWORD(kRecordLength)) return false;
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return false;
  std::memcpy(record, bytes, kRecordLength);
  return true;
}

void fillPresetList(DialogSession& session, int controlId) {
  // Compared before the id is stored; one line later the two would be equal and no fill would
  // count as the first.
  const bool firstFill = session.canvasState->presetListControl != controlId;
  session.canvasState->presetListControl = controlId;
  HWND list = GetDlgItem(session.window, controlId);

  gPresetList.users = userEntries(enumeratePresetValues(session.context.keyPath));
  if (list) {
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    // The control must keep insertion order: selectPreset looks entries up by position, so a
    // sorting combo box would load a preset other than the one it shows.
    for (const std::string& text : gPresetList.texts())
      SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(list, CB_SETCURSEL, 0, 0);
    clickHiddenButton(session);
  }
  if (firstFill) selectLastUsed(session);
}

void selectLastUsed(DialogSession& session) {
  int index = -1;
  for (size_t i = 0; i < gPresetList.users.size() && index < 0; ++i) {
    const UserEntry& e = gPresetList.users[i];
    if (e.mark == kMarkedPreset && ansiEqualIgnoringCase(e.name, kLastUsedName)) index = int(i);
  }
  // With 30 counted entries and a distance of 5 this gives 25; with 3 entries it gives -2, raised
  // to 0.
  if (index < 0) index = std::max(gPresetList.countedEntries() - session.context.defaultPresetDistance, 0);
  HWND list = presetListWindow(session);
  if (list) SendMessageA(list, CB_SETCURSEL, WPARAM(index), 0);
  if (!session.context.startFromHost) {
    selectPreset(session, index, false);
    return;
  }
  // The host's record is what "Last Used" holds once this run succeeds; the
  // stored value is still the previous run's, so the host's record stays.
  uint8_t start[kRecordLength];
  std::memcpy(start, session.context.record(), kRecordLength);
  loadRecord(session, start);
  setCurrentEntry(session, list, index);
  if (list) clickHiddenButton(session);
}

int selectPreset(DialogSession& session, int index, bool clamp) {
  const int counted = gPresetList.countedEntries();
  if (index == -1) {
    // With 3 counted entries and a distance of 5 this is -2, so the next line takes 3 - 2 = 1.
    index = counted - session.context.defaultPresetDistance;
    if (index < 0) index = counted - 2;
  }
  if (clamp && index > counted - 1) index = counted - 1;
  HWND list = presetListWindow(session);
  const PresetEntry entry = gPresetList.entryAt(index);
  // Tested before the list window, because a user preset loads without one; factory and save
  // entries need it.
  if (entry.kind == PresetEntryKind::User) {
    loadUserPreset(session, list, index, gPresetList.users[entry.number].name);
  } else if (!list) {
    return 0;
  } else if (entry.kind == PresetEntryKind::Factory) {
    loadFactoryPreset(session, list, index, entry.number);
  } else if (entry.kind == PresetEntryKind::Save) {
    runSavePresetFlow(session, index);
  }
  if (list) clickHiddenButton(session);
  return 1;
}

}  // namespace lumivex

#include "dialog/preset_list.h"

#include <string>

#include "dialog/dialog_session.h"
#include "engine/factory_presets.h"
#include "engine/preset_names.h"

namespace lumivex {

void fillPresetList(DialogSession& session, int controlId) {
  HWND list = GetDlgItem(session.window, controlId);
  if (!list) return;
  session.canvasState->presetListControl = controlId;
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  int counted = 0;
  for (const FactoryPreset& preset : kFactoryPresets) {
    const std::string text = presetDisplayName(preset.resourceName);
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ++counted;
  }
  SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("SAVE USER PRESET"));
  const int defaultIndex = counted - session.context.defaultPresetDistance;
  SendMessageA(list, CB_SETCURSEL, WPARAM(defaultIndex < 0 ? 0 : defaultIndex), 0);
  if (session.canvas) session.canvas->presetIndex = defaultIndex < 0 ? 0 : defaultIndex;
  session.showWorkingBlock();
}

}  // namespace lumivex

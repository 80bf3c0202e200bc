/*
 * Turns mouse buttons into value changes and shows the value as one frame of a strip, or as one
 * cell of a sheet for the grid kind. Push and cycling selectors pass each button through
 * stepSelector, then redraw and post if it asks for that. A grid selector opens a modal popup on a
 * left press and takes the cell on which the left button is released there. The popup's procedure
 * is a plain function, so runGridPopup fills the shared popup state before opening it and reads
 * the click back after it closes.
 */
#include "toolkit/jselector.h"

#include <cstdio>

#include "toolkit/canvas.h"
#include "toolkit/element_skin.h"
#include "toolkit/skin_strip.h"
#include "toolkit/text_math.h"

namespace lumivex {

namespace {

// One grid popup can be open at a time; its procedure finds the selector
// and the canvas here.
struct GridPopupState {
  CanvasState* owner = nullptr;
  JSelector* selector = nullptr;
  HWND window = nullptr;
  LPARAM click = 0;
  bool chosen = false;
  int width = 0;
  int height = 0;
  int cellSize = 26;
};

GridPopupState& popupState() {
  static GridPopupState state;
  return state;
}

GridPopupLayout popupLayout() { return {popupState().cellSize, popupState().selector->maximum}; }

void paintPopup(HWND popup) {
  GridPopupState& state = popupState();
  state.window = popup;
  PAINTSTRUCT paint;
  BeginPaint(popup, &paint);
  if (HDC dc = toolkitWindowDc(popup)) {
    if (state.owner->backgroundSkin) state.owner->backgroundSkin->tile(dc, paint.rcPaint);
    const GridPopupLayout layout = popupLayout();
    const SkinStrip* skin = state.selector->frameSkin;
    // maximum is the highest value, not a count: with maximum 9 ten cells are drawn, labelled 01
    // to 10. Cell 7 at 15 pixels is read from (30, 15).
    for (int i = 0; i <= layout.maximum; ++i) {
      const int x = layout.cellX(i), y = layout.cellY(i);
      skin->copyCell(dc, {x, y, x + layout.cellSize, y + layout.cellSize}, (i % 5) * layout.cellSize,
                     (i / 5) * layout.cellSize);
      char label[8];
      std::snprintf(label, sizeof label, "%.2i", i + 1);
      JElement::textAt(dc, layout.labelX(i), layout.labelY(i), label);
    }
    ReleaseDC(popup, dc);
  }
  EndPaint(popup, &paint);
}

INT_PTR CALLBACK gridPopupProc(HWND popup, UINT message, WPARAM wParam, LPARAM lParam) {
  GridPopupState& state = popupState();
  switch (message) {
    // The anchor comes packed in lParam as two 16-bit halves, and the casts to short bring back
    // the sign that LOWORD and HIWORD drop: an x of -100, on a screen left of the main one, is
    // packed as 65436.
    case WM_INITDIALOG:
      // The popup's bottom-right corner goes to the anchor.
      SetWindowPos(popup, nullptr, short(LOWORD(lParam)) - state.width, short(HIWORD(lParam)) - state.height,
                   state.width, state.height, 0);
      state.window = popup;
      state.click = 0;
      state.chosen = false;
      return 0;
    case WM_PAINT:
      paintPopup(popup);
      return 0;
    case WM_LBUTTONUP:
      state.click = lParam;
      state.chosen = true;
      // Takes the same way out as Esc and the right button; chosen, set just before, is what tells
      // a pick from a cancel.
      SendMessageA(popup, WM_COMMAND, IDCANCEL, 0);
      return 0;
    case WM_RBUTTONDOWN:
      SendMessageA(popup, WM_COMMAND, IDCANCEL, 0);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(popup, wParam);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int gridCellSize() { return popupState().cellSize; }
HWND gridPopupWindow() { return popupState().window; }

JSelector::JSelector(CanvasState* canvas, int x, int y, int width, int height, uint32_t skinId,
                     uint32_t textOffsets, const char* selectorText, int count, const char* caption, uint64_t cmd,
                     int32_t styleBits)
    : JElement(canvas, caption), style(styleBits) {
  textOffsetX = unpackOffsetX(textOffsets);
  textOffsetY = unpackOffsetY(textOffsets);
  copyBounded(text, sizeof text, selectorText);
  // The sign of count picks the kind: without the grid style, -3 makes a push switch with maximum
  // 3, 5 a cycling selector with values 0 to 5, and 0 a push switch with only the value 0.
  pushFlag = count <= 0 ? 1 : 0;
  maximum = count <= 0 ? -count : count;
  command = cmd;
  frameSkin = loadElementSkin(canvas, skinId);
  if (style & kSelectorGrid) popupState().cellSize = 15;
  const int frame = (style & kSelectorGrid) ? 15 : frameSkin->height;
  hitRect = {x, y, x + frame, y + frame};
  eraseRect = {x, y, x + width, y + height};
}

JSelector::~JSelector() { dropElementSkin(frameSkin); }

SelectorKind JSelector::kind() const {
  if (style & kSelectorGrid) return SelectorKind::Grid;
  return pushFlag ? SelectorKind::PushSwitch : SelectorKind::Cycling;
}

void JSelector::setPackedValue(int packed) {
  // Forgets a press in progress, so that the mouse leaving does not put valueBeforePress back over
  // the new value.
  pressed = 0;
  value = minimum + packed;
  if (value < minimum) value = minimum;
  if (value > maximum) value = maximum;
}

void JSelector::drawOn(HDC dc) {
  if (!visibleFlag) {
    tileBackground(dc, eraseRect);
    return;
  }
  HDC buffer = canvas->backBufferDc;
  if (!buffer || !frameSkin) return;
  if (kind() == SelectorKind::Grid) {
    const int cell = gridCellSize();
    frameSkin->copyCell(buffer, hitRect, (value % 5) * cell, (value / 5) * cell);
    blitRect(dc, buffer, hitRect);
    return;
  }
  // Frames are square, so the strip's height is also their width: in a strip 104 wide and 26 high,
  // value 3 needs exactly 104 pixels and is drawn, while value 4 would need 130 and is not.
  const int frame = frameSkin->height;
  // A skin without this frame draws nothing, text included.
  if (frame <= 0 || value < 0 || frameSkin->width < value * frame + frame) return;
  frameSkin->copyCell(buffer, {hitRect.left, hitRect.top, hitRect.left + frame, hitRect.top + frame},
                      value * frame, 0);
  blitRect(dc, buffer, hitRect);
  textThroughBuffer(dc, hitRect.left + textOffsetX, hitRect.top - textOffsetY, text);
}

int JSelector::runGridPopup() {
  GridPopupState& state = popupState();
  state.owner = canvas;
  state.selector = this;
  // A dialog template built in memory: the three zero words after the header stand for no menu,
  // the standard dialog class and no title. Windows wants it aligned to four bytes.
  struct alignas(4) PopupTemplate {
    DLGTEMPLATE dialog;
    WORD menu, windowClass, title;
  } popupTemplate = {};
  popupTemplate.dialog.style = WS_POPUP | WS_BORDER | DS_MODALFRAME;

  RECT client;
  GetClientRect(canvas->window, &client);
  POINT origin = {client.left, client.top};
  ClientToScreen(canvas->window, &origin);
  const GridPopupLayout layout = popupLayout();
  state.width = layout.width();
  state.height = layout.height();
  const PopupAnchor anchor =
      gridPopupAnchor(origin.x, origin.y, hitRect.left, hitRect.top, hitRect.bottom, state.height);

  state.chosen = false;
  // Returns only after gridPopupProc has called EndDialog, so chosen and click are final when they
  // are read below.
  DialogBoxIndirectParamA(canvas->moduleInstance, &popupTemplate.dialog, canvas->window, gridPopupProc,
                          MAKELPARAM(anchor.x, anchor.y));
  state.window = nullptr;
  if (!state.chosen) return -1;
  return layout.choiceAt(LOWORD(state.click), HIWORD(state.click));
}

int JSelector::onMouse(HWND, UINT message, WPARAM, LPARAM lParam) {
  const int x = LOWORD(lParam);
  const int y = HIWORD(lParam);
  const bool inside = hitRect.left <= x && x <= hitRect.right && hitRect.top <= y && y <= hitRect.bottom;
  auto drawNow = [this] {
    if (canvas->currentDc)
      drawOn(canvas->currentDc);
    else
      redraw();
  };

  if (!inside) {
    if (message == WM_MOUSEMOVE) showHint(0);
    // Any mouse message away from a pressed push switch lets it go without
    // posting, back to where the press found it.
    if (kind() == SelectorKind::PushSwitch && (pressed || pushSwitchFallsBack(value))) {
      // A held switch gets back exactly the value saved at the press; without a recorded press it
      // steps down by one within its range.
      value = pressed ? valueBeforePress : clampSelectorValue(value - 1, range());
      pressed = 0;
      drawNow();
    }
    return 0;
  }

  SelectorButton button;
  switch (message) {
    case WM_MOUSEMOVE:
      showHint(1);
      return 0;
    // The second click of a double-click is a press like the first.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: button = SelectorButton::LeftDown; break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: button = SelectorButton::RightDown; break;
    case WM_LBUTTONUP: button = SelectorButton::LeftUp; break;
    case WM_RBUTTONUP: button = SelectorButton::RightUp; break;
    default: return 0;
  }

  if (kind() == SelectorKind::Grid) {
    if (button == SelectorButton::RightDown) {
      // A right press on a grid selector posts the number after its own command, so that number
      // has to be kept free for it.
      if (command != 0) PostMessageA(canvas->window, WM_WIDGET_COMMAND, static_cast<WPARAM>(command + 1), 0);
      return 0;
    }
    if (button != SelectorButton::LeftDown) return 0;
    const int choice = runGridPopup();
    if (choice < 0) return 0;
    value = clampSelectorValue(choice, range());
    drawNow();
    postCommand();
    return 1;
  }

  const SelectorStep step = stepSelector(kind(), value, button, range());
  const bool down = button == SelectorButton::LeftDown || button == SelectorButton::RightDown;
  if (kind() == SelectorKind::PushSwitch) {
    // Saved before value changes below: a switch pressed at 2 goes back to 2 if the mouse leaves
    // while it is held. A release, or a step not taken, clears pressed.
    if (down && step.taken) valueBeforePress = value;
    pressed = down && step.taken ? 1 : 0;
  }
  if (!step.taken) return 0;
  value = step.value;
  drawNow();
  if (step.post) postCommand();
  return 1;
}

}  // namespace lumivex

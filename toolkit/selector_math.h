#pragma once
// The arithmetic of a selector, free of any window: value limits, what a
// mouse button does to a push switch or a cycling selector, and the grid
// popup's size, anchor, cell places and the cell under a click.
#include <cstdint>

#include "toolkit/packed_offset.h"

namespace lumivex {

enum SelectorStyle : int32_t {
  kSelectorGrid = 0x02,    // grid selector with a popup of all choices
  kSelectorCapped = 0x40,  // never above 2; a right release counts like a left one
};

enum class SelectorKind { PushSwitch, Cycling, Grid };

struct SelectorRange {
  int minimum;
  int maximum;
  int style;
};

// Capped to 2 for the capped style, then wrapped: above the maximum to the
// minimum, below 0 to the maximum.
int clampSelectorValue(int value, const SelectorRange& range);

// Mouse buttons as steps: left +1, right -1.
enum class SelectorButton { LeftDown, RightDown, LeftUp, RightUp };

struct SelectorStep {
  bool changed;  // the value moved (the selector redraws)
  bool post;     // the command is posted
  bool taken;    // onMouse returns 1
  int value;
};

// What a press or release inside a push switch or cycling selector does.
SelectorStep stepSelector(SelectorKind kind, int value, SelectorButton button, const SelectorRange& range);

// A push switch left while pressed (odd value) falls back one value.
inline bool pushSwitchFallsBack(int value) { return value % 2 != 0; }

struct GridPopupLayout {
  int cellSize;
  int maximum;
  int width() const { return 5 * cellSize + 112; }
  int height() const { return (maximum / 5 + 1) * (cellSize + 10) + 14; }
  // Top-left corners of cell i's picture and of its two-digit label.
  int cellX(int i) const { return 18 + (cellSize + 18) * (i % 5); }
  int cellY(int i) const { return 10 + (cellSize + 10) * (i / 5); }
  int labelX(int i) const { return 4 + (cellSize + 18) * (i % 5); }
  int labelY(int i) const { return 12 + (cellSize + 10) * (i / 5); }
  // The index under a click at popup client (x, y); margins count as the
  // nearest column or row and indexes beyond the last one give the last.
  int choiceAt(int x, int y) const;
};

struct PopupAnchor {
  int x, y;  // screen point where the popup's bottom-right corner goes
};

// The popup opens above and left of the selector, or below it when the
// selector sits closer to the dialog's top than the popup is high.
PopupAnchor gridPopupAnchor(int clientOriginX, int clientOriginY, int hitLeft, int hitTop, int hitBottom,
                            int popupHeight);

}  // namespace lumivex

/*
 * Decides how a selector's value moves and where its grid popup goes, without touching a window.
 * Clicks on push switches and cycling selectors become steps of one, limited by
 * clampSelectorValue; grid clicks are mapped to an index by choiceAt.
 */
#include "toolkit/selector_math.h"

namespace lumivex {

int clampSelectorValue(int value, const SelectorRange& range) {
  // The cap runs before the wrap, so a capped selector with maximum 2 stays at 2 when stepped to
  // 3, where an uncapped one returns to the minimum.
  if ((range.style & kSelectorCapped) && value > 2) value = 2;
  if (value > range.maximum) value = range.minimum;
  if (value < 0) value = range.maximum;
  return value;
}

SelectorStep stepSelector(SelectorKind kind, int value, SelectorButton button, const SelectorRange& range) {
  SelectorStep none{false, false, false, value};
  if (kind == SelectorKind::Grid) return none;
  switch (button) {
    case SelectorButton::LeftDown:
    case SelectorButton::RightDown: {
      const int step = button == SelectorButton::LeftDown ? 1 : -1;
      // A push switch shows its pressed frame now and posts on the release.
      return {true, kind == SelectorKind::Cycling, true, clampSelectorValue(value + step, range)};
    }
    case SelectorButton::LeftUp:
    case SelectorButton::RightUp: {
      // Odd values are the pressed frames: a left click takes 0 to 1 on the press and 1 to 2 on
      // the release. An even value means no press is pending.
      if (kind != SelectorKind::PushSwitch || value % 2 == 0) return none;
      const bool forward = button == SelectorButton::LeftUp || (range.style & kSelectorCapped);
      return {true, true, true, clampSelectorValue(value + (forward ? 1 : -1), range)};
    }
  }
  return none;
}

int GridPopupLayout::choiceAt(int x, int y) const {
  // With 32-pixel cells the pitch is 50 by 42, so a click at (120, 60) gives column 2, row 1 and
  // index 7.
  int column = (x - 9) / (cellSize + 18);
  int row = (y - 5) / (cellSize + 10);
  if (column < 0) column = 0;
  if (row < 0) row = 0;
  const int index = column + 5 * row;
  return index > maximum ? maximum : index;
}

PopupAnchor gridPopupAnchor(int clientOriginX, int clientOriginY, int hitLeft, int hitTop, int hitBottom,
                            int popupHeight) {
  PopupAnchor anchor{clientOriginX + hitLeft - 1, clientOriginY + hitTop - 1};
  // The anchor is the bottom corner, so adding the height puts the popup's top edge at hitBottom.
  if (hitTop < popupHeight) anchor.y = clientOriginY + hitBottom + popupHeight;
  return anchor;
}

}  // namespace lumivex

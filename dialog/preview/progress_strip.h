#pragma once
// The row of small cells above the preview that grows while a render runs.
// Each cell is composed over what is on the screen at that moment; the
// strip is erased with the canvas background when a render starts and
// shortly after one ends.
#include <windows.h>

#include <cstdint>

#include "dialog/preview/preview_math.h"

namespace lumivex {

struct CanvasState;
class SkinStrip;

constexpr uint32_t kProgressCellSkin = 130;

class ProgressStrip {
 public:
  // From (left, top), width pixels wide and one cell high.
  ProgressStrip(CanvasState* canvas, int32_t left, int32_t top, int32_t width, uint32_t cellSkinId = kProgressCellSkin);
  ~ProgressStrip();
  ProgressStrip(const ProgressStrip&) = delete;
  ProgressStrip& operator=(const ProgressStrip&) = delete;

  // -1 erases and resets; 0 or more draws the next cell when one is due.
  // Does nothing once the dialog's window is gone.
  void advance(int32_t total);

  CanvasState* canvas;
  RECT rect = {};
  SkinStrip* cellSkin = nullptr;
  ProgressCells cells;
};

}  // namespace lumivex

#pragma once
// State that lives as long as the host keeps the module loaded, the render
// state among it: the preview width and view stay from one run to the next.
#include <windows.h>

#include <cstdint>

#include "engine/pipeline/render_state.h"

namespace lumivex {

struct ModuleState {
  HINSTANCE instance = nullptr;
  int32_t showDialog = 0;   // set by the parameters selector, cleared when the dialog opens
  int32_t planeCount = 3;   // planes requested from the host for this run
  int16_t runResult = 0;    // what the continue selector returns; the dialog may set it
  // The view, the image's geometry and where renders read it, handed to
  // every render through the run's context.
  RenderState render;
};

extern ModuleState gModule;

// The host window that owns message boxes and the dialog; null without platformData.
HWND ownerWindow(const void* platformData);

}  // namespace lumivex

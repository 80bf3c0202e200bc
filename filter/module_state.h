#pragma once
// State that lives as long as the host keeps the module loaded. The render
// geometry shared with the engine (preview width, fit factor, 16-bit flag,
// image size) is in gRenderState.
#include <windows.h>

#include <cstdint>

namespace lumivex {

struct ModuleState {
  HINSTANCE instance = nullptr;
  int32_t showDialog = 0;   // set by the parameters selector, cleared when the dialog opens
  int32_t planeCount = 3;   // planes requested from the host for this run
  int16_t runResult = 0;    // what the continue selector returns; the dialog may set it
};

extern ModuleState gModule;

// The host window that owns message boxes and the dialog; null without platformData.
HWND ownerWindow(const void* platformData);

}  // namespace lumivex

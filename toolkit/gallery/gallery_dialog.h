#pragma once
// The toolkit gallery: one dialog with one of each element on the
// background skin, for people to look at and for tests to drive.
#include <windows.h>

#include <cstdint>

#include "toolkit/canvas.h"

namespace lumivex {

struct GalleryOptions {
  int closeAfterMs = 0;       // 0: stays until closed
  int announceAfterMs = 0;    // prints "ready" on stdout this long after the window shows (0: never)
  bool quitOnClose = false;   // posts WM_QUIT when the window is destroyed
  bool framed = true;         // caption and frame; tests use a bare pop-up
};

// What the dialog has seen of its elements' commands.
struct GalleryEvents {
  int commandCount = 0;
  uint64_t lastCommand = 0;
};

// Client size of the gallery.
constexpr int kGalleryWidth = 600;
constexpr int kGalleryHeight = 340;

// Creates the gallery modelessly and returns its window (null on failure).
// Skins come from module's resources. One gallery at a time.
HWND createGallery(HINSTANCE module, const GalleryOptions& options);

CanvasState& galleryCanvasState();
const GalleryEvents& galleryEvents();

}  // namespace lumivex

#pragma once
// Loading and dropping the skins that elements own.
#include <cstdint>

namespace lumivex {

struct CanvasState;
class SkinStrip;

// A strip of skin id from the canvas's module, made compatible with the
// canvas's current DC (or a window DC when there is none). Never null.
SkinStrip* loadElementSkin(CanvasState* canvas, uint32_t id);
// Releases and deletes the strip; null is allowed. Leaves skin null.
void dropElementSkin(SkinStrip*& skin);

}  // namespace lumivex

#pragma once
// Coordinate rules of skin drawing, free of Win32 so they can be checked
// natively.
#include <cstdint>
#include <vector>

namespace lumivex {

// One block copy of a background tile: destination corner and size, and the
// source corner inside the bitmap.
struct TileBlit {
  int x, y, width, height;
  int sourceX, sourceY;
};

// The copies that fill [left, right) x [top, bottom) so that pixel (x, y)
// gets bitmap pixel (x mod tileWidth, y mod tileHeight). Empty for an empty
// rectangle or a tile without area. Negative coordinates wrap the same way.
std::vector<TileBlit> tilePlan(int left, int top, int right, int bottom, int tileWidth, int tileHeight);

// Non-negative remainder.
inline int wrap(int value, int modulus) {
  int r = value % modulus;
  return r < 0 ? r + modulus : r;
}

struct SkinSize {
  int width, height;
};
// Size of the blank bitmap that stands in for a missing resource.
inline SkinSize blankSkinSize(uint32_t id) {
  return {static_cast<int>(id & 0x3FF), static_cast<int>((id >> 16) & 0x3FF)};
}

}  // namespace lumivex

#pragma once
// Skin bitmaps in memory DCs, shared per resource id through a process-wide
// cache with reference counts. White (0xFFFFFF) is the transparent colour of
// the keyed drawing operations.
#include <windows.h>

#include <cstdint>

namespace lumivex {

constexpr int kSkinCacheSlots = 50;
constexpr COLORREF kSkinTransparent = RGB(255, 255, 255);

struct SkinCacheSlot {
  uint32_t id = 0;  // 0: free
  int32_t referenceCount = 0;
  int32_t width = 0;
  int32_t height = 0;
  HDC memoryDc = nullptr;
  HBITMAP bitmap = nullptr;
};

struct SkinCache {
  SkinCacheSlot slots[kSkinCacheSlots];
};

SkinCache& skinCache();

class SkinStrip {
 public:
  SkinStrip() = default;
  SkinStrip(const SkinStrip&) = delete;
  SkinStrip& operator=(const SkinStrip&) = delete;

  // 1 when the bitmap was newly created, 0 when a cached one is shared. A
  // missing resource gives a blank bitmap of (id bits 0-9) x (id bits 16-25).
  int load(HINSTANCE module, HDC referenceDc, uint32_t id);
  // Drops this strip's share; the last share frees the DC and the bitmap.
  void release();

  // Every pixel (x, y) of the rectangle gets bitmap pixel (x mod w, y mod h).
  void tile(HDC dc, const RECT& rect) const;
  void tile(HDC dc, int left, int top, int right, int bottom) const;
  // Whole bitmap at (x + dx, y + dy), white skipped (SetPixelV).
  void drawKeyed(HDC dc, int x, int y, int dx, int dy) const;
  // Whole bitmap at (x, y), white skipped (SetPixel).
  void drawKeyedDirect(HDC dc, int x, int y) const;
  // Cell with top-left (sx, sy) into the rectangle, no transparency.
  void copyCell(HDC dc, const RECT& rect, int sx, int sy) const;
  // The same with rows and columns exchanged.
  void copyCellTransposed(HDC dc, const RECT& rect, int sx, int sy) const;

  int32_t width = 0;
  int32_t height = 0;
  HDC memoryDc = nullptr;
  HBITMAP bitmap = nullptr;

 private:
  COLORREF pixel(int x, int y) const;
  bool cached_ = false;  // false: a full cache left the strip owning its own DC and bitmap
};

}  // namespace lumivex

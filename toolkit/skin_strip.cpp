/*
 * Loads skin bitmaps into memory DCs and paints from them, sharing each bitmap among strips
 * through a fixed table of counted slots. A strip copies the slot's handles on load and gives its
 * share back with release, which has to be called explicitly because no destructor does it. Tiling
 * uses block copies; the keyed and cell operations go pixel by pixel through pixel(), which also
 * guards the bitmap's bounds.
 */
#include "toolkit/skin_strip.h"

#include "toolkit/gdi_holders.h"
#include "toolkit/skin_math.h"

namespace lumivex {

SkinCache& skinCache() {
  static SkinCache cache;
  return cache;
}

namespace {

constexpr COLORREF kBlackPixel = RGB(0, 0, 0);

}  // namespace

// A strip without a memory DC draws black; positions outside the bitmap have
// no pixel (CLR_INVALID) and are not drawn, so a blank strip of height 0
// draws nothing whatever the bitmap selected into its DC.
COLORREF SkinStrip::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
  return memoryDc ? GetPixel(memoryDc, x, y) : kBlackPixel;
}

namespace {

SkinCacheSlot* findById(uint32_t id) {
  for (SkinCacheSlot& slot : skinCache().slots)
    if (slot.referenceCount > 0 && slot.id == id) return &slot;
  return nullptr;
}

// A strip stores no slot pointer, so its DC identifies the slot on release. The count test skips
// freed slots, which still hold their old handles.
SkinCacheSlot* findByDc(HDC dc) {
  for (SkinCacheSlot& slot : skinCache().slots)
    if (slot.referenceCount > 0 && slot.memoryDc == dc) return &slot;
  return nullptr;
}

SkinCacheSlot* freeSlot() {
  for (SkinCacheSlot& slot : skinCache().slots)
    if (slot.referenceCount == 0) return &slot;
  return nullptr;
}

}  // namespace

// The cache compares the whole id, although the resource lookup uses its low 16 bits alone.
// Handles already held are overwritten, so release a strip before loading it again.
int SkinStrip::load(HINSTANCE module, HDC referenceDc, uint32_t id) {
  if (SkinCacheSlot* hit = findById(id)) {
    memoryDc = hit->memoryDc;
    bitmap = hit->bitmap;
    width = hit->width;
    height = hit->height;
    ++hit->referenceCount;
    cached_ = true;
    return 0;
  }
  bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(id & 0xFFFF));
  memoryDc = CreateCompatibleDC(referenceDc);
  if (bitmap) {
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    width = info.bmWidth;
    height = info.bmHeight;
  } else {
    // An id of 0x0014000B without a resource gives a blank 11 by 20 bitmap.
    const SkinSize size = blankSkinSize(id);
    width = size.width;
    height = size.height;
    const BITMAPINFOHEADER header = topDown24(width, height);
    // The screen DC supplies the colour format when the caller has no reference DC.
    WindowDc screen(nullptr);
    bitmap = CreateDIBitmap(referenceDc ? referenceDc : screen.get(), &header, 0, nullptr, nullptr, DIB_RGB_COLORS);
  }
  if (memoryDc && bitmap) SelectObject(memoryDc, bitmap);
  cached_ = false;
  // The new slot starts with a count of 1 for this strip. With no slot free, cached_ stays false
  // and release deletes the handles directly.
  if (SkinCacheSlot* slot = freeSlot()) {
    *slot = {id, 1, width, height, memoryDc, bitmap};
    cached_ = true;
  }
  return 1;
}

void SkinStrip::release() {
  if (cached_) {
    if (SkinCacheSlot* slot = findByDc(memoryDc)) {
      if (--slot->referenceCount == 0) {
        // The DC goes first, because GDI does not delete a bitmap that is still selected into a
        // DC.
        DeleteDC(slot->memoryDc);
        DeleteObject(slot->bitmap);
        slot->id = 0;
      }
    }
  } else {
    // A strip that found the cache full owns its bitmap alone.
    if (memoryDc) DeleteDC(memoryDc);
    if (bitmap) DeleteObject(bitmap);
  }
  memoryDc = nullptr;
  bitmap = nullptr;
  cached_ = false;
}

void SkinStrip::tile(HDC dc, const RECT& rect) const { tile(dc, rect.left, rect.top, rect.right, rect.bottom); }

void SkinStrip::tile(HDC dc, int left, int top, int right, int bottom) const {
  if (!memoryDc) return;
  for (const TileBlit& b : tilePlan(left, top, right, bottom, width, height))
    BitBlt(dc, b.x, b.y, b.width, b.height, memoryDc, b.sourceX, b.sourceY, SRCCOPY);
}

void SkinStrip::drawKeyed(HDC dc, int x, int y, int dx, int dy) const {
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px) {
      const COLORREF c = pixel(px, py);
      if (c != kSkinTransparent && c != CLR_INVALID) SetPixelV(dc, x + px + dx, y + py + dy, c);
    }
}

void SkinStrip::drawKeyedDirect(HDC dc, int x, int y) const {
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px) {
      const COLORREF c = pixel(px, py);
      if (c != kSkinTransparent && c != CLR_INVALID) SetPixel(dc, x + px, y + py, c);
    }
}

// White is copied like any other colour here; source positions outside the bitmap leave the
// destination untouched.
void SkinStrip::copyCell(HDC dc, const RECT& rect, int sx, int sy) const {
  for (int i = 0; i < rect.right - rect.left; ++i)
    for (int j = 0; j < rect.bottom - rect.top; ++j) {
      const COLORREF c = pixel(sx + i, sy + j);
      if (c != CLR_INVALID) SetPixelV(dc, rect.left + i, rect.top + j, c);
    }
}

// The rectangle's size is given in source orientation: one 20 wide and 5 high paints an area 5
// wide and 20 high from the same corner.
void SkinStrip::copyCellTransposed(HDC dc, const RECT& rect, int sx, int sy) const {
  for (int i = 0; i < rect.right - rect.left; ++i)
    for (int j = 0; j < rect.bottom - rect.top; ++j) {
      const COLORREF c = pixel(sx + i, sy + j);
      if (c != CLR_INVALID) SetPixelV(dc, rect.left + j, rect.top + i, c);
    }
}

}  // namespace lumivex

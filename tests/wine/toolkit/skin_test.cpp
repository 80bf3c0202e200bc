// Skin strips, the shared cache, the process-wide fonts and cursor, and the
// registry record, on real GDI and Wine's registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry_names.h"
#include "toolkit/skin_strip.h"
#include "toolkit/text_math.h"
#include "toolkit_fixture.h"

namespace lumivex {
namespace {

constexpr COLORREF kMarker = RGB(1, 2, 3);

// A 24-bit DIB section whose pixels can be read directly.
struct DibSurface {
  DibSurface(int w, int h, COLORREF fill) : width(w), height(h) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
    for (int i = 0; i < w * h; ++i) bits[i] = rgbToDib(fill);
  }
  ~DibSurface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  static uint32_t rgbToDib(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
  COLORREF at(int x, int y) const {
    GdiFlush();
    const uint32_t v = bits[y * width + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  uint32_t* bits = nullptr;
};

const SkinCacheSlot* slotOf(const SkinStrip& strip) {
  for (const SkinCacheSlot& slot : skinCache().slots)
    if (slot.referenceCount > 0 && slot.memoryDc == strip.memoryDc) return &slot;
  return nullptr;
}

HINSTANCE self() { return GetModuleHandleA(nullptr); }

TEST(SkinCache, StripsOfOneIdShareOneBitmapFreedWithTheLastStrip) {
  SkinStrip first, second;
  EXPECT_EQ(first.load(self(), nullptr, 121), 1);
  EXPECT_EQ(second.load(self(), nullptr, 121), 0);
  EXPECT_EQ(first.memoryDc, second.memoryDc);
  EXPECT_EQ(first.bitmap, second.bitmap);
  EXPECT_EQ(second.width, 11);
  EXPECT_EQ(second.height, 11);
  const HBITMAP bitmap = first.bitmap;
  ASSERT_NE(slotOf(first), nullptr);
  EXPECT_EQ(slotOf(first)->referenceCount, 2);

  first.release();
  ASSERT_NE(slotOf(second), nullptr);
  EXPECT_EQ(slotOf(second)->referenceCount, 1);
  EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));  // still alive for the second strip

  const HDC dc = second.memoryDc;
  second.release();
  EXPECT_EQ(GetObjectType(bitmap), 0u);  // deleted with the last share
  EXPECT_EQ(GetObjectType(dc), 0u);
  for (const SkinCacheSlot& slot : skinCache().slots) EXPECT_FALSE(slot.referenceCount > 0 && slot.id == 121);

  // A new load after the last release creates the bitmap again.
  SkinStrip third;
  EXPECT_EQ(third.load(self(), nullptr, 121), 1);
  third.release();
}

TEST(SkinCache, AStripFindingTheCacheFullOwnsAndFreesItsOwnBitmap) {
  std::vector<SkinStrip> strips(kSkinCacheSlots);
  int loaded = 0;
  for (int i = 0; i < kSkinCacheSlots; ++i) {
    // Missing ids of distinct sizes fill every free slot.
    if (strips[i].load(self(), nullptr, (4u << 16) | static_cast<uint32_t>(600 + i)) == 1) ++loaded;
  }
  EXPECT_EQ(loaded, kSkinCacheSlots);
  SkinStrip extra;
  EXPECT_EQ(extra.load(self(), nullptr, (4u << 16) | 700u), 1);
  EXPECT_EQ(slotOf(extra), nullptr);
  const HBITMAP bitmap = extra.bitmap;
  EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
  extra.release();
  EXPECT_EQ(GetObjectType(bitmap), 0u);
  for (SkinStrip& s : strips) s.release();
  for (const SkinCacheSlot& slot : skinCache().slots) EXPECT_EQ(slot.referenceCount, 0);
}

TEST(SkinStrip, AMissingBitmapGivesABlankStripSizedByItsIdThatDrawsNothingWhenFlat) {
  SkinStrip sized;
  EXPECT_EQ(sized.load(self(), nullptr, (7u << 16) | 4009u), 1);  // low word 4009: no such bitmap
  EXPECT_EQ(sized.width, 4009 & 0x3FF);
  EXPECT_EQ(sized.height, 7);
  EXPECT_NE(sized.memoryDc, nullptr);

  SkinStrip flat;
  flat.load(self(), nullptr, 4010);  // below 65536: no height
  EXPECT_EQ(flat.width, 4010 & 0x3FF);
  EXPECT_EQ(flat.height, 0);
  DibSurface s(64, 32, kMarker);
  flat.drawKeyed(s.dc, 0, 0, 0, 0);
  flat.drawKeyedDirect(s.dc, 0, 0);
  flat.copyCell(s.dc, {0, 0, 20, 20}, 0, 0);
  flat.copyCellTransposed(s.dc, {0, 0, 20, 20}, 0, 0);
  flat.tile(s.dc, {0, 0, 64, 32});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(s.at(x, y), kMarker);
  sized.release();
  flat.release();
}

TEST(SkinStrip, KeyedDrawingSkipsPureWhite) {
  SkinStrip apply;
  apply.load(self(), nullptr, 202);
  ASSERT_EQ(apply.width, 37);
  EXPECT_EQ(GetPixel(apply.memoryDc, 0, 0), RGB(255, 255, 255));
  DibSurface s(60, 60, kMarker);
  apply.drawKeyed(s.dc, 5, 6, 1, 2);  // top-left at (6, 8)
  EXPECT_EQ(s.at(6, 8), kMarker);     // the white corner is transparent
  EXPECT_EQ(s.at(6 + 18, 8 + 18), GetPixel(apply.memoryDc, 18, 18));
  EXPECT_NE(s.at(6 + 18, 8 + 18), kMarker);
  DibSurface direct(60, 60, kMarker);
  apply.drawKeyedDirect(direct.dc, 6, 8);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(direct.at(x, y), s.at(x, y));
  apply.release();
}

TEST(SkinStrip, CellsAreCopiedStraightAndTransposed) {
  SkinStrip frames;
  frames.load(self(), nullptr, 250);
  ASSERT_EQ(frames.width, 88);
  ASSERT_EQ(frames.height, 22);
  DibSurface s(80, 80, kMarker);
  const RECT straight = {3, 4, 3 + 22, 4 + 22};
  const RECT turned = {40, 41, 40 + 22, 41 + 22};
  frames.copyCell(s.dc, straight, 22, 0);
  frames.copyCellTransposed(s.dc, turned, 22, 0);
  for (int j = 0; j < 22; ++j)
    for (int i = 0; i < 22; ++i) {
      const COLORREF skin = GetPixel(frames.memoryDc, 22 + i, j);
      ASSERT_EQ(s.at(3 + i, 4 + j), skin);
      ASSERT_EQ(s.at(40 + j, 41 + i), skin);
    }
  EXPECT_EQ(s.at(2, 4), kMarker);
  EXPECT_EQ(s.at(25, 4), kMarker);
  frames.release();
}

TEST(SkinStrip, TiledBackgroundIsContinuousAcrossRectangles) {
  SkinStrip tile;
  tile.load(self(), nullptr, 117);
  ASSERT_EQ(tile.width, 300);
  ASSERT_EQ(tile.height, 300);
  DibSurface whole(640, 420, kMarker);
  tile.tile(whole.dc, {0, 0, 640, 420});
  DibSurface pieces(640, 420, kMarker);
  const RECT parts[] = {{37, 53, 341, 320}, {341, 53, 640, 320}, {299, 299, 301, 301}, {0, 401, 17, 420}};
  for (const RECT& r : parts) tile.tile(pieces.dc, r);
  for (int y = 0; y < 420; ++y)
    for (int x = 0; x < 640; ++x) {
      bool inside = false;
      for (const RECT& r : parts) inside |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      ASSERT_EQ(pieces.at(x, y), inside ? whole.at(x, y) : kMarker) << x << "," << y;
    }
  // The grid is anchored at the surface origin.
  for (int k = 0; k < 50; ++k) {
    const int x = (k * 131) % 640, y = (k * 71) % 420;
    ASSERT_EQ(whole.at(x, y), GetPixel(tile.memoryDc, x % 300, y % 300));
  }
  tile.release();
}

TEST(ToolkitResources, FontsAndCursorAreMadeOnceAcrossTwoDialogs) {
  HFONT normal, underlined;
  HCURSOR cursor;
  {
    CanvasWindow first(100, 80);
    normal = toolkitResources().normalFont;
    underlined = toolkitResources().underlinedFont;
    cursor = toolkitResources().linkCursor;
  }
  ASSERT_NE(normal, nullptr);
  ASSERT_NE(underlined, nullptr);
  ASSERT_NE(cursor, nullptr);
  {
    CanvasWindow second(100, 80);
    EXPECT_EQ(toolkitResources().normalFont, normal);
    EXPECT_EQ(toolkitResources().underlinedFont, underlined);
    EXPECT_EQ(toolkitResources().linkCursor, cursor);
  }
  EXPECT_EQ(GetObjectType(normal), static_cast<DWORD>(OBJ_FONT));  // kept after the dialogs ended
  LOGFONTA font = {};
  GetObjectA(underlined, sizeof font, &font);
  EXPECT_EQ(font.lfHeight, 13);
  EXPECT_EQ(font.lfUnderline, 1);
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_EQ(info.xHotspot, 13u);
  EXPECT_EQ(info.yHotspot, 10u);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
}

struct RecordingOwner : CanvasOwner {
  void setCanvasLink(Canvas* canvas) override { link = canvas; ++linkCalls; }
  void previewPaintStarting() override { ++paints; }
  Canvas* link = nullptr;
  int linkCalls = 0;
  int paints = 0;
};

std::string readPluginsDir(DWORD* size) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kMakerKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char data[512] = {};
  DWORD type = 0;
  *size = sizeof data - 1;
  const LONG result = RegQueryValueExA(key, "PluginsDir", nullptr, &type, reinterpret_cast<BYTE*>(data), size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return "<no value>";
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  return std::string(data, *size);
}

void deletePluginsDir() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kMakerKeyPath, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, "PluginsDir");
    RegCloseKey(key);
  }
}

TEST(CanvasRegistry, AnOwnedCanvasRecordsTheModuleFolderAsPluginsDir) {
  char path[400];
  GetModuleFileNameA(self(), path, sizeof path);
  cutToFolder(path);
  const std::string folder = path;
  ASSERT_EQ(folder.back(), '\\');

  deletePluginsDir();
  {
    CanvasWindow unowned(80, 60);
  }
  DWORD size = 0;
  EXPECT_EQ(readPluginsDir(&size), "<no value>");

  RecordingOwner owner;
  {
    CanvasWindow owned(80, 60, &owner);
    EXPECT_EQ(owner.link, owned.canvas);
    owned.paint();
    EXPECT_GE(owner.paints, 1);
  }
  EXPECT_EQ(owner.link, nullptr);  // cleared when the canvas was disposed of
  // The data size given is the length without the zero; the registry itself
  // stores the terminator that follows it in memory, as Windows does.
  EXPECT_EQ(std::string(readPluginsDir(&size).c_str()), folder);
}

[[maybe_unused]] bool uninstallKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallEntryWow64Path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The key path names the 64-bit view's redirection node itself; a 32-bit
// process sees it through the redirector, so the check is made in 64 bits.
#ifdef _WIN64
TEST(CanvasRegistry, EveryConstructionDeletesTheUninstallKeyUnlessItHasSubkeys) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallEntryWow64Path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_TRUE(uninstallKeyExists());
  CanvasState first;
  { Canvas construction(&first, self(), nullptr); }  // construction alone, no window
  EXPECT_FALSE(uninstallKeyExists());

  // A key with a subkey survives, and construction goes on regardless.
  const std::string child = std::string(kUninstallEntryWow64Path) + "Child";
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, child.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  CanvasState state;
  Canvas canvas(&state, self(), nullptr);
  EXPECT_TRUE(uninstallKeyExists());
  EXPECT_EQ(state.elementCount, 0);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, child.c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallEntryWow64Path);
}
#endif

TEST(CanvasPaint, AMissingBackgroundSkinStillPaints) {
  CanvasWindow w(120, 90, nullptr, (20u << 16) | 3999u);
  ASSERT_NE(w.state.backgroundSkin, nullptr);
  EXPECT_EQ(w.state.backgroundSkin->width, 3999 & 0x3FF);
  EXPECT_EQ(w.state.backgroundSkin->height, 20);
  Probe* probe = new Probe(&w.state, {10, 10, 30, 30}, "Hint", 0);
  w.paint();
  w.canvas->dispatchMouse(w.window, WM_MOUSEMOVE, 0, clientPoint(15, 15));
  EXPECT_GE(probe->draws, 1);
  EXPECT_EQ(probe->hintState, 1u);
}

}  // namespace
}  // namespace lumivex

// Every skin of a built module: the size and bit depth as stored, white only
// where a sprite is transparent, the link cursor's hot spot and the icon.
// LUMIVEX_SKIN_MODULE names the module to read; empty reads this program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

struct Skin {
  int id, width, height, bits;
  bool sprite;  // pure white is its transparent colour
};

#ifdef LUMIVEX_SETUP_SKINS
const Skin kSkins[] = {
    {222, 600, 320, 24, false}, {213, 600, 298, 24, false}, {203, 58, 19, 24, true},
    {219, 60, 19, 24, true},    {220, 60, 19, 24, true},    {224, 20, 19, 24, true},
    {225, 20, 19, 24, true},    {128, 52, 13, 24, false},
};
#else
const Skin kSkins[] = {
    {117, 300, 300, 24, false}, {121, 11, 11, 24, false}, {128, 52, 13, 24, false}, {130, 12, 5, 24, true},
    {200, 25, 17, 24, true},    {201, 25, 17, 24, true},  {202, 37, 37, 24, true},  {203, 58, 20, 8, true},
    {204, 56, 20, 8, true},     {205, 47, 20, 8, true},   {208, 25, 14, 24, true},  {209, 25, 14, 24, true},
    {211, 25, 25, 24, true},    {212, 9, 9, 24, true},    {215, 24, 24, 24, true},  {235, 38, 37, 24, true},
    {237, 37, 20, 24, true},    {248, 25, 25, 24, true},  {250, 88, 22, 24, false}, {258, 75, 30, 24, false},
};
#endif

class SkinModule : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = LUMIVEX_SKIN_MODULE;
    module_ = path[0] ? LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE) : GetModuleHandleA(nullptr);
    ASSERT_NE(module_, nullptr) << path;
    owned_ = path[0] != '\0';
  }
  void TearDown() override {
    if (owned_ && module_) FreeLibrary(module_);
  }
  const BITMAPINFOHEADER* header(int id) {
    HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));  // RT_BITMAP
    if (!found) return nullptr;
    return static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module_, found)));
  }
  const void* data(int id, const char* type, DWORD* size) {
    HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(id), type);
    if (!found) return nullptr;
    *size = SizeofResource(module_, found);
    return LockResource(LoadResource(module_, found));
  }
  HMODULE module_ = nullptr;
  bool owned_ = false;
};

// Pixel (x, y) of a stored bottom-up DIB as 0xRRGGBB.
uint32_t pixel(const BITMAPINFOHEADER* h, int x, int y) {
  const auto* base = reinterpret_cast<const uint8_t*>(h) + h->biSize;
  const int colours = h->biBitCount == 8 ? (h->biClrUsed ? static_cast<int>(h->biClrUsed) : 256) : 0;
  const uint8_t* rows = base + 4 * colours;
  const int stride = ((h->biWidth * h->biBitCount + 31) / 32) * 4;
  const int row = h->biHeight > 0 ? h->biHeight - 1 - y : y;
  const uint8_t* p = rows + static_cast<size_t>(row) * stride;
  if (h->biBitCount == 24) {
    p += 3 * x;
    return (p[2] << 16) | (p[1] << 8) | p[0];
  }
  const uint8_t* q = base + 4 * p[x];
  return (q[2] << 16) | (q[1] << 8) | q[0];
}

TEST_F(SkinModule, EverySkinHasItsSizeAndDepth) {
  for (const Skin& s : kSkins) {
    const BITMAPINFOHEADER* h = header(s.id);
    ASSERT_NE(h, nullptr) << "bitmap " << s.id;
    EXPECT_EQ(h->biWidth, s.width) << s.id;
    EXPECT_EQ(h->biHeight < 0 ? -h->biHeight : h->biHeight, s.height) << s.id;
    EXPECT_EQ(h->biBitCount, s.bits) << s.id;
    EXPECT_EQ(h->biCompression, static_cast<DWORD>(BI_RGB)) << s.id;
  }
}

TEST_F(SkinModule, WhiteIsTransparentAroundSpritesAndAbsentFromCopiedSkins) {
  for (const Skin& s : kSkins) {
    const BITMAPINFOHEADER* h = header(s.id);
    ASSERT_NE(h, nullptr);
    int white = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) white += pixel(h, x, y) == 0xFFFFFF;
    if (s.sprite) {
      EXPECT_GT(white, 0) << s.id << " has nothing transparent";
      EXPECT_LT(white, s.width * s.height) << s.id << " is empty";
    } else {
      EXPECT_EQ(white, 0) << s.id;
    }
  }
}

#ifndef LUMIVEX_SETUP_SKINS
TEST_F(SkinModule, FrameStripsHoldDistinctFrames) {
  struct Strip {
    int id, cell, columns, rows, drawn;
  } strips[] = {{128, 13, 4, 1, 4}, {250, 22, 4, 1, 4}, {258, 15, 5, 2, 8}};
  for (const Strip& s : strips) {
    const BITMAPINFOHEADER* h = header(s.id);
    ASSERT_NE(h, nullptr);
    std::set<std::vector<uint32_t>> frames;
    for (int k = 0; k < s.drawn; ++k) {
      std::vector<uint32_t> cell;
      for (int y = 0; y < s.cell; ++y)
        for (int x = 0; x < s.cell; ++x)
          cell.push_back(pixel(h, (k % s.columns) * s.cell + x, (k / s.columns) * s.cell + y));
      frames.insert(cell);
    }
    EXPECT_EQ(frames.size(), static_cast<size_t>(s.drawn)) << s.id;
  }
}
#endif

TEST_F(SkinModule, LinkCursorHasItsHotSpotAndAnIconIsPresent) {
  DWORD size = 0;
  const auto* group = static_cast<const uint8_t*>(data(120, MAKEINTRESOURCEA(12), &size));  // RT_GROUP_CURSOR
  ASSERT_NE(group, nullptr);
  ASSERT_GE(size, 6u + 14u);
  WORD count, cursorId;
  std::memcpy(&count, group + 4, 2);
  ASSERT_GE(count, 1);
  std::memcpy(&cursorId, group + 6 + 12, 2);  // nId of the first directory entry
  const auto* cursor = static_cast<const uint8_t*>(data(cursorId, MAKEINTRESOURCEA(1), &size));  // RT_CURSOR
  ASSERT_NE(cursor, nullptr);
  WORD hotX, hotY;
  std::memcpy(&hotX, cursor, 2);
  std::memcpy(&hotY, cursor + 2, 2);
  EXPECT_EQ(hotX, 13);
  EXPECT_EQ(hotY, 10);
  EXPECT_NE(FindResourceA(module_, "MAINICON", MAKEINTRESOURCEA(14)), nullptr);  // RT_GROUP_ICON
}

}  // namespace

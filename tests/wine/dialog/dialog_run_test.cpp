// The dialog opened, shown and closed: Apply gives the bytes of a run
// without the dialog, every way of cancelling leaves the image and the
// stored settings alone, and the window is laid out for the image.
#include "dialog_support.h"

#include "tests/support/live_gdi_objects.h"
#include "toolkit/selector_math.h"

namespace lumivex {
namespace test {
namespace {

constexpr int kCrayon70 = 5;  // a preset with black-and-white lines in both columns

// Applying the dialog right after its first preview must give exactly what
// the same record gives without the dialog, for every kind of image: the
// previews must leave nothing behind in the kernels.
TEST_F(FilterRunTest, AppliedDialogGivesTheBytesOfARunWithoutIt) {
  // Marked, as every record the filter hands a host: the dialog opens on it as "#Last Used".
  const std::vector<uint8_t> record = presetRecord(kCrayon70, true);
  const GrayImage mask = testMask(48, 40);
  struct Case {
    const char* name;
    Image image;
    const GrayImage* mask;
  } cases[] = {
      {"8-bit RGB", fixture("tulips-48x40.pam"), nullptr},
      {"16-bit RGB", fixture("street-16bit-48x40.pam"), nullptr},
      {"RGBA", fixture("tulips-alpha-48x40.pam"), nullptr},
      {"masked", fixture("tulips-48x40.pam"), &mask},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deleteLastUsed();
    const HostRunResult plain = run(c.image, withRecord(record), c.mask);
    ASSERT_EQ(plain.result, noErr) << summaryLine(plain);
    deleteLastUsed();
    const HostRunResult shown = run(c.image, scripted("wait-ready\napply\n", withRecord(record)), c.mask);
    ASSERT_EQ(shown.result, noErr) << allLines(shown);
    EXPECT_TRUE(shown.output.data == plain.output.data) << "the dialog changed the applied bytes";
    EXPECT_EQ(lastUsedOrEmpty(), presetRecord(kCrayon70, true)) << "Last Used is the start record, marked";
    EXPECT_EQ(integersOf(shown.descriptorOut), integersOf(plain.descriptorOut));
  }
}

// Escape, the Cancel button and IDCANCEL all end the run as cancelled with
// nothing written anywhere.
TEST_F(FilterRunTest, EveryCancelLeavesImageAndSettingsAlone) {
  const Image image = fixture("tulips-48x40.pam");
  const int c = previewWidthAfter(image.width, image.height, 600);
  const std::string cancelButton = std::to_string(c + 253 + 19) + " " + std::to_string(590 + 18);
  for (const std::string& way : std::vector<std::string>{"cancel", "key Escape", "click " + cancelButton}) {
    SCOPED_TRACE(way);
    writeLastUsed(sentinelValue());
    const HostRunResult r = run(image, scripted("wait-ready\n" + way + "\n"));
    EXPECT_EQ(r.result, userCanceledErr) << allLines(r);
    EXPECT_TRUE(r.moduleOutput.data == image.data);
    EXPECT_FALSE(r.descriptorWritten);
    EXPECT_EQ(lastUsedOrEmpty(), sentinelValue());
    EXPECT_TRUE(coversImage(r.inRect, image));
  }
  // Return applies.
  const HostRunResult r = run(image, scripted("wait-ready\nkey Return\n"));
  EXPECT_EQ(r.result, noErr) << allLines(r);
}

// The skin 128 frame (13 x 13 cells: empty, empty pressed, ticked, ticked
// pressed) as 0xRRGGBB, read from the module's own resource.
std::vector<uint32_t> checkboxCell(int cell) {
  HMODULE module = LoadLibraryExA(LUMIVEX_MODULE_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  std::vector<uint32_t> pixels;
  if (!module) return pixels;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(128), MAKEINTRESOURCEA(2));
  const auto* h = found ? static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found))) : nullptr;
  if (h && h->biBitCount == 24) {
    const auto* rows = reinterpret_cast<const uint8_t*>(h) + h->biSize;
    const int stride = ((h->biWidth * 24 + 31) / 32) * 4;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 13; ++x) {
        const int row = h->biHeight > 0 ? h->biHeight - 1 - y : y;
        const uint8_t* p = rows + size_t(row) * stride + 3 * (cell * 13 + x);
        pixels.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
      }
  }
  FreeLibrary(module);
  return pixels;
}

bool showsCell(const Image& snap, int left, int top, const std::vector<uint32_t>& cell) {
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x)
      if (rgbAt(snap, left + x, top + y) != cell[size_t(y) * 13 + x]) return false;
  return true;
}

struct Layout {
  int width, height;
  bool sixteenBit;
  int navigatorWidth, navigatorHeight;
  int level;  // 2: no scale selectors, 1: Fit and 100 %, 0: all three
};

class DialogLayoutTest : public FilterRunTest {
 protected:
  // One loaded module, the images in this order: the preview width of a
  // portrait image comes from the run before it.
  void checkLayouts(const std::vector<Layout>& layouts);
};

void DialogLayoutTest::checkLayouts(const std::vector<Layout>& layouts) {
  const std::vector<uint32_t> empty = checkboxCell(0), ticked = checkboxCell(2);
  ASSERT_EQ(empty.size(), 169u);
  // The start preset, whatever the tests before left as "Last Used".
  deleteLastUsed();
  int c = 600;
  for (const Layout& l : layouts) {
    SCOPED_TRACE(std::to_string(l.width) + "x" + std::to_string(l.height));
    c = previewWidthAfter(l.width, l.height, c);
    const std::string snapFile = tempPath("dialog_layout.pam");
    Image image = testImage(l.width, l.height, 3, l.sixteenBit);
    const HostRunResult shown =
        run(image, scripted("wait-ready\ninfo\nsnap " + snapFile + "\ncancel\n"));
    ASSERT_EQ(shown.result, userCanceledErr) << allLines(shown);

    const std::string info = logLine(shown, "dialog ");
    int clientW = 0, clientH = 0, x = 0, y = 0, w = 0, h = 0, screenW = 0, screenH = 0;
    const size_t at = info.find(" client=");
    ASSERT_NE(at, std::string::npos) << allLines(shown);
    ASSERT_EQ(std::sscanf(info.c_str() + at, " client=%d,%d window=%d,%d,%d,%d screen=%d,%d", &clientW, &clientH, &x,
                          &y, &w, &h, &screenW, &screenH),
              8)
        << info;
    EXPECT_EQ(clientW, c + 300);
    EXPECT_EQ(clientH, 639);
    EXPECT_EQ(x, std::max(0, (screenW - w) / 2));
    EXPECT_EQ(y, std::max(0, (screenH - h) / 2));
    const std::string depth = l.sixteenBit ? "      RGB/16\"" : "      RGB/8\"";
    EXPECT_NE(info.find(depth + " client="), std::string::npos) << info;
#if defined(_WIN64)
    EXPECT_NE(info.find(" (64-bit)"), std::string::npos) << info;
#else
    EXPECT_NE(info.find(" (32-bit)"), std::string::npos) << info;
#endif

    // The navigator's black outer frame ends exactly at its size.
    const Image snap = readSnap(snapFile);
    ASSERT_EQ(snap.width, c + 300);
    const int nx = c + 25, ny = 17;
    EXPECT_EQ(rgbAt(snap, nx, ny), 0u);
    EXPECT_EQ(rgbAt(snap, nx + l.navigatorWidth - 1, ny + l.navigatorHeight - 1), 0u);
    EXPECT_EQ(rgbAt(snap, nx + l.navigatorWidth - 2, ny + l.navigatorHeight - 2), 0xFFF4E3u);
    EXPECT_NE(rgbAt(snap, nx + l.navigatorWidth, ny + l.navigatorHeight - 1), 0u);
    EXPECT_NE(rgbAt(snap, nx + l.navigatorWidth - 1, ny + l.navigatorHeight), 0u);

    // Scale selectors: Fit (on) and 100 % unless the image is small, 50 % only for a large one.
    const int sx = c + 35 + l.navigatorWidth;
    EXPECT_EQ(showsCell(snap, sx, 37 + 20 * l.level, ticked), l.level < 2) << "Fit";
    EXPECT_EQ(showsCell(snap, sx, 77, empty), l.level < 2) << "100%";
    EXPECT_EQ(showsCell(snap, sx, 57, empty), l.level == 0) << "50%";
  }
}

TEST_F(DialogLayoutTest, DialogIsLaidOutForTheImage) {
#if defined(_WIN64)
  checkLayouts({{400, 300, true, 200, 148, 2},
                       {1000, 800, false, 200, 160, 1},
                       {3000, 2000, false, 200, 132, 0},
                       {2000, 3000, false, 132, 200, 0}});
#else
  // Emulated: one small and one middle-sized image.
  checkLayouts({{400, 300, true, 200, 148, 2}, {1000, 800, false, 200, 160, 1}});
#endif
}

// Tiny and extreme images behind guard pages: the preview's reduction and
// the renders read and write nothing beyond the host's buffers, and the
// module opens its dialog again and again without a fault.
TEST_F(FilterRunTest, TinyAndExtremeImagesOpenRenderAndApplyInsideTheirBuffers) {
  struct Size {
    int width, height;
  } sizes[] = {{1, 1}, {2, 200}, {200, 2}, {10, 10}, {299, 4}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    const Image image = testImage(s.width, s.height);
    HostRunOptions guarded;
    guarded.guardPages = true;
    const HostRunResult plain = run(image, guarded);
    ASSERT_EQ(plain.result, noErr) << summaryLine(plain);
    const HostRunResult shown = run(image, scripted("wait-ready\napply\n", guarded));
    ASSERT_EQ(shown.result, noErr) << allLines(shown);
    EXPECT_TRUE(shown.output.data == plain.output.data);
  }
}

BOOL CALLBACK countWindow(HWND hwnd, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  EnumChildWindows(hwnd, countWindow, count);
  return TRUE;
}

// Windows of this thread, children included.
int liveWindows() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), countWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

// Each opening gives back what it took: after a first opening (which loads
// what the module keeps while it is loaded), openings with renders, random
// settings, the preview toggle and the noise-mode popup leave as many GDI
// objects and windows as there were.
TEST_F(FilterRunTest, OpeningTheDialogAgainLeavesNoObjectsBehind) {
  const Image image = fixture("tulips-48x40.pam");
  const int c = previewWidthAfter(image.width, image.height, 600);
  const GridPopupLayout layout{15, 7};
  const int left = c + 153 - 1 - layout.width(), top = 414 - 1 - layout.height();
  const std::string script = "wait-ready\ncommand 196\ncommand 2300\ncommand 2300\n"
                             "click " + std::to_string(c + 160) + " 421\nwait-popup\n"
                             "click " + std::to_string(left + 3) + " " + std::to_string(top + 3) + " right\n"
                             "apply\n";
  HostRunResult r = run(image, scripted(script));
  ASSERT_EQ(r.result, noErr) << allLines(r);
  const int gdiObjects = liveGdiObjects(), windows = liveWindows();
  EXPECT_GT(gdiObjects, 0);
  for (int opening = 2; opening <= 4; ++opening) {
    r = run(image, scripted(script));
    ASSERT_EQ(r.result, noErr) << allLines(r);
    EXPECT_EQ(liveGdiObjects(), gdiObjects) << "after opening " << opening;
    EXPECT_EQ(liveWindows(), windows) << "after opening " << opening;
  }
}

}  // namespace
}  // namespace test
}  // namespace lumivex

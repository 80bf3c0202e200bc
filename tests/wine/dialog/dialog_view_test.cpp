// What the preview shows: with the Preview toggle off the reduced source
// (edges, transparency and the background beyond the image included), and
// with it on the same pixels as the portable reference preview at Fit, at
// 100 % with a moved navigator view and at 50 %.
#include <cstdlib>

#include "dialog_support.h"

#include "tests/support/preview_reference.h"

namespace lumivex {
namespace test {
namespace {

#if defined(_WIN64)  // full-size previews: too slow for the emulated 32-bit tree

constexpr int kGlowWire = 9;

std::vector<uint8_t> withToggle(int toggle) {
  std::vector<int32_t> fields(kParameterCount, 0);
  std::vector<uint8_t> record = presetRecord(kGlowWire, false);
  unpackRecord(record.data(), fields.data());
  fields[0] = toggle;
  packRecord(fields.data(), record.data());
  return record;
}

HostImage hostOf(const Image& image) {
  HostImage host;
  host.inData = image.data.data();
  host.width = image.width;
  host.height = image.height;
  host.inRowBytes = image.rowBytes();
  return host;
}

// The preview's place in a snapshot against the reference bitmap.
void expectPreview(const std::string& snapFile, const ReferencePreview& expected, const std::string& what) {
  const Image snap = readSnap(snapFile);
  ASSERT_GE(snap.width, 5 + expected.width) << what;
  ASSERT_GE(snap.height, 17 + expected.height) << what;
  int differences = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x) {
      const uint8_t* e = &expected.bgr[(size_t(y) * expected.width + x) * 3];
      const uint32_t want = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
      if (rgbAt(snap, 5 + x, 17 + y) != want && differences++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  EXPECT_EQ(differences, 0) << what << ": first at preview pixel (" << firstX << ", " << firstY << ")";
}

Image alphaImage(int width, int height) {
  Image image = testImage(width, height, 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.data[(size_t(y) * width + x) * 4 + 3] = uint8_t((x * 3 + y) & 255);
  return image;
}

class DialogViewTest : public FilterRunTest {
 protected:
  int previewWidth = 600;

  // The preview width of the next run; scripts place their clicks with it.
  void next(const Image& image) { previewWidth = previewWidthAfter(image.width, image.height, previewWidth); }
  // Runs a script that snaps the preview into files.
  void show(const Image& image, const std::string& script) {
    const HostRunResult r = run(image, scripted(script + "cancel\n", withRecord(presetRecord(kGlowWire, false))));
    ASSERT_EQ(r.result, userCanceledErr) << allLines(r);
    ASSERT_EQ(logLine(r, "script_"), "") << allLines(r);
  }
  ReferencePreview reference(const Image& image, const std::vector<uint8_t>& record, ReferenceView view) {
    const PreviewGeometry geometry{int16_t(previewWidth), computePreviewGeometry(image.width, image.height,
                                                                                 int16_t(previewWidth)).fitFactor};
    return referencePreview(hostOf(image), image.planes, image.sixteenBit, record.data(), geometry, view);
  }
  std::string toggle() const { return "click " + std::to_string(previewWidth + 214) + " 563\n"; }
};

TEST_F(DialogViewTest, PreviewOffShowsTheReducedSourceAndOnTheReferenceAtEveryScale) {
  const Image landscape = testImage(1920, 1080);
  const std::string off = tempPath("dialog_view_off.pam"), fit = tempPath("dialog_view_fit.pam"),
                    full = tempPath("dialog_view_100.pam"), half = tempPath("dialog_view_50.pam");
  next(landscape);
  const int c = previewWidth;
  // The navigator's view at 100 % starts at its corner; the drag moves it by (50, 20).
  const std::string moveView = "drag " + std::to_string(c + 45) + " 37 " + std::to_string(c + 95) + " 57 5\n";
  show(landscape, "wait-ready\n" + toggle() + "wait 200\nsnap " + off + "\n" + toggle() + "wait 200\nsnap " + fit +
                      "\ncommand 2400\n" + moveView + "wait 200\nsnap " + full + "\ncommand 2600\nwait 200\nsnap " +
                      half + "\n");
  expectPreview(off, reference(landscape, withToggle(0), {99, 0, 0}), "toggle off");
  expectPreview(fit, reference(landscape, withToggle(2), {99, 0, 0}), "Fit");
  expectPreview(full, reference(landscape, withToggle(2), {100, 50, 20}), "100 % moved");
  expectPreview(half, reference(landscape, withToggle(2), {50, 50, 20}), "50 %");

  // A portrait image after the landscape one, and transparency over the checkerboard.
  const Image portrait = testImage(1080, 1920);
  next(portrait);
  show(portrait, "wait-ready\n" + toggle() + "wait 200\nsnap " + off + "\n");
  expectPreview(off, reference(portrait, withToggle(0), {99, 0, 0}), "portrait, toggle off");
  const Image transparent = alphaImage(640, 480);
  next(transparent);
  show(transparent, "wait-ready\n" + toggle() + "wait 200\nsnap " + off + "\n" + toggle() + "wait 200\nsnap " + fit +
                        "\n");
  expectPreview(off, reference(transparent, withToggle(0), {99, 0, 0}), "transparent, toggle off");
  expectPreview(fit, reference(transparent, withToggle(2), {99, 0, 0}), "transparent, Fit");
}

// A navigator drag posts a re-render per mouse move; the render each move
// starts supersedes them, so a drag of many moves ends in a few renders, not
// one forced render per move waiting ahead of Apply and Cancel.
TEST_F(DialogViewTest, ANavigatorDragEndsInAFewRendersNotOnePerMove) {
  const Image landscape = testImage(1920, 1080);
  next(landscape);
  const int c = previewWidth;
  const int moves = 24;
  const std::string drag =
      "drag " + std::to_string(c + 45) + " 37 " + std::to_string(c + 95) + " 57 " + std::to_string(moves) + "\n";
  const HostRunResult r =
      run(landscape, scripted("wait-ready\ncommand 2400\nwait 1500\ninfo\n" + drag + "wait 3000\ninfo\ncancel\n",
                              withRecord(presetRecord(kGlowWire, false))));
  ASSERT_EQ(r.result, userCanceledErr) << allLines(r);
  std::vector<int> renders;
  for (const std::string& line : r.scriptLog) {
    const size_t at = line.find(" renders=");
    if (line.rfind("dialog title=", 0) == 0 && at != std::string::npos) renders.push_back(std::atoi(line.c_str() + at + 9));
  }
  ASSERT_EQ(renders.size(), 2u) << allLines(r);
  EXPECT_GE(renders[1] - renders[0], 1) << "the final view is rendered";
  EXPECT_LE(renders[1] - renders[0], 4) << allLines(r);
}

#endif

}  // namespace
}  // namespace test
}  // namespace lumivex

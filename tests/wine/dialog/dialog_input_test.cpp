// What the user does in the dialog reaches the stored settings: slider
// drags (a two-knob push, a double-click reset), reset, random settings,
// undo and redo, and input that arrives while a render is running.
#include "dialog_support.h"

#include "toolkit/selector_math.h"

namespace lumivex {
namespace test {
namespace {

constexpr int kGlowWire = 9;
constexpr int c = 600;  // the preview width of the small images here

// Client coordinates of a slider's knob: track left end + value, track y.
std::string knob(int trackLeft, int value, int y) {
  return std::to_string(trackLeft + value) + " " + std::to_string(y);
}
std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

const int kLeftTrack = c + 41, kRightTrack = c + 161;
const std::string kResetButton = at(c + 143 + 12, 554 + 12);
const std::string kApplyButton = at(c + 213 + 18, 590 + 18);

class DialogInputTest : public FilterRunTest {
 protected:
  // Runs the script on an image (a small photo unless given) starting from
  // Glow Wire and returns the settings stored as "Last Used".
  std::vector<int32_t> storedAfter(const std::string& script, HostRunResult* out = nullptr, const Image* image = nullptr) {
    deleteLastUsed();
    const Image photo = fixture("tulips-48x40.pam");
    const HostRunResult r = run(image ? *image : photo, scripted(script, withRecord(presetRecord(kGlowWire, false))));
    EXPECT_EQ(r.result, noErr) << allLines(r);
    if (out) *out = r;
    return fieldsOf(lastUsedOrEmpty());
  }
};

// Large enough that each preview render takes a while (one worker when emulated).
Image slowToRender() {
#if defined(_WIN64)
  return testImage(400, 300);
#else
  return testImage(200, 150);
#endif
}

std::vector<int32_t> glowWire() { return fieldsOf(presetRecord(kGlowWire, false)); }

int32_t knobs(int32_t first, int32_t second) { return first | second << 9; }

// Glow Wire: sharpness 50 / 40, depth left 37 with its second knob at 0.
TEST_F(DialogInputTest, SliderDragsReachTheStoredSettings) {
  const std::vector<int32_t> stored = storedAfter(
      "wait-ready\n"
      "drag " + knob(kLeftTrack, 50, 253) + " " + knob(kLeftTrack, 70, 253) + " 10\n"
      // The second depth knob pushed right drags the first one along, a gap ahead.
      "drag " + knob(kLeftTrack, 0, 365) + " " + knob(kLeftTrack, 40, 365) + " 8\n"
      // A double-click on a knob puts it back to its default.
      "click " + knob(kRightTrack, 40, 253) + " double\n"
      "apply\n");
  std::vector<int32_t> expected = glowWire();
  expected[8] = 70;
  expected[16] = knobs(52, 40);
  expected[9] = 0;
  for (int f = 6; f <= 24; ++f) EXPECT_EQ(stored[f], expected[f]) << "field " << f;
}

TEST_F(DialogInputTest, ResetStoresTheResetValues) {
  const std::vector<int32_t> stored = storedAfter("wait-ready\ncommand 212\napply\n");
  // Field: line creation mode, sharpness, line width (82, fine 50), fractal
  // radius, diffusion, depth (12, second 0), scarify; each for both columns.
  const std::pair<int, int32_t> columns[] = {{6, 0},  {8, 30},  {10, knobs(82, 50)}, {12, 30},
                                             {14, 50}, {16, knobs(12, 0)}, {18, 0}};
  for (const auto& [field, value] : columns) {
    EXPECT_EQ(stored[field], value) << "field " << field;
    EXPECT_EQ(stored[field + 1], value) << "field " << field + 1;
  }
  EXPECT_EQ(stored[20], 100);  // mix
  EXPECT_EQ(stored[21], 50);   // colorize
  EXPECT_EQ(stored[22], 0);    // noise
  EXPECT_EQ(stored[23], 0);    // noise mode
  EXPECT_EQ(stored[24], 20);   // blur
}

// Random settings: every value within its range, colorize kept. Blur is
// drawn up to 100 but its slider spans 80: the slider shows and packs at most 80.
TEST_F(DialogInputTest, RandomSettingsStayInTheirRanges) {
  for (int round = 0; round < 3; ++round) {
    const std::vector<int32_t> v = storedAfter("wait-ready\ncommand 196\napply\n");
    for (int col = 0; col < 2; ++col) {
      EXPECT_LE(v[6 + col], 2);
      EXPECT_GE(v[8 + col], 10);
      EXPECT_LE(v[8 + col], 90);
      const int width = v[10 + col] & 0x1FF, fine = v[10 + col] >> 9;
      EXPECT_GE(width, 60);
      EXPECT_LE(width, 100);
      EXPECT_LE(fine, width - 12);
      EXPECT_GE(v[12 + col], 15);
      EXPECT_LE(v[12 + col], 75);
      EXPECT_LE(v[14 + col], 100);
      const int depth = v[16 + col] & 0x1FF, second = v[16 + col] >> 9;
      EXPECT_GE(depth, v[6 + col] == 1 ? 42 : 12);
      EXPECT_LE(depth, v[6 + col] == 1 ? 100 : 70);
      EXPECT_LE(second, std::min(depth, 30) - 12);
      EXPECT_LE(v[18 + col], 50);
    }
    EXPECT_GE(v[20], 70);
    EXPECT_LE(v[20], 100);
    EXPECT_EQ(v[21], glowWire()[21]) << "colorize keeps its value";
    EXPECT_LE(v[23], 7);
    if (v[23] >= 5) {
      EXPECT_GE(v[22], 70);
    } else {
      EXPECT_LE(v[22], 50);
    }
    EXPECT_LE(v[24], 80);
  }
}

// A record from outside with values beyond the widgets' ranges: each widget
// limits its value (sliders to their track, two-knob sliders also keep the
// second knob a knob's width below the first, selectors to their last
// state), and that is what the preview shows and the run stores.
TEST_F(DialogInputTest, OutOfRangeRecordIsLimitedByTheWidgets) {
  std::vector<int32_t> fields = glowWire();
  fields[6] = 3;                  // lines mode: 2 bits, 3 modes
  fields[8] = 127;                // sharpness: 7 bits, track of 100
  fields[10] = knobs(511, 511);   // line width: 9-bit knobs
  fields[23] = 15;                // noise mode: 4 bits, 8 modes
  fields[24] = 127;               // blur: track of 80
  std::vector<uint8_t> record(kRecordLength, 0);
  factoryPresetRecord(kGlowWire, record.data());
  packRecord(fields.data(), record.data());
  sealRecord(record.data(), false);
  deleteLastUsed();
  const HostRunResult r = run(fixture("tulips-48x40.pam"), scripted("wait-ready\napply\n", withRecord(record)));
  ASSERT_EQ(r.result, noErr) << allLines(r);
  const std::vector<int32_t> stored = fieldsOf(lastUsedOrEmpty());
  EXPECT_EQ(stored[6], 2);
  EXPECT_EQ(stored[8], 100);
  EXPECT_EQ(stored[10], knobs(100, 88));
  EXPECT_EQ(stored[23], 7);
  EXPECT_EQ(stored[24], 80);
}

// Undo and redo walk the recorded renders; scale changes render without a
// new entry, so undo after one goes back past the state before it.
TEST_F(DialogInputTest, UndoAndRedoWalkTheRecordedStates) {
  const std::string resetThenDrag =
      "wait-ready\n"
      "command 191\n"  // at the first entry: stays
      "command 212\n"  // entry 2: reset
      "drag " + knob(kLeftTrack, 30, 253) + " " + knob(kLeftTrack, 45, 253) + " 1\n"  // entry 3: sharpness 45
      "command 2400\n"
      "command 2700\n";
  std::vector<int32_t> v = storedAfter(resetThenDrag + "command 191\napply\n");
  EXPECT_EQ(v[8], 30) << "one undo: the reset state";
  EXPECT_EQ(v[20], 100);
  v = storedAfter(resetThenDrag + "command 191\ncommand 191\napply\n");
  EXPECT_EQ(v, glowWire()) << "two undos: the start";
  v = storedAfter(resetThenDrag + "command 191\ncommand 191\ncommand 192\ncommand 192\ncommand 192\napply\n");
  EXPECT_EQ(v[8], 45) << "redo stops at the newest entry";
}

// A burst of knob moves arrives while the renders it starts are running: the
// last position wins, and a click inside the burst is not dropped.
TEST_F(DialogInputTest, InputDuringRendersIsNeitherLostNorStale) {
  const Image image = slowToRender();
  const std::string burst = "drag " + knob(kLeftTrack, 50, 253) + " " + knob(kLeftTrack, 90, 253) + " 20\n";
  std::vector<int32_t> v = storedAfter("wait-ready\n" + burst + "apply\n", nullptr, &image);
  EXPECT_EQ(v[8], 90);
  v = storedAfter("wait-ready\n" + burst + "+click " + kResetButton + "\napply\n", nullptr, &image);
  EXPECT_EQ(v[8], 30) << "the reset click inside the burst";
  HostRunResult r;
  v = storedAfter("wait-ready\n" + burst + "+click " + kApplyButton + "\nwait 60000\n", &r, &image);
  EXPECT_FALSE(scriptTimedOut(r)) << "the apply click inside the burst was lost";
  EXPECT_EQ(v[8], 90);
}

// The noise-mode popup. A press on its selector that arrives while a render
// runs waits until that render is done and shown (the popup's modal loop
// must not run inside a render); a right-click closes it with nothing
// changed and nothing left to render; a click on a cell picks that mode.
TEST_F(DialogInputTest, NoiseModePopupOpensBetweenRendersAndPicksAMode) {
  const Image image = slowToRender();
  const GridPopupLayout layout{15, 7};
  const int left = c + 153 - 1 - layout.width(), top = 414 - 1 - layout.height();
  const std::string selector = at(c + 153 + 7, 414 + 7);
  const std::string cell3 = at(left + 1 + layout.cellX(3) + 7, top + 1 + layout.cellY(3) + 7);
  const std::string before = tempPath("popup_before.pam"), open = tempPath("popup_open.pam"),
                    closed = tempPath("popup_closed.pam");
  ASSERT_NE(glowWire()[23], 3);
  HostRunResult r;
  const std::vector<int32_t> v = storedAfter(
      "wait-ready\n"
      "snap " + before + "\n"
      // The reset renders; the press is queued behind it and reaches the render's polls.
      "command 212\n"
      "+click " + selector + "\n"
      "wait-popup\n"
      "snap " + open + "\n"
      "click " + at(left + 3, top + 3) + " right\n"
      "wait-ready\n"
      "snap " + closed + "\n"
      "click " + selector + "\n"
      "wait-popup\n"
      "click " + cell3 + "\n"
      "apply\n",
      &r, &image);
  EXPECT_EQ(logLine(r, "popup "), "popup window=" + std::to_string(left) + "," + std::to_string(top) + "," +
                                      std::to_string(layout.width()) + "," + std::to_string(layout.height()))
      << allLines(r);
  EXPECT_EQ(v[8], 30) << "the reset before the popup";
  EXPECT_EQ(v[23], 3) << "the popup's choice";
  // The preview above the popup: the reset changed it, and it was already
  // the reset's while the popup was open.
  const Image start = readSnap(before), whileOpen = readSnap(open), afterwards = readSnap(closed);
  ASSERT_EQ(whileOpen.width, afterwards.width);
  int changed = 0, differing = 0;
  for (int y = 17; y < top; ++y)
    for (int x = 5; x < c + 5; ++x) {
      changed += rgbAt(start, x, y) != rgbAt(afterwards, x, y);
      differing += rgbAt(whileOpen, x, y) != rgbAt(afterwards, x, y);
    }
  EXPECT_GT(changed, 0);
  EXPECT_EQ(differing, 0) << "the popup opened before the render was done";
}

}  // namespace
}  // namespace test
}  // namespace lumivex

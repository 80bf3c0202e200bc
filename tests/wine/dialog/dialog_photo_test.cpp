// Real photos, 8-bit and 16-bit: settings changed in the dialog while the
// preview renders at the final render's scale (100 % of a megapixel photo,
// Fit of a photo whole in the preview), then applied. The bytes must be
// those of the same settings run without the dialog.
#include "dialog_support.h"

// Photos of this size are for the x64 tree; the emulated x86 tree applies
// crops of them (dialog_run_test).
#if defined(_WIN64)
namespace lumivex {
namespace test {
namespace {

constexpr int kGlowWire = 9;

// The photo doubled in both directions: every second sample the rounded mean
// of its neighbours, the last row and column repeated.
Image doubled(const Image& in) {
  const int bytes = in.sixteenBit ? 2 : 1, planes = in.planes;
  auto sample = [&](int x, int y, int p) {
    const uint8_t* at = &in.data[size_t(in.rowBytes()) * y + size_t(bytes) * (size_t(x) * planes + p)];
    uint16_t v = *at;
    if (bytes == 2) std::memcpy(&v, at, 2);
    return unsigned(v);
  };
  Image out;
  out.width = 2 * in.width;
  out.height = 2 * in.height;
  out.planes = planes;
  out.sixteenBit = in.sixteenBit;
  out.data.resize(size_t(out.rowBytes()) * out.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int p = 0; p < planes; ++p) {
        const int x0 = x / 2, y0 = y / 2;
        const int x1 = std::min(x0 + (x & 1), in.width - 1), y1 = std::min(y0 + (y & 1), in.height - 1);
        const unsigned v = (sample(x0, y0, p) + sample(x1, y0, p) + sample(x0, y1, p) + sample(x1, y1, p) + 2) / 4;
        uint8_t* to = &out.data[size_t(out.rowBytes()) * y + size_t(bytes) * (size_t(x) * planes + p)];
        if (bytes == 2) {
          const uint16_t w = uint16_t(v);
          std::memcpy(to, &w, 2);
        } else {
          *to = uint8_t(v);
        }
      }
  return out;
}

Image samplePhoto(const std::string& name) {
  Image image;
  std::string error;
  EXPECT_TRUE(readPam(std::string(LUMIVEX_BINARY_DIR) + "/fixtures/" + name, image, error)) << error;
  return image;
}

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// Glow Wire, at 100 % when asked: the left sharpness knob dragged from 50 to
// 70 and the right one reset by a double-click (40 to its default), then Apply.
std::string settingsChanged(int c, bool fullSize) {
  return std::string("wait-ready\n") + (fullSize ? "command 2400\n" : "") +
         "drag " + at(c + 41 + 50, 253) + " " + at(c + 41 + 70, 253) + " 4\n"
         "click " + at(c + 161 + 40, 253) + " double\n"
         "apply\n";
}

class DialogPhotoTest : public FilterRunTest {
 protected:
  void expectAppliedBytesOfItsSettings(const Image& photo, int c, bool fullSize);
};

void DialogPhotoTest::expectAppliedBytesOfItsSettings(const Image& photo, int c, bool fullSize) {
  deleteLastUsed();
  const HostRunResult shown =
      run(photo, scripted(settingsChanged(c, fullSize), withRecord(presetRecord(kGlowWire, false))));
  ASSERT_EQ(shown.result, noErr) << allLines(shown);
  const std::vector<int32_t> stored = fieldsOf(lastUsedOrEmpty());
  EXPECT_EQ(stored[8], 70) << "the drag reached the settings";
  EXPECT_EQ(stored[9], 0) << "the double-click reached the settings";

  HostRunOptions replay;
  replay.hasDescriptor = true;
  replay.descriptor = shown.descriptorOut;
  const HostRunResult plain = run(photo, replay);
  ASSERT_EQ(plain.result, noErr) << summaryLine(plain);
  EXPECT_TRUE(shown.output.data == plain.output.data) << "the dialog changed the applied bytes";
}

TEST_F(DialogPhotoTest, AppliedDialogOnARealPhotoGivesTheBytesOfItsSettings) {
  const Image room = samplePhoto("room-16bit.pam");
  ASSERT_TRUE(room.sixteenBit);
  const struct {
    const char* name;
    Image photo;
    bool fullSize;
  } cases[] = {
      {"8-bit 1000 x 1000 at 100 %", doubled(samplePhoto("tulips.pam")), true},
      {"16-bit 1352 x 898 at 100 %", doubled(room), true},
      // Whole in the preview at its own scale: the previews' kernels have the
      // final render's geometry, made from the 8-bit preview source.
      {"16-bit 676 x 449 at Fit", room, false},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    // A fresh module each time: the preview width does not depend on the run before.
    module.unload();
    std::string error;
    ASSERT_TRUE(module.load(LUMIVEX_MODULE_PATH, error)) << error;
    expectAppliedBytesOfItsSettings(one.photo, previewWidthAfter(one.photo.width, one.photo.height, 600),
                                    one.fullSize);
  }
}
}  // namespace
}  // namespace test
}  // namespace lumivex
#endif

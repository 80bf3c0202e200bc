#include "engine/final_render.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/factory_presets.h"
#include "engine/render_state.h"

namespace lumivex {
namespace {

struct TestImage {
  int32_t width, height;
  std::vector<uint8_t> in, out;

  TestImage(int32_t w, int32_t h) : width(w), height(h), in(static_cast<size_t>(w) * h * 3), out(in.size()) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = &in[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = static_cast<uint8_t>(x * 255 / w);
        p[1] = static_cast<uint8_t>(y * 255 / h);
        p[2] = static_cast<uint8_t>((x * y) % 251);
      }
  }
  int16_t render(const uint8_t* record, HostCallbacks* callbacks = nullptr) {
    FinalRenderInput input;
    input.image = {in.data(), out.data(), nullptr, false, width, height, width * 3, 0};
    input.record = record;
    input.callbacks = callbacks;
    return renderFinal(input);
  }
};

class CountingHost : public HostCallbacks {
 public:
  explicit CountingHost(int abortOnCall) : abortOnCall_(abortOnCall) {}
  bool abortRequested() override { return ++aborts == abortOnCall_; }
  void progress(int32_t, int32_t) override { ++progresses; }
  int aborts = 0, progresses = 0;

 private:
  int abortOnCall_;
};

std::array<uint8_t, kRecordLength> preset(int index) {
  std::array<uint8_t, kRecordLength> r;
  factoryPresetRecord(index, r.data());
  return r;
}

TEST(RenderFinal, NoRecordMeansGlowWire) {
  TestImage a(40, 33), b(40, 33), c(40, 33);
  ASSERT_EQ(a.render(nullptr), noErr);
  ASSERT_EQ(b.render(preset(kDefaultPresetIndex).data()), noErr);
  ASSERT_EQ(c.render(preset(0).data()), noErr);
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out, c.out);  // the record does reach the pipeline
}

TEST(RenderFinal, EachRunStartsLikeAFreshlyLoadedModule) {
  // A run with other settings, size and preview state in between must not
  // leave anything behind that changes the next run's bytes.
  TestImage first(37, 29), other(70, 12), again(37, 29);
  ASSERT_EQ(first.render(preset(19).data()), noErr);
  gRenderState.previewWidth = 900;
  gRenderState.previewScale = 50;
  ASSERT_EQ(other.render(preset(3).data()), noErr);
  ASSERT_EQ(again.render(preset(19).data()), noErr);
  EXPECT_EQ(first.out, again.out);
  EXPECT_EQ(gRenderState.previewWidth, 600);
  EXPECT_EQ(gRenderState.imageWidth, 37);
  EXPECT_EQ(gRenderState.imageHeight, 29);
}

TEST(RenderFinal, HostAbortCancels) {
  TestImage image(16, 64);
  CountingHost host(3);  // pass 1, row 31
  EXPECT_EQ(image.render(nullptr, &host), userCanceledErr);
  EXPECT_EQ(host.aborts, 3);
  EXPECT_EQ(host.progresses, 2);

  CountingHost patient(0);
  EXPECT_EQ(image.render(nullptr, &patient), noErr);
  EXPECT_EQ(patient.aborts, 12);
  EXPECT_EQ(patient.progresses, 12);
}

TEST(BadInputRenderFinal, MissingBuffersAreMemFull) {
  TestImage image(8, 8);
  FinalRenderInput input;
  input.image = {image.in.data(), nullptr, nullptr, false, 8, 8, 24, 0};
  EXPECT_EQ(renderFinal(input), memFullErr);
  input.image = {nullptr, image.out.data(), nullptr, false, 8, 8, 24, 0};
  EXPECT_EQ(renderFinal(input), memFullErr);
  input.image = {image.in.data(), image.out.data(), nullptr, true, 8, 8, 24, 8};
  EXPECT_EQ(renderFinal(input), memFullErr);
}

}  // namespace
}  // namespace lumivex

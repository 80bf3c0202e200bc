#include "engine/pipeline/final_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "engine/pipeline/render_job.h"
#include "engine/pipeline/render_state.h"
#include "engine/presets/factory_presets.h"
#include "platform/worker_pool.h"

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
    input.image = {in.data(), out.data(), nullptr, false, width, height, width * 3, 0, width * 3};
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
  // A run with other settings and size in between must not leave anything
  // behind (the module-wide kernels' tables and change detectors) that
  // changes the next run's bytes.
  TestImage first(37, 29), other(70, 12), again(37, 29);
  ASSERT_EQ(first.render(preset(19).data()), noErr);
  ASSERT_EQ(other.render(preset(3).data()), noErr);
  ASSERT_EQ(again.render(preset(19).data()), noErr);
  EXPECT_EQ(first.out, again.out);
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

// Several threads compute a pass at once while the host's thread makes the
// calls: the same calls at the same rows, every row before a call already
// done, and the same bytes.
class RecordingHost : public HostCallbacks {
 public:
  RecordingHost(const TestImage& image, const std::vector<uint8_t>* finished, int abortOnCall)
      : image_(image), finished_(finished), abortOnCall_(abortOnCall) {}
  bool abortRequested() override {
    const int call = aborts++;
    calls.push_back(-1);
    // Pass 5 writes the output: at its call row r, rows 0 .. r - 1 are final.
    const int perPass = image_.height / 32;
    if (finished_ && call / perPass == kPassCount - 1) {
      const size_t bytes = static_cast<size_t>(32 * (call % perPass) + 31) * image_.width * 3;
      EXPECT_TRUE(std::equal(finished_->begin(), finished_->begin() + bytes, image_.out.begin())) << "call " << call;
    }
    return call + 1 == abortOnCall_;
  }
  void progress(int32_t done, int32_t) override { calls.push_back(done); }
  std::vector<int32_t> calls;  // -1 for an abort query, else the progress value
  int aborts = 0;

 private:
  const TestImage& image_;
  const std::vector<uint8_t>* finished_;
  int abortOnCall_;
};

TEST(RenderFinal, ThreadsMakeTheSameHostCallsAtCompleteRowsAndTheSameBytes) {
  TestImage one(53, 200);
  setWorkerCount(1);
  RecordingHost alone(one, nullptr, 0);
  ASSERT_EQ(one.render(nullptr, &alone), noErr);
  for (int32_t threads : {2, 5}) {
    SCOPED_TRACE(threads);
    setWorkerCount(threads);
    TestImage many(53, 200);
    RecordingHost host(many, &one.out, 0);
    ASSERT_EQ(many.render(nullptr, &host), noErr);
    EXPECT_EQ(host.calls, alone.calls);
    EXPECT_EQ(many.out, one.out);
    // Stopped in pass 3 and in pass 5, then run again to the end.
    for (int abortOnCall : {20, 33}) {
      RecordingHost stopper(many, nullptr, abortOnCall);
      EXPECT_EQ(many.render(nullptr, &stopper), userCanceledErr);
      EXPECT_EQ(stopper.aborts, abortOnCall);
      RecordingHost again(many, nullptr, 0);
      ASSERT_EQ(many.render(nullptr, &again), noErr);
      EXPECT_EQ(many.out, one.out) << "after a stop at call " << abortOnCall;
    }
  }
  setWorkerCount(0);
}

// Hosts may pad rows, and the output's padding may differ from the input's:
// each buffer is addressed with its own stride, and the bytes past a row's
// pixels are never written.
TEST(RenderFinal, RowStridesOfInputAndOutputAreTheirOwn) {
  constexpr int32_t w = 37, h = 45;
  TestImage tight(w, h);
  ASSERT_EQ(tight.render(nullptr), noErr);
  const std::array<uint8_t, kRecordLength> record = preset(13);
  ASSERT_EQ(tight.render(record.data()), noErr);
  struct Strides {
    int32_t in, out;
  } cases[] = {{w * 3, w * 3 + 13}, {w * 3 + 40, w * 3}, {w * 3 + 5, w * 3 + 9}};
  for (const Strides& c : cases) {
    SCOPED_TRACE(testing::Message() << "in " << c.in << ", out " << c.out);
    std::vector<uint8_t> in(static_cast<size_t>(c.in) * h, 0x77), out(static_cast<size_t>(c.out) * h, 0xEE);
    for (int32_t y = 0; y < h; ++y)
      std::copy_n(&tight.in[static_cast<size_t>(y) * w * 3], w * 3, &in[static_cast<size_t>(y) * c.in]);
    FinalRenderInput input;
    input.image = {in.data(), out.data(), nullptr, false, w, h, c.in, 0, c.out};
    input.record = record.data();
    ASSERT_EQ(renderFinal(input), noErr);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = &out[static_cast<size_t>(y) * c.out];
      ASSERT_TRUE(std::equal(row, row + w * 3, &tight.out[static_cast<size_t>(y) * w * 3])) << "row " << y;
      ASSERT_TRUE(std::all_of(row + w * 3, row + c.out, [](uint8_t b) { return b == 0xEE; })) << "row " << y;
    }
  }
}

// Row strides that cannot hold a row of the image's pixels are refused
// before a single row is read or written.
TEST(BadInputRenderFinal, StridesShorterThanARowAreBadParameters) {
  constexpr int32_t w = 9, h = 6;
  struct Case {
    const char* name;
    int32_t width, height, in, out, mask, planes;
    bool sixteenBit;
  } cases[] = {
      {"input row short by one byte", w, h, w * 3 - 1, w * 3, w, 3, false},
      {"output row short by one byte", w, h, w * 3, w * 3 - 1, w, 3, false},
      {"mask row short", w, h, w * 3, w * 3, w - 1, 3, false},
      {"rows of three planes, four requested", w, h, w * 3, w * 3, w, 4, false},
      {"8-bit rows for a 16-bit image", w, h, w * 3, w * 3, w, 3, true},
      {"negative stride", w, h, -w * 3, w * 3, w, 3, false},
      {"no width", 0, h, w * 3, w * 3, w, 3, false},
      {"no height", w, 0, w * 3, w * 3, w, 3, false},
  };
  std::vector<uint8_t> in(w * h * 8, 1), mask(w * h, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out(w * h * 8, 0xEE);
    FinalRenderInput input;
    input.image = {in.data(), out.data(), mask.data(), true, c.width, c.height, c.in, c.mask, c.out};
    input.planes = c.planes;
    input.sixteenBit = c.sixteenBit;
    EXPECT_EQ(renderFinal(input), filterBadParameters);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xEE; }));
  }
}

TEST(BadInputRenderFinal, MissingBuffersAreMemFull) {
  TestImage image(8, 8);
  FinalRenderInput input;
  input.image = {image.in.data(), nullptr, nullptr, false, 8, 8, 24, 0, 24};
  EXPECT_EQ(renderFinal(input), memFullErr);
  input.image = {nullptr, image.out.data(), nullptr, false, 8, 8, 24, 0, 24};
  EXPECT_EQ(renderFinal(input), memFullErr);
  input.image = {image.in.data(), image.out.data(), nullptr, true, 8, 8, 24, 8, 24};
  EXPECT_EQ(renderFinal(input), memFullErr);
}

}  // namespace
}  // namespace lumivex

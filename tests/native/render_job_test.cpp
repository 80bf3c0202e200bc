#include "engine/pipeline/render_job.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/presets/factory_presets.h"

namespace lumivex {
namespace {

// One observable call of a render, in order. Consecutive row chunks of a pass
// are merged, so a driver that computes rows one by one and one that hands
// out chunks between callbacks log the same sequence.
struct Event {
  char kind;  // 'R' rows [a, b) of pass c, 'A' abort query, 'P' progress (a, b), 'S' strip (a), 'I' poll
  int64_t a = 0, b = 0, c = 0;
  bool operator==(const Event& o) const { return kind == o.kind && a == o.a && b == o.b && c == o.c; }
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << e.kind << "(" << e.a << "," << e.b << "," << e.c << ")";
}

struct EventLog {
  std::vector<Event> events;
  void rows(int32_t pass, int32_t begin, int32_t end) {
    if (!events.empty() && events.back().kind == 'R' && events.back().c == pass && events.back().b == begin) {
      events.back().b = end;
      return;
    }
    events.push_back({'R', begin, end, pass});
  }
  void add(Event e) { events.push_back(e); }
};

class CountingPipeline : public PassPipeline {
 public:
  explicit CountingPipeline(EventLog& log) : log_(log) {}
  int32_t prepareRender(RenderJob& job) override {
    ++prepares;
    seen = job;
    return 0;
  }
  void renderRows(RenderJob& job, int32_t pass, int32_t rowBegin, int32_t rowEnd) override {
    EXPECT_EQ(job.pass, pass);
    EXPECT_LT(rowBegin, rowEnd);
    rowsComputed += rowEnd - rowBegin;
    log_.rows(pass, rowBegin, rowEnd);
  }
  int prepares = 0;
  int64_t rowsComputed = 0;
  struct Seen {
    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr;
    const uint8_t* mask = nullptr;
    int32_t planes = 0, width = 0, height = 0, rowBytes = 0, outRowBytes = 0, maskRowBytes = 0;
    int32_t parameters[kParameterCount] = {};
    Seen& operator=(const RenderJob& job) {
      source = job.source;
      destination = job.destination;
      mask = job.mask;
      planes = job.planes;
      width = job.width;
      height = job.height;
      rowBytes = job.rowBytes;
      outRowBytes = job.outRowBytes;
      maskRowBytes = job.maskRowBytes;
      std::memcpy(parameters, job.parameters, sizeof parameters);
      return *this;
    }
  } seen;

 private:
  EventLog& log_;
};

class ScriptedHost : public HostCallbacks {
 public:
  ScriptedHost(EventLog& log, int abortOnCall) : log_(log), abortOnCall_(abortOnCall) {}
  bool abortRequested() override {
    log_.add({'A'});
    return ++calls_ == abortOnCall_;
  }
  void progress(int32_t done, int32_t total) override { log_.add({'P', done, total}); }

 private:
  EventLog& log_;
  int abortOnCall_;
  int calls_ = 0;
};

// The row-by-row final render as a reference call sequence.
std::vector<Event> finalReference(int32_t height, int32_t passes, int abortOnCall = 0) {
  EventLog log;
  int calls = 0;
  for (int32_t pass = 0; pass < passes; ++pass) {
    for (int32_t row = 0; row < height; ++row) {
      if (row % 32 == 31) {
        log.add({'A'});
        if (++calls == abortOnCall) return log.events;
        const int64_t base = ((int64_t{height} / 2) * pass) / passes;
        log.add({'P', base + ((height - base) * row) / height, height});
      }
      log.rows(pass, row, row + 1);
    }
  }
  return log.events;
}

struct FinalFixture {
  std::vector<uint8_t> in, out, mask;
  HostImage image;
  RenderContext context;
  std::unique_ptr<RenderJob> job = std::make_unique<RenderJob>();
  EventLog log;
  CountingPipeline pipeline{log};

  FinalFixture(int32_t width, int32_t height, HostCallbacks* callbacks) {
    in.resize(static_cast<size_t>(width) * height * 4);
    out.resize(in.size());
    mask.resize(static_cast<size_t>(width) * height);
    image = {in.data(), out.data(), mask.data(), false, width, height, width * 4, width, width * 4};
    factoryPresetRecord(kDefaultPresetIndex, context.workingBlock);
    context.planes = 4;
    context.host = &image;
    context.callbacks = callbacks;
    initRenderJob(*job, &context);
  }
  int16_t run() { return runRender(*job, pipeline); }
};

TEST(FinalRender, HostCallsEvery32RowsMatchRowByRowSequence) {
  // Fewer than 32 rows: no callbacks; exactly 32: one of each per pass.
  for (int32_t height : {1, 31, 32, 33, 64, 120, 200}) {
    SCOPED_TRACE(height);
    FinalFixture f(3, height, nullptr);
    ScriptedHost host(f.log, 0);
    f.context.callbacks = &host;
    ASSERT_EQ(f.run(), noErr);
    EXPECT_EQ(f.log.events, finalReference(height, kPassCount));
    EXPECT_EQ(f.pipeline.prepares, 1);
    EXPECT_EQ(f.pipeline.rowsComputed, int64_t{height} * kPassCount);
  }
}

TEST(FinalRender, ProgressBaseGrowsByPass) {
  FinalFixture f(2, 120, nullptr);
  ScriptedHost host(f.log, 0);
  f.context.callbacks = &host;
  ASSERT_EQ(f.run(), noErr);
  // 0, h/12, h/6, h/4, h/3, 5h/12 plus (h - base) * 31 / h; three calls per pass.
  const int64_t bases[6] = {0, 10, 20, 30, 40, 50};
  std::vector<int64_t> expected;
  for (int64_t base : bases)
    for (int64_t row : {31, 63, 95}) expected.push_back(base + (120 - base) * row / 120);
  std::vector<int64_t> done;
  for (const Event& e : f.log.events)
    if (e.kind == 'P') done.push_back(e.a);
  EXPECT_EQ(done, expected);
  EXPECT_EQ(done[3], 38);  // pass 1, row 31: 10 + 110 * 31 / 120
}

TEST(FinalRender, AbortStopsAtThatRowWithUserCanceled) {
  struct Case {
    int32_t height;
    int abortOnCall;
    int64_t rowsComputed;
  };
  // 100 rows: calls at rows 31, 63, 95 of each pass.
  const Case cases[] = {{100, 1, 31}, {100, 3, 95}, {100, 4, 100 + 31}, {32, 6, 5 * 32 + 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " rows, abort on call " << c.abortOnCall);
    FinalFixture f(2, c.height, nullptr);
    ScriptedHost host(f.log, c.abortOnCall);
    f.context.callbacks = &host;
    EXPECT_EQ(f.run(), userCanceledErr);
    EXPECT_EQ(f.pipeline.rowsComputed, c.rowsComputed);
    EXPECT_EQ(f.log.events, finalReference(c.height, kPassCount, c.abortOnCall));
  }
}

TEST(FinalRender, ProgressOfTallImagesIsComputedWithoutOverflow) {
  // (height - base) * row exceeds 32 bits here.
  FinalFixture f(1, 70000, nullptr);
  ScriptedHost host(f.log, 0);
  f.context.callbacks = &host;
  ASSERT_EQ(f.run(), noErr);
  int64_t last = -1;
  for (const Event& e : f.log.events) {
    if (e.kind != 'P') continue;
    EXPECT_GE(e.a, 0);
    EXPECT_LT(e.a, 70000);
    last = e.a;
  }
  EXPECT_EQ(last, 35000 * 5 / 6 + (70000 - 35000 * 5 / 6) * int64_t{69983} / 70000);
}

TEST(FinalRender, GeometryFromHostAndRecordUnpacked) {
  for (bool haveMask : {false, true}) {
    FinalFixture f(5, 7, nullptr);
    f.image.haveMask = haveMask;
    f.image.inRowBytes = 24;
    f.image.outRowBytes = 28;
    f.image.maskRowBytes = 9;
    f.context.workingBlock[6] &= 0x3F;  // Preview toggle off: unpacked all the same
    f.job->passCount = 0;           // raised to one pass
    ASSERT_EQ(f.run(), noErr);
    const auto& seen = f.pipeline.seen;
    EXPECT_EQ(seen.source, f.in.data());
    EXPECT_EQ(seen.destination, f.out.data());
    EXPECT_EQ(seen.mask, haveMask ? f.mask.data() : nullptr);
    EXPECT_EQ(seen.planes, 4);
    EXPECT_EQ(seen.width, 5);
    EXPECT_EQ(seen.height, 7);
    EXPECT_EQ(seen.rowBytes, 24);
    EXPECT_EQ(seen.outRowBytes, 28);
    EXPECT_EQ(seen.maskRowBytes, 9);
    EXPECT_EQ(seen.parameters[0], 0);
    for (int e = 6; e < 25; ++e) EXPECT_EQ(seen.parameters[e], kFactoryPresets[kDefaultPresetIndex].values[e]) << e;
    EXPECT_EQ(f.pipeline.rowsComputed, 7);
  }
}

TEST(FinalRender, NullCallbacksAndMissingHost) {
  FinalFixture f(2, 100, nullptr);
  EXPECT_EQ(f.run(), noErr);
  EXPECT_EQ(f.pipeline.rowsComputed, 600);

  FinalFixture none(2, 100, nullptr);
  none.context.host = nullptr;
  EXPECT_EQ(none.run(), noErr);
  EXPECT_EQ(none.pipeline.prepares, 0);
}

TEST(RenderJobInit, FreshJob) {
  RenderContext context;
  auto job = std::make_unique<RenderJob>();
  std::memset(static_cast<void*>(job.get()), 0x33, sizeof(RenderJob));
  initRenderJob(*job, &context);
  EXPECT_EQ(job->undoIndex, 0);
  EXPECT_EQ(job->undoTop, 0);
  EXPECT_EQ(job->forceRender, 0);
  EXPECT_EQ(job->skipHistory, 0);
  EXPECT_EQ(job->passCount, 6);
  EXPECT_EQ(job->context, &context);
  for (int i = 0; i < kParameterCount; ++i) ASSERT_EQ(job->parameters[i], 0);
  for (int i = 0; i < kWorkingBlockBytes; ++i) ASSERT_EQ(job->lastRendered[i], i < 64 ? 0xFF : 0) << i;
}

TEST(UndoRing, NextIndexWrapsTo50) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, 2}, {49, 50}, {198, 199}, {199, 50}, {50, 51}};
  for (auto [index, next] : cases) EXPECT_EQ(nextUndoIndex(index), next) << index;
}

// The open dialog as the render job sees it.
class FakeDialog : public InteractiveHost {
 public:
  explicit FakeDialog(EventLog& log) : log_(log) {
    unpackRecordInto(kDefaultPresetIndex);
    surface.width = 12;
    surface.imageColumns = 10;
    surface.imageRows = 20;
    surface.dataReady = true;
  }
  void unpackRecordInto(int preset) {
    for (int e = 0; e < 25; ++e) widgets[e] = kFactoryPresets[preset].values[e];
  }
  PreviewSurface& preview() override { return surface; }
  // As the dialog does: the strip reset, then the toggle on when asked for.
  void renderStarting() override {
    advanceProgress(-1);
    if (std::exchange(previewOnRequest, false)) widgets[0] = 2;
  }
  void advanceProgress(int32_t total) override { log_.add({'S', total}); }
  int pollInput() override {
    log_.add({'I'});
    ++polls;
    if (onPoll) return onPoll(polls);
    return 0;
  }
  void renderFinished() override { ++finished; }
  bool readControls(const uint8_t* layout, int32_t* parameters) override {
    if (!canvas) return false;
    forEachLayoutField(layout, [&](int element) { parameters[element] = widgets.at(element); });
    return true;
  }
  void showParameters(const uint8_t* layout, const int32_t* parameters) override {
    if (!canvas) return;
    forEachLayoutField(layout, [&](int element) {
      widgets.at(element) = parameters[element];
      ++widgetsSet;
    });
  }
  void syncView(ViewState&) override {}
  void allowViewChanges(bool allowed) override { selectorsEnabled += allowed ? 1 : 0; }
  void requestRepaint() override { ++repaints; }
  uint32_t tickCount() override { return 4242; }

  std::array<int32_t, kParameterCount> widgets{};
  PreviewSurface surface;
  std::function<int(int)> onPoll;
  bool previewOnRequest = false;
  bool canvas = true;
  int polls = 0, widgetsSet = 0, selectorsEnabled = 0, finished = 0, repaints = 0;

 private:
  EventLog& log_;
};

struct DialogFixture {
  std::vector<uint8_t> source = std::vector<uint8_t>(12 * 20 * 3), output = source, mask = source;
  HostImage image;
  RenderContext context;
  std::unique_ptr<RenderJob> job = std::make_unique<RenderJob>();
  EventLog log;
  CountingPipeline pipeline{log};
  FakeDialog dialog{log};

  DialogFixture() {
    dialog.surface.source = source.data();
    dialog.surface.output = output.data();
    dialog.surface.mask = mask.data();
    factoryPresetRecord(kDefaultPresetIndex, context.workingBlock);
    context.host = &image;
    context.interactive = &dialog;
    initRenderJob(*job, &context);
  }
  int16_t run() { return runRender(*job, pipeline); }
  const uint8_t* slot(int i) const { return job->undoRing.slots[i]; }
};

TEST(InteractiveRender, FirstRenderRecordsSecondIdenticalDoesNothing) {
  DialogFixture f;
  f.dialog.widgets[8] = 77;
  ASSERT_EQ(f.run(), noErr);
  EXPECT_EQ(f.pipeline.prepares, 1);
  EXPECT_EQ(f.pipeline.rowsComputed, 20 * 6);
  EXPECT_EQ(f.dialog.finished, 1);
  EXPECT_EQ(f.dialog.surface.renderStartTime, 4242u);
  EXPECT_EQ(f.job->undoIndex, 1);
  EXPECT_EQ(f.job->undoTop, 1);
  EXPECT_EQ(std::memcmp(f.slot(1), f.context.workingBlock, kWorkingBlockBytes), 0);
  EXPECT_EQ(std::memcmp(f.job->lastRendered, f.context.workingBlock, kWorkingBlockBytes), 0);
  // The record follows the widgets, with a renewed checksum.
  EXPECT_TRUE(isValidRecord(f.context.workingBlock));
  int32_t values[kParameterCount] = {};
  unpackRecord(f.context.workingBlock, values);
  EXPECT_EQ(values[8], 77);

  f.log.events.clear();
  ASSERT_EQ(f.run(), noErr);
  EXPECT_EQ(f.pipeline.prepares, 1);
  EXPECT_EQ(f.job->undoIndex, 1);
  EXPECT_EQ(f.job->undoTop, 1);
  EXPECT_EQ(f.log.events, (std::vector<Event>{{'S', -1}}));
}

TEST(InteractiveRender, StripAndPollEvery8RowsBetweenRowChunks) {
  DialogFixture f;
  ASSERT_EQ(f.run(), noErr);
  // total = (image rows x passes) / 7 = 120 / 7 = 17; rows 7 and 15 of each pass.
  std::vector<Event> expected = {{'S', -1}};
  for (int pass = 0; pass < 6; ++pass) {
    expected.push_back({'R', 0, 7, pass});
    expected.insert(expected.end(), {{'S', 17}, {'I'}});
    expected.push_back({'R', 7, 15, pass});
    expected.insert(expected.end(), {{'S', 17}, {'I'}});
    expected.push_back({'R', 15, 20, pass});
  }
  EXPECT_EQ(f.log.events, expected);
}

TEST(InteractiveRender, GeometryFromPreview) {
  for (bool haveMask : {false, true}) {
    DialogFixture f;
    f.context.planes = 4;
    f.image.haveMask = haveMask;
    ASSERT_EQ(f.run(), noErr);
    const auto& seen = f.pipeline.seen;
    EXPECT_EQ(seen.source, f.source.data());
    EXPECT_EQ(seen.destination, f.output.data());
    EXPECT_EQ(seen.mask, haveMask ? f.mask.data() : nullptr);
    EXPECT_EQ(seen.width, 10);
    EXPECT_EQ(seen.height, 20);
    EXPECT_EQ(seen.rowBytes, 48);
    EXPECT_EQ(seen.outRowBytes, 48);
    EXPECT_EQ(seen.maskRowBytes, 12);
    EXPECT_FALSE(f.dialog.surface.bitmapUpToDate);
  }
}

TEST(InteractiveRender, PreviewWithoutBuffersIsRefused) {
  for (int missing = 0; missing < 2; ++missing) {
    DialogFixture f;
    if (missing == 0)
      f.dialog.surface.source = nullptr;
    else
      f.dialog.surface.output = nullptr;
    EXPECT_EQ(f.run(), memFullErr);
    EXPECT_EQ(f.pipeline.prepares, 0);
    EXPECT_EQ(f.job->undoTop, 0);
  }
}

TEST(InteractiveRender, ForcedRenderRecordsOnlySettingsThatChanged) {
  DialogFixture f;
  ASSERT_EQ(f.run(), noErr);
  f.job->forceRender = 1;
  ASSERT_EQ(f.run(), noErr);
  EXPECT_EQ(f.pipeline.prepares, 2);
  EXPECT_EQ(f.job->forceRender, 0);
  EXPECT_EQ(f.job->undoIndex, 1) << "the same settings at another view are no new entry";
  EXPECT_EQ(f.job->undoTop, 1);

  // A setting changed while a forced render ran: shown, so recorded and the
  // last rendered, and undo goes back to the state before it.
  f.dialog.widgets[9] = 3;
  f.job->forceRender = 1;
  ASSERT_EQ(f.run(), noErr);
  EXPECT_EQ(f.job->undoIndex, 2);
  EXPECT_EQ(std::memcmp(f.context.workingBlock, f.job->lastRendered, kWorkingBlockBytes), 0);
  ASSERT_EQ(f.run(), noErr);
  EXPECT_EQ(f.pipeline.prepares, 3) << "nothing changed since: no render";
  restoreUndo(*f.job, false);
  EXPECT_EQ(f.dialog.widgets[9], kFactoryPresets[kDefaultPresetIndex].values[9]);
  ASSERT_EQ(f.run(), noErr);
  EXPECT_EQ(f.job->undoIndex, 1) << "an undo render records nothing";
  restoreUndo(*f.job, true);
  EXPECT_EQ(f.dialog.widgets[9], 3) << "redo reaches the change";
}

TEST(InteractiveRender, InterruptionRestartsWithNewSettings) {
  DialogFixture f;
  // The third poll (pass 1, row 7) finds a slider drag.
  f.dialog.onPoll = [&](int poll) {
    if (poll != 3) return 0;
    f.dialog.widgets[12] = 5;
    return 1;
  };
  ASSERT_EQ(f.run(), noErr);
  EXPECT_EQ(f.pipeline.prepares, 2);
  EXPECT_EQ(f.pipeline.rowsComputed, 20 + 7 + 20 * 6);
  EXPECT_EQ(f.dialog.finished, 1);
  EXPECT_EQ(f.dialog.selectorsEnabled, 2);
  EXPECT_EQ(f.job->undoIndex, 1);  // one entry: the completed render
  int32_t values[kParameterCount] = {};
  unpackRecord(f.slot(1), values);
  EXPECT_EQ(values[12], 5);
  int strips = 0;
  for (const Event& e : f.log.events) strips += e.kind == 'S' && e.a == -1;
  EXPECT_EQ(strips, 2);
}

// A render interrupted by a drag that the user takes back before the
// restart: the display buffer is half overwritten, so the restart draws the
// unchanged settings again, without a new ring entry.
TEST(InteractiveRender, InterruptedRenderIsRedrawnEvenWhenSettingsReturned) {
  DialogFixture f;
  ASSERT_EQ(f.run(), noErr);
  f.dialog.widgets[12] = 5;
  const int start = f.dialog.polls;
  f.dialog.onPoll = [&](int poll) {
    if (poll != start + 3) return 0;
    f.dialog.widgets[12] = kFactoryPresets[kDefaultPresetIndex].values[12];
    return 1;
  };
  ASSERT_EQ(f.run(), noErr);
  EXPECT_EQ(f.pipeline.prepares, 3) << "the restart must render";
  EXPECT_EQ(f.dialog.finished, 2);
  EXPECT_EQ(f.job->undoIndex, 1);
  EXPECT_EQ(f.job->undoTop, 1);
  EXPECT_EQ(f.job->forceRender, 0);
}

TEST(InteractiveRender, PreviewOnRequestTurnsToggleOn) {
  DialogFixture f;
  f.dialog.widgets[0] = 0;
  f.dialog.previewOnRequest = true;
  ASSERT_EQ(f.run(), noErr);
  EXPECT_EQ(f.dialog.widgets[0], 2);
  int32_t values[kParameterCount] = {};
  unpackRecord(f.context.workingBlock, values);
  EXPECT_EQ(values[0], 2);
}

TEST(UndoRing, After199RendersRecordingContinuesAtSlot50) {
  DialogFixture f;
  for (int i = 1; i <= 200; ++i) {
    f.dialog.widgets[8] = i % 100;
    f.dialog.widgets[9] = i / 100;
    ASSERT_EQ(f.run(), noErr);
  }
  EXPECT_EQ(f.job->undoIndex, 50);
  EXPECT_EQ(f.job->undoTop, 50);
  int32_t values[kParameterCount] = {};
  unpackRecord(f.slot(50), values);
  EXPECT_EQ(values[8], 0);  // render 200
  EXPECT_EQ(values[9], 2);
  // Undo still reaches the old history below 50.
  restoreUndo(*f.job, false);
  EXPECT_EQ(f.job->undoIndex, 49);
  EXPECT_EQ(f.dialog.widgets[8], 49);
}

TEST(UndoRing, RestoreIndexArithmetic) {
  struct Case {
    int32_t index, top;
    bool redo;
    int32_t expected;
  };
  const Case cases[] = {
      {1, 5, false, 1},  // undo at slot 1 stays
      {3, 5, false, 2},  {5, 5, true, 5},  // redo at the top stays
      {3, 5, true, 4},   {50, 50, false, 49}, {49, 50, true, 50}, {199, 199, true, 199},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << "/" << c.top << (c.redo ? " redo" : " undo"));
    DialogFixture f;
    f.job->undoIndex = c.index;
    f.job->undoTop = c.top;
    restoreUndo(*f.job, c.redo);
    EXPECT_EQ(f.job->undoIndex, c.expected);
  }
}

// Slot 0 is never recorded: undo or redo before the first render keeps the
// start settings instead of loading zeros.
TEST(UndoRing, NothingRecordedMeansNothingRestored) {
  for (bool redo : {false, true}) {
    DialogFixture f;
    uint8_t before[kWorkingBlockBytes];
    std::memcpy(before, f.context.workingBlock, sizeof before);
    restoreUndo(*f.job, redo);
    EXPECT_EQ(std::memcmp(before, f.context.workingBlock, sizeof before), 0);
    EXPECT_EQ(f.dialog.widgetsSet, 0);
    EXPECT_EQ(f.dialog.repaints, 0);
    EXPECT_EQ(f.job->skipHistory, 0);
  }
}

TEST(UndoRing, RestoredSlotReachesWidgetsAndIsNotRecordedAgain) {
  DialogFixture f;
  for (int value : {10, 20, 30}) {
    f.dialog.widgets[13] = value;
    ASSERT_EQ(f.run(), noErr);
  }
  ASSERT_EQ(f.job->undoIndex, 3);
  restoreUndo(*f.job, false);
  EXPECT_EQ(f.job->undoIndex, 2);
  EXPECT_EQ(f.dialog.widgets[13], 20);
  EXPECT_EQ(f.dialog.widgetsSet, 20);  // every stored field
  EXPECT_EQ(f.job->parameters[13], 20);
  EXPECT_EQ(std::memcmp(f.context.workingBlock, f.slot(2), kWorkingBlockBytes), 0);
  EXPECT_TRUE(f.dialog.surface.renderRequested);
  EXPECT_EQ(f.job->skipHistory, 1);
  EXPECT_EQ(f.dialog.repaints, 1);

  // The repaint's render shows it without a new entry; the top stays.
  ASSERT_EQ(f.run(), noErr);
  EXPECT_EQ(f.pipeline.prepares, 4);
  EXPECT_EQ(f.job->undoIndex, 2);
  EXPECT_EQ(f.job->undoTop, 3);
  EXPECT_EQ(f.job->skipHistory, 0);

  restoreUndo(*f.job, true);
  EXPECT_EQ(f.dialog.widgets[13], 30);
  EXPECT_EQ(f.job->undoIndex, 3);
}

TEST(SyncParameters, WithoutCanvasUnpacksAndLeavesRecord) {
  DialogFixture f;
  f.dialog.canvas = false;
  f.dialog.widgets[8] = 99;
  uint8_t before[kWorkingBlockBytes];
  std::memcpy(before, f.context.workingBlock, sizeof before);
  syncParameters(*f.job, true);
  EXPECT_EQ(std::memcmp(before, f.context.workingBlock, sizeof before), 0);
  EXPECT_EQ(f.job->parameters[8], kFactoryPresets[kDefaultPresetIndex].values[8]);
}

TEST(SyncParameters, FromWidgetsSetsSecondVersionByteKeepsByte4AndMark) {
  DialogFixture f;
  f.context.workingBlock[4] = 0x18;
  f.context.workingBlock[5] = 0x07;
  f.context.workingBlock[63] = 1;
  syncParameters(*f.job, true);
  EXPECT_EQ(f.context.workingBlock[4], 0x18);
  EXPECT_EQ(f.context.workingBlock[5], 0x01);
  EXPECT_EQ(f.context.workingBlock[63], 1);
  EXPECT_EQ(loadLe32(f.context.workingBlock), recordChecksum(f.context.workingBlock, 64));
}

}  // namespace
}  // namespace lumivex

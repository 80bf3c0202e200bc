// What the host hands over and how it uses the result: row strides of their
// own for input and output, a host that applies autoMask, buffers that do not
// match what the filter asked for, renders split into bands on two worker
// threads, and an allocation that fails in the middle of a render.
#include <cstdlib>

#include "cli/render_image.h"
#include "engine/pipeline/render_job.h"
#include "engine/pipeline/working_buffers.h"
#include "filter_run_support.h"

namespace lumivex {
namespace test {
namespace {

std::vector<uint8_t> engineOutput(const Image& image, const GrayImage* mask, const uint8_t* record) {
  std::vector<uint8_t> out = image.data;
  EXPECT_EQ(renderImage(image, out.data(), mask, record), noErr);
  return out;
}

HostRunOptions withRecord(const std::vector<uint8_t>& record) {
  HostRunOptions options;
  options.hasDescriptor = true;
  options.descriptor = recordDescriptor(record.data(), record.size());
  return options;
}

// A selection that fades from outside (0) to inside (255) across the image,
// so every mask value between occurs.
GrayImage featheredMask(int width, int height) {
  GrayImage mask;
  mask.width = width;
  mask.height = height;
  mask.data.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) mask.data[size_t(y) * width + x] = uint8_t((x * 255 / (width - 1) + y) % 256);
  return mask;
}

// Sets an environment variable for the module loaded next (the module and
// this program share the C runtime's environment and the process's).
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    put(value);
  }
  ~ScopedEnvironment() { put(hadOld_ ? old_.c_str() : ""); }

 private:
  void put(const char* value) {
    const std::string assignment = name_ + "=" + value;
    _putenv(assignment.c_str());
  }
  std::string name_, old_;
  bool hadOld_ = false;
};

class HostDeliveryTest : public FilterRunTest {
 protected:
  void reload() {
    module.unload();
    std::string error;
    ASSERT_TRUE(module.load(LUMIVEX_MODULE_PATH, error)) << error;
  }
};

struct StrideCase {
  const char* name;
  int planes;
  bool sixteenBit;
  int inPadding, outPadding;
};

// Input and output rows padded differently: each buffer is addressed with its
// own row bytes; the bytes are those of tight rows.
TEST_F(HostDeliveryTest, OutputRowsOfAnotherStrideThanInputRows) {
  const StrideCase cases[] = {
      {"8-bit RGB, output rows longer", 3, false, 0, 29},
      {"8-bit RGB, output rows shorter", 3, false, 40, 0},
      {"16-bit RGBA, both padded differently", 4, true, 6, 22},
  };
  const std::vector<uint8_t> record = presetRecord(26, true);
  for (const StrideCase& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = testImage(24, 40, c.planes, c.sixteenBit);
    HostRunOptions options = withRecord(record);
    options.rowPadding = c.inPadding;
    options.outRowPadding = c.outPadding;
    reload();
    HostRunResult r = run(image, options);
    ASSERT_EQ(r.result, noErr) << summaryLine(r);
    EXPECT_TRUE(r.output.data == engineOutput(image, nullptr, record.data()));
  }
}

// The module blends with the selection itself, so it turns autoMask off: a
// host that applies autoMask shows the same picture as one that does not,
// with a feathered selection m (not m squared) of the filtered pixels.
TEST_F(HostDeliveryTest, HostApplyingAutoMaskGivesTheSamePictureAsOneThatDoesNot) {
  for (bool sixteen : {false, true}) {
    SCOPED_TRACE(sixteen ? "16-bit" : "8-bit");
    Image image = testImage(30, 40, 3, sixteen);
    GrayImage mask = featheredMask(image.width, image.height);
    HostRunOptions applying, ignoring;
    ignoring.honourAutoMask = false;
    reload();
    HostRunResult a = run(image, applying, &mask);
    reload();
    HostRunResult b = run(image, ignoring, &mask);
    ASSERT_EQ(a.result, noErr) << summaryLine(a);
    ASSERT_EQ(b.result, noErr) << summaryLine(b);
    EXPECT_FALSE(a.autoMask);
    EXPECT_TRUE(a.output.data == b.output.data);
    EXPECT_TRUE(a.output.data == engineOutput(image, &mask, nullptr));
  }
}

// A floating selection's mask is the host's to apply (autoMask cannot be
// turned off there): the module leaves autoMask set and does not blend too.
TEST_F(HostDeliveryTest, FloatingSelectionIsLeftToTheHostsAutoMask) {
  Image image = testImage(30, 40, 3, false);
  GrayImage mask = featheredMask(image.width, image.height);
  HostRunOptions options;
  options.floating = true;
  options.filterCase = filterCaseFloatingSelection;
  options.honourAutoMask = false;  // the module's own pixels
  HostRunResult r = run(image, options, &mask);
  ASSERT_EQ(r.result, noErr) << summaryLine(r);
  EXPECT_TRUE(r.autoMask);
  EXPECT_TRUE(r.output.data == engineOutput(image, nullptr, nullptr));
}

struct FaultCase {
  const char* name;
  DeliveryFault fault;
  int planes;
  bool sixteenBit;
};

// Buffers that do not hold what the filter asked for would make every row
// read or written overrun: refused before any pixel is touched, nothing stored.
TEST_F(HostDeliveryTest, DeliveryOtherThanRequestedIsBadParameters) {
  const FaultCase cases[] = {
      {"three input planes after four were requested", DeliveryFault::fewerInPlanes, 4, false},
      {"three output planes after four were requested", DeliveryFault::fewerOutPlanes, 4, false},
      {"input rows one byte short", DeliveryFault::shortInRows, 3, false},
      {"16-bit output rows one byte short", DeliveryFault::shortOutRows, 3, true},
      {"mask rows one byte short", DeliveryFault::shortMaskRows, 3, false},
      {"input rectangle one row short", DeliveryFault::shorterInRect, 3, false},
      {"output rectangle one column short", DeliveryFault::narrowerOutRect, 4, true},
      {"column bytes of three planes for four", DeliveryFault::wrongColumnBytes, 4, false},
  };
  const std::vector<uint8_t> record = presetRecord(13, true);
  writeLastUsed(sentinelValue());
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = testImage(24, 40, c.planes, c.sixteenBit);
    GrayImage mask = featheredMask(image.width, image.height);
    HostRunOptions options = withRecord(record);
    options.fault = c.fault;
    HostRunResult r = run(image, options, &mask);
    EXPECT_EQ(r.result, filterBadParameters) << summaryLine(r);
    EXPECT_EQ(r.continueCalls, 1);
    EXPECT_FALSE(isZeroRect(r.inRect));
    EXPECT_FALSE(r.descriptorWritten);
    EXPECT_TRUE(r.moduleOutput.data == image.data);
    EXPECT_EQ(r.leakedHandles, 0);
    EXPECT_TRUE(r.messageBoxes.empty());
  }
  EXPECT_EQ(lastUsedOrEmpty(), sentinelValue());
}

// Large enough that every kernel pass and the final pass are split into two
// bands computed side by side; the bytes are the single-threaded engine's.
TEST_F(HostDeliveryTest, TwoWorkerThreadsGiveTheEnginesBytes) {
  const bool emulated = sizeof(void*) == 4;
  const int width = emulated ? 200 : 480, height = emulated ? 72 : 300;
  const std::vector<uint8_t> record = presetRecord(19, true);
  for (bool sixteen : {true, false}) {
    if (emulated && !sixteen) break;  // one render of this size is enough under emulation
    SCOPED_TRACE(sixteen ? "16-bit RGBA, masked" : "8-bit RGB");
    Image image = testImage(width, height, sixteen ? 4 : 3, sixteen);
    GrayImage mask = featheredMask(width, height);
    const GrayImage* selection = sixteen ? &mask : nullptr;
    std::vector<uint8_t> expected = engineOutput(image, selection, record.data());
    {
      ScopedEnvironment threads("LUMIVEX_THREADS", "2");
      reload();
      HostRunResult r = run(image, withRecord(record), selection);
      ASSERT_EQ(r.result, noErr) << summaryLine(r);
      EXPECT_TRUE(r.output.data == expected);
    }
    if (emulated) continue;
    ScopedEnvironment threads("LUMIVEX_THREADS", "1");
    reload();
    HostRunResult single = run(image, withRecord(record), selection);
    ASSERT_EQ(single.result, noErr);
    EXPECT_TRUE(single.output.data == expected);
  }
}

// An allocation that fails inside the render (here the kernels' tables, once
// the job and its working buffers exist) ends as memFullErr: the exception
// never reaches the host, nothing is stored, the image stays as it was and
// the run's memory is given back.
TEST_F(HostDeliveryTest, AllocationFailureInTheRenderIsMemFullAndStoresNothing) {
  const Image image = testImage(24, 40, 3, false);
  const uint64_t setUp = sizeof(RenderJob) + 5 * workingBufferBytes(600, image.width, image.height);
  const std::vector<uint8_t> record = presetRecord(13, true);
  writeLastUsed(sentinelValue());
  {
    ScopedEnvironment limit("LUMIVEX_TEST_ALLOCATION_LIMIT", std::to_string(setUp + 16 * 1024).c_str());
    reload();
    for (int i = 0; i < 3; ++i) {
      HostRunResult r = run(image, withRecord(record));
      EXPECT_EQ(r.result, memFullErr) << summaryLine(r);
      EXPECT_TRUE(coversImage(r.inRect, image));
      EXPECT_FALSE(r.descriptorWritten);
      EXPECT_TRUE(r.moduleOutput.data == image.data);
      EXPECT_EQ(r.leakedHandles, 0);
      EXPECT_EQ(r.leakedTokens, 0);
    }
    EXPECT_EQ(lastUsedOrEmpty(), sentinelValue());
  }
  // The same module without the limit: the same run succeeds.
  reload();
  HostRunResult r = run(image, withRecord(record));
  ASSERT_EQ(r.result, noErr) << summaryLine(r);
  EXPECT_EQ(lastUsedOrEmpty(), record);
}

}  // namespace
}  // namespace test
}  // namespace lumivex

// Hosts that leave out what the filter could use: no descriptor parameters,
// no callback tables, no platform data. The run still ends with its result
// code, stores nothing it should not and loses no host handle.
#include "filter_run_support.h"

namespace lumivex {
namespace test {
namespace {

TEST_F(FilterRunTest, NullDescriptorParametersRunWithoutScripting) {
  deleteLastUsed();
  HostRunOptions options;
  options.descriptorParameters = false;
  HostRunResult r = run(testImage(), options);
  EXPECT_EQ(r.result, noErr) << summaryLine(r);
  EXPECT_FALSE(r.descriptorWritten);
  EXPECT_EQ(lastUsedOrEmpty(), presetRecord(kDefaultPresetIndex, true));
}

TEST_F(FilterRunTest, NullProcsRunWithoutCallbacks) {
  std::vector<uint8_t> lines = presetRecord(13, true);
  HostRunOptions options;
  options.nullProcs = true;  // also with a descriptor the filter cannot read
  options.hasDescriptor = true;
  options.descriptor = recordDescriptor(lines.data(), 64);
  Image image = testImage();
  HostRunResult r = run(image, options);
  EXPECT_EQ(r.result, noErr) << summaryLine(r);
  EXPECT_EQ(r.integerReads, 0);
  EXPECT_FALSE(r.descriptorWritten);
  EXPECT_EQ(r.progressCalls, 0);
  EXPECT_EQ(r.leakedHandles, 0);
  EXPECT_TRUE(isZeroRect(r.inRect));
  EXPECT_NE(r.output.data, image.data);

  options.imageMode = plugInModeGrayScale;
  r = run(image, options);
  EXPECT_EQ(r.result, filterBadMode);
  EXPECT_EQ(r.messageBoxes.size(), 1u);
}

struct PartialHost {
  const char* name;
  bool noCallbacks, noHandleProcs, noReadProcs, noWriteProcs;
};

// Hosts that offer some tables and not others: each table is used exactly
// when it is there.
TEST_F(FilterRunTest, PartialHostTablesAreUsedWhereTheyExist) {
  const PartialHost cases[] = {
      {"no abort and progress callbacks", true, false, false, false},
      {"no handle procedures", false, true, false, false},
      {"no read procedures", false, false, true, false},
      {"no write procedures", false, false, false, true},
  };
  std::vector<uint8_t> lines = presetRecord(13, true);
  Image image = testImage();
  for (const PartialHost& c : cases) {
    SCOPED_TRACE(c.name);
    writeLastUsed(sentinelValue());
    HostRunOptions options;
    options.nullCallbacks = c.noCallbacks;
    options.nullHandleProcs = c.noHandleProcs;
    options.nullReadProcs = c.noReadProcs;
    options.nullWriteProcs = c.noWriteProcs;
    options.hasDescriptor = true;
    options.descriptor = recordDescriptor(lines.data(), lines.size());
    HostRunResult r = run(image, options);
    ASSERT_EQ(r.result, noErr) << summaryLine(r);
    EXPECT_NE(r.output.data, image.data);
    EXPECT_TRUE(isZeroRect(r.inRect));
    EXPECT_EQ(r.progressCalls > 0, !c.noCallbacks);
    EXPECT_EQ(r.integerReads, c.noReadProcs ? 0 : 16);
    std::vector<uint8_t> expected = c.noReadProcs ? presetRecord(kDefaultPresetIndex, true) : lines;
    EXPECT_EQ(lastUsedOrEmpty(), expected);
    if (c.noWriteProcs) {
      EXPECT_FALSE(r.descriptorWritten);
    } else if (!c.noHandleProcs) {
      ASSERT_TRUE(r.descriptorWritten);
      EXPECT_EQ(integersOf(r.descriptorOut), integersOf(expected));
    }
    if (c.noHandleProcs) {
      // The played-back descriptor cannot be disposed of: it stays the host's,
      // and no new descriptor replaces it.
      EXPECT_FALSE(r.descriptorWritten);
    }
    EXPECT_EQ(r.leakedHandles, 0);
    EXPECT_EQ(r.leakedTokens, 0);
  }
}

TEST_F(FilterRunTest, NullPlatformDataShowsUnownedBoxes) {
  HostRunOptions options;
  options.nullPlatformData = true;
  HostRunResult r = run(testImage(), options);
  EXPECT_EQ(r.result, noErr) << summaryLine(r);
  EXPECT_EQ(r.calls.front().result, noErr) << "about";

  options.imageMode = plugInModeLabColor;
  r = run(testImage(), options);
  EXPECT_EQ(r.result, filterBadMode);
  ASSERT_EQ(r.messageBoxes.size(), 1u);
  EXPECT_EQ(r.messageBoxes[0].text, "Please use images in RGB 8/16 mode");
  EXPECT_EQ(r.messageBoxes[0].caption, "Warning!");

  options.imageMode = -1;
  options.dialog = true;
  options.dialogAnswer = DialogAnswer::cancel;
  r = run(testImage(), options);
  EXPECT_EQ(r.result, userCanceledErr) << summaryLine(r);
}

// Committed private memory of this process, region by region.
size_t privateBytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION info;
  for (const char* p = nullptr; VirtualQuery(p, &info, sizeof info) == sizeof info;
       p = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
    if (info.RegionSize == 0) break;
  }
  return total;
}

// Each run allocates megabytes of working buffers (five arrays of at least
// 600 x 600 pixels); a run that ends early must free them like one that succeeds.
TEST_F(FilterRunTest, RunsThatEndEarlyFreeTheirBuffers) {
  Image image = testImage();
  HostRunOptions aborted, cancelled, noBuffer;
  aborted.abortAfter = 1;
  cancelled.dialog = true;
  cancelled.dialogAnswer = DialogAnswer::cancel;
  noBuffer.nullOutData = true;
  ASSERT_EQ(run(image).result, noErr);  // module-wide tables are made on first use
  ASSERT_EQ(run(image, aborted).result, userCanceledErr);
  size_t before = privateBytes();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(run(image, aborted).result, userCanceledErr);
    EXPECT_EQ(run(image, cancelled).result, userCanceledErr);
    EXPECT_EQ(run(image, noBuffer).result, memFullErr);
    EXPECT_EQ(run(image).result, noErr);
  }
  size_t after = privateBytes();
  ASSERT_GT(before, 0u);
  EXPECT_LT(after, before + 8 * 1024 * 1024) << "grew from " << before << " to " << after << " bytes";
}

}  // namespace
}  // namespace test
}  // namespace lumivex

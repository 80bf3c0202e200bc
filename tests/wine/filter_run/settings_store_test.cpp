// Where a run takes its settings from and where it leaves them: the host's
// descriptor, the registry value "Last Used" and the descriptor written back.
#include "filter_run_support.h"

namespace lumivex {
namespace test {
namespace {

constexpr int kLinesPreset = 13;

HostRunOptions withDescriptor(const std::vector<DescriptorItem>& items) {
  HostRunOptions options;
  options.hasDescriptor = true;
  options.descriptor = items;
  return options;
}

void expectWrittenBack(const HostRunResult& r, const std::vector<uint8_t>& record) {
  ASSERT_TRUE(r.descriptorWritten);
  ASSERT_EQ(r.descriptorOut.size(), 16u);
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(r.descriptorOut[i].key, kKeyBase + i) << "item " << i;
    EXPECT_EQ(r.descriptorOut[i].type, typeInteger) << "item " << i;
  }
  EXPECT_EQ(integersOf(r.descriptorOut), integersOf(record));
  EXPECT_EQ(r.recordInfo, plugInDialogOptional);
}

TEST_F(FilterRunTest, SuccessStoresTheMarkedRecordAsLastUsedAndInTheDescriptor) {
  deleteLastUsed();
  HostRunResult r = run(testImage());
  ASSERT_EQ(r.result, noErr) << summaryLine(r);
  std::vector<uint8_t> lastUsed;
  ASSERT_TRUE(readLastUsed(lastUsed));
  ASSERT_EQ(lastUsed.size(), 64u);
  EXPECT_EQ(lastUsed[63], 1) << "mark bit";
  EXPECT_TRUE(isValidRecord(lastUsed.data()));
  // Without a descriptor the run uses the default preset.
  EXPECT_EQ(lastUsed, presetRecord(kDefaultPresetIndex, true));
  expectWrittenBack(r, lastUsed);
  EXPECT_EQ(r.leakedHandles, 0);
  EXPECT_EQ(r.leakedTokens, 0);
}

struct FailedRun {
  const char* name;
  HostRunOptions options;
  bool rectanglesStay;   // cancelled or aborted after start: the host still sees the image to do
  bool validDescriptor;  // the host handed a valid record, which the run read
};

TEST_F(FilterRunTest, FailedRunsStoreNothingAndLeaveTheImage) {
  HostRunOptions abortFirst, abortLater, cancelDialog, refused;
  abortFirst.abortAfter = 1;
  abortLater.abortAfter = 2;
  cancelDialog.dialog = true;
  cancelDialog.dialogAnswer = DialogAnswer::cancel;
  refused.imageMode = plugInModeCMYKColor;
  const FailedRun cases[] = {
      {"abort at the first poll", abortFirst, true, false},
      {"abort at the second poll", abortLater, true, false},
      {"dialog cancelled", cancelDialog, true, false},
      {"image refused", refused, false, false},
      {"abort at the first poll, valid record", abortFirst, true, true},
      {"dialog cancelled, valid record", cancelDialog, true, true},
  };
  Image image = testImage();
  for (const FailedRun& c : cases) {
    SCOPED_TRACE(c.name);
    writeLastUsed(sentinelValue());
    HostRunOptions options = c.options;
    options.hasDescriptor = true;
    options.descriptor = recordDescriptor(presetRecord(kLinesPreset, c.validDescriptor).data(), 64);
    // An invalid record must not be stored on reading; a valid one only after success.
    if (!c.validDescriptor) options.descriptor[3].value ^= 1;
    HostRunResult r = run(image, options);
    EXPECT_NE(r.result, noErr);
    if (c.options.abortAfter || c.options.dialog) {
      EXPECT_EQ(r.result, userCanceledErr);
    }
    EXPECT_EQ(lastUsedOrEmpty(), sentinelValue());
    EXPECT_FALSE(r.descriptorWritten);
    EXPECT_EQ(r.moduleOutput.data, image.data);
    if (c.rectanglesStay) {
      EXPECT_TRUE(coversImage(r.inRect, image));
      EXPECT_TRUE(coversImage(r.outRect, image));
    }
    EXPECT_EQ(r.leakedHandles, 0);
    EXPECT_EQ(r.leakedTokens, 0);
  }
}

TEST_F(FilterRunTest, ValidDescriptorRecordIsUsedAndStoredOnlyAfterSuccess) {
  std::vector<uint8_t> lines = presetRecord(kLinesPreset, true);
  HostRunOptions options = withDescriptor(recordDescriptor(lines.data(), lines.size()));
  writeLastUsed(sentinelValue());
  HostRunResult r = run(testImage(), options);
  ASSERT_EQ(r.result, noErr) << summaryLine(r);
  EXPECT_EQ(r.integerReads, 16);
  expectWrittenBack(r, lines);
  EXPECT_EQ(lastUsedOrEmpty(), lines);
  EXPECT_EQ(r.leakedHandles, 0) << "the played-back descriptor was not disposed";
  EXPECT_EQ(r.leakedTokens, 0);

  // The settings reach the render: another preset gives other pixels.
  HostRunResult byDefault = run(testImage());
  ASSERT_EQ(byDefault.result, noErr);
  EXPECT_NE(byDefault.output.data, r.output.data);
}

TEST_F(FilterRunTest, UnmarkedDescriptorRecordComesBackMarked) {
  std::vector<uint8_t> unmarked = presetRecord(kLinesPreset, false);
  HostRunResult r = run(testImage(), withDescriptor(recordDescriptor(unmarked.data(), 64)));
  ASSERT_EQ(r.result, noErr);
  expectWrittenBack(r, presetRecord(kLinesPreset, true));
}

struct IgnoredDescriptor {
  const char* name;
  std::vector<DescriptorItem> items;
};

TEST_F(FilterRunTest, InvalidDescriptorRecordsAreIgnored) {
  std::vector<uint8_t> lines = presetRecord(kLinesPreset, true);
  std::vector<DescriptorItem> badChecksum = recordDescriptor(lines.data(), 64);
  badChecksum[0].value ^= 0x100;
  std::vector<DescriptorItem> fifteen = recordDescriptor(lines.data(), 60);
  std::vector<uint8_t> oldVersion = lines;
  oldVersion[4] = 0x18;  // checksum made right for the wrong version byte
  storeLe32(oldVersion.data(), recordChecksum(oldVersion.data(), 64));
  std::vector<DescriptorItem> reversed = recordDescriptor(lines.data(), 64);
  std::reverse(reversed.begin(), reversed.end());  // keys intact, read in delivery order
  const IgnoredDescriptor cases[] = {
      {"bad checksum", badChecksum},
      {"fifteen integers", fifteen},
      {"version byte 0x18", recordDescriptor(oldVersion.data(), 64)},
      {"keys in reverse delivery order", reversed},
      {"empty descriptor", {}},
  };
  std::vector<uint8_t> fallback = presetRecord(kDefaultPresetIndex, true);
  for (const IgnoredDescriptor& c : cases) {
    SCOPED_TRACE(c.name);
    writeLastUsed(sentinelValue());
    HostRunOptions aborted = withDescriptor(c.items);
    aborted.abortAfter = 1;
    EXPECT_EQ(run(testImage(), aborted).result, userCanceledErr);
    EXPECT_EQ(lastUsedOrEmpty(), sentinelValue()) << "stored on reading";

    HostRunResult r = run(testImage(), withDescriptor(c.items));
    ASSERT_EQ(r.result, noErr);
    expectWrittenBack(r, fallback);
    EXPECT_EQ(lastUsedOrEmpty(), fallback);
    EXPECT_EQ(r.leakedHandles, 0);
    EXPECT_EQ(r.leakedTokens, 0);
  }
}

// Integers are taken in the order the host delivers them, whatever their keys.
TEST_F(FilterRunTest, DescriptorIsReadInDeliveryOrder) {
  std::vector<uint8_t> lines = presetRecord(kLinesPreset, true);
  std::vector<DescriptorItem> items = recordDescriptor(lines.data(), 64);
  for (size_t i = 0; i < items.size(); ++i) items[i].key = kKeyBase + OSType(15 - i);
  HostRunResult r = run(testImage(), withDescriptor(items));
  ASSERT_EQ(r.result, noErr);
  expectWrittenBack(r, lines);
}

}  // namespace
}  // namespace test
}  // namespace lumivex

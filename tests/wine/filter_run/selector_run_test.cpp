// The selector sequence of a filter run, the image check at start, the planes
// and rectangles the filter asks for, and missing buffers at continue.
#include "filter_run_support.h"

namespace lumivex {
namespace test {
namespace {

TEST_F(FilterRunTest, SelectorsWithoutWorkAnswerNoErr) {
  PlatformData platform{0};
  AboutRecord about{};
  about.platformData = &platform;
  intptr_t data = 0;
  int16_t result = 1;
  module.call(filterSelectorAbout, &about, &data, &result);
  EXPECT_EQ(result, noErr);

  FilterRecord record{};
  record.maxSpace = 12345;
  record.bufferSpace = 678;
  const int16_t selectors[] = {filterSelectorParameters, filterSelectorPrepare, filterSelectorFinish, 6, -1, 1000};
  for (int16_t selector : selectors) {
    result = 1;
    module.call(selector, &record, &data, &result);
    EXPECT_EQ(result, noErr) << "selector " << selector;
  }
  EXPECT_EQ(record.maxSpace, 12345);
  EXPECT_EQ(record.bufferSpace, 678);
}

TEST_F(FilterRunTest, WholeRunFiltersTheImageAndEmptiesTheRectangles) {
  Image image = testImage();
  HostRunResult r = run(image);
  ASSERT_EQ(r.result, noErr) << summaryLine(r);
  std::vector<int16_t> selectors;
  for (const SelectorCall& c : r.calls) {
    selectors.push_back(c.selector);
    EXPECT_EQ(c.result, noErr) << "selector " << c.selector;
  }
  EXPECT_EQ(selectors, (std::vector<int16_t>{0, 2, 3, 4, 5}));
  EXPECT_EQ(r.continueCalls, 1);
  EXPECT_TRUE(coversImage(r.startInRect, image));
  EXPECT_TRUE(coversImage(r.startOutRect, image));
  EXPECT_TRUE(isZeroRect(r.startMaskRect));
  EXPECT_TRUE(isZeroRect(r.inRect) && isZeroRect(r.outRect) && isZeroRect(r.maskRect));
  EXPECT_GT(r.progressCalls, 0);
  EXPECT_GT(r.abortCalls, 0);
  EXPECT_TRUE(r.messageBoxes.empty());
  EXPECT_NE(r.output.data, image.data) << "the filter left the image as it was";
  EXPECT_EQ(r.leakedHandles, 0);
  EXPECT_EQ(r.leakedTokens, 0);
}

// A module that ignored the host's row bytes would read and write the wrong pixels.
TEST_F(FilterRunTest, PaddedRowsGiveTheSamePixels) {
  for (bool sixteen : {false, true}) {
    Image image = testImage(24, 40, 3, sixteen);
    HostRunResult tight = run(image);
    HostRunOptions padded;
    padded.rowPadding = 13;
    HostRunResult loose = run(image, padded);
    ASSERT_EQ(tight.result, noErr);
    ASSERT_EQ(loose.result, noErr);
    EXPECT_EQ(tight.output.data, loose.output.data) << (sixteen ? "16-bit" : "8-bit");
  }
}

TEST_F(FilterRunTest, MaskedRunAsksForTheMaskAndKeepsUnselectedPixels) {
  Image image = testImage();
  GrayImage mask = testMask(image.width, image.height);
  for (int x = 0; x < image.width; ++x) mask.data[x] = 0;  // first row not selected at all
  HostRunResult r = run(image, {}, &mask);
  ASSERT_EQ(r.result, noErr) << summaryLine(r);
  EXPECT_TRUE(coversImage(r.startMaskRect, image));
  EXPECT_TRUE(isZeroRect(r.maskRect));
  EXPECT_TRUE(std::equal(image.data.begin(), image.data.begin() + image.rowBytes(), r.output.data.begin()))
      << "pixels outside the selection changed";
}

// The dialog opens when the parameters selector asked for it or the
// descriptor's playInfo does, once per parameters call. The host cancels it
// here, so the run ends as cancelled whatever the dialog shows.
TEST_F(FilterRunTest, DialogOpensWhenAskedAndOnlyThen) {
  Image image = testImage();
  auto windowsShown = [](const HostRunResult& r) { return int(r.messageBoxes.size()) + r.dialogsAnswered; };

  HostRunOptions byPlayInfo;
  byPlayInfo.playInfo = plugInDialogDisplay;
  byPlayInfo.dialogAnswer = DialogAnswer::cancel;
  HostRunResult r = run(image, byPlayInfo);
  EXPECT_EQ(r.result, userCanceledErr);
  EXPECT_EQ(windowsShown(r), 1);
  EXPECT_TRUE(coversImage(r.inRect, image));

  HostRunOptions byParameters;
  byParameters.dialog = true;
  byParameters.playInfo = plugInDialogDontDisplay;
  byParameters.dialogAnswer = DialogAnswer::cancel;
  r = run(image, byParameters);
  EXPECT_EQ(r.calls.at(1).selector, filterSelectorParameters);
  EXPECT_EQ(r.calls.at(1).result, noErr);
  EXPECT_EQ(r.result, userCanceledErr);
  EXPECT_EQ(windowsShown(r), 1);

  // The parameters call was used up by that run.
  r = run(image);
  EXPECT_EQ(r.result, noErr) << summaryLine(r);
  EXPECT_EQ(windowsShown(r), 0);
}

struct RefusedImage {
  const char* name;
  int mode;
  int planes;
};

TEST_F(FilterRunTest, ImagesOtherThanRgbAreRefusedWithTheWarning) {
  const RefusedImage cases[] = {
      {"bitmap", plugInModeBitmap, 1},     {"grayscale", plugInModeGrayScale, 1},
      {"indexed", plugInModeIndexedColor, 1}, {"CMYK", plugInModeCMYKColor, 4},
      {"Lab", plugInModeLabColor, 3},      {"gray 16", plugInModeGray16, 1},
      {"Lab 48", plugInModeLab48, 3},      {"RGB 96", plugInModeRGB96, 3},
      {"RGB with 2 planes", plugInModeRGBColor, 2}, {"RGB 48 with 2 planes", plugInModeRGB48, 2},
  };
  Image image = testImage();
  writeLastUsed(sentinelValue());
  for (const RefusedImage& c : cases) {
    SCOPED_TRACE(c.name);
    HostRunOptions options;
    options.imageMode = c.mode;
    options.planes = c.planes;
    HostRunResult r = run(image, options);
    EXPECT_EQ(r.result, filterBadMode);
    ASSERT_EQ(r.messageBoxes.size(), 1u);
    EXPECT_EQ(r.messageBoxes[0].text, "Please use images in RGB 8/16 mode");
    EXPECT_EQ(r.messageBoxes[0].caption, "Warning!");
    EXPECT_EQ(r.continueCalls, 0);
    EXPECT_TRUE(isZeroRect(r.startInRect) && isZeroRect(r.startOutRect)) << "rectangles set although refused";
    EXPECT_EQ(r.moduleOutput.data, image.data);
    EXPECT_FALSE(r.descriptorWritten);
  }
  std::vector<uint8_t> lastUsed;
  ASSERT_TRUE(readLastUsed(lastUsed));
  EXPECT_EQ(lastUsed, sentinelValue());
}

struct PlaneCase {
  int imagePlanes;
  int hostPlanes;
  int filterCase;
  bool mask;
  int16_t hiPlane;
};

TEST_F(FilterRunTest, PlanesRequestedFollowPlanesAndFilterCase) {
  const PlaneCase cases[] = {
      {3, 3, filterCaseFlatImageNoSelection, false, 2},
      {3, 3, filterCaseFlatImageWithSelection, true, 2},
      {3, 3, filterCaseFloatingSelection, true, 2},
      {3, 3, filterCaseEditableTransparencyNoSelection, false, 3},
      {3, 3, filterCaseEditableTransparencyWithSelection, true, 3},
      {3, 3, filterCaseProtectedTransparencyNoSelection, false, 2},
      {3, 3, filterCaseNotSet, false, 2},
      {4, 4, filterCaseEditableTransparencyNoSelection, false, 3},
      {4, 4, filterCaseFlatImageNoSelection, false, 3},
      {3, 5, filterCaseFlatImageNoSelection, false, 3},
      {4, 8, filterCaseProtectedTransparencyWithSelection, true, 3},
  };
  for (const PlaneCase& c : cases) {
    SCOPED_TRACE("image planes " + std::to_string(c.imagePlanes) + ", host planes " + std::to_string(c.hostPlanes) +
                 ", filter case " + std::to_string(c.filterCase));
    Image image = testImage(24, 40, c.imagePlanes);
    GrayImage mask = testMask(image.width, image.height);
    HostRunOptions options;
    options.planes = c.hostPlanes;
    options.filterCase = c.filterCase;
    HostRunResult r = run(image, options, c.mask ? &mask : nullptr);
    EXPECT_EQ(r.result, noErr) << summaryLine(r);
    EXPECT_EQ(r.inLoPlane, 0);
    EXPECT_EQ(r.outLoPlane, 0);
    EXPECT_EQ(r.inHiPlane, c.hiPlane);
    EXPECT_EQ(r.outHiPlane, c.hiPlane);
    EXPECT_TRUE(coversImage(r.startInRect, image));
    EXPECT_TRUE(coversImage(r.startOutRect, image));
    EXPECT_TRUE(c.mask ? coversImage(r.startMaskRect, image) : isZeroRect(r.startMaskRect));
    EXPECT_TRUE(isZeroRect(r.inRect) && isZeroRect(r.outRect) && isZeroRect(r.maskRect));
  }
}

struct MissingBuffer {
  const char* name;
  bool nullIn, nullOut, nullMask;
};

TEST_F(FilterRunTest, MissingBuffersAtContinueReportMemFull) {
  const MissingBuffer cases[] = {
      {"inData", true, false, false},
      {"outData", false, true, false},
      {"maskData", false, false, true},
  };
  Image image = testImage();
  GrayImage mask = testMask(image.width, image.height);
  writeLastUsed(sentinelValue());
  for (const MissingBuffer& c : cases) {
    SCOPED_TRACE(c.name);
    HostRunOptions options;
    options.nullInData = c.nullIn;
    options.nullOutData = c.nullOut;
    options.nullMaskData = c.nullMask;
    HostRunResult r = run(image, options, &mask);
    EXPECT_EQ(r.result, memFullErr);
    EXPECT_TRUE(coversImage(r.inRect, image)) << "the host would keep calling continue";
    EXPECT_FALSE(r.descriptorWritten);
    EXPECT_EQ(r.leakedHandles, 0);
    EXPECT_TRUE(r.messageBoxes.empty());
  }
  std::vector<uint8_t> lastUsed;
  ASSERT_TRUE(readLastUsed(lastUsed));
  EXPECT_EQ(lastUsed, sentinelValue());
}

// The working buffers of a 30000 x 30000 image cannot exist in a 32-bit
// process; their size must not wrap around in 32-bit arithmetic either.
TEST_F(FilterRunTest, HugeImageReportsMemFullIn32BitModule) {
  if (sizeof(void*) == 8) GTEST_SKIP() << "a 64-bit process may be able to reserve these buffers";
  HostRunOptions options;
  options.hugeWidth = 30000;
  options.hugeHeight = 30000;
  writeLastUsed(sentinelValue());
  HostRunResult r = runFilter(module, nullptr, nullptr, options);
  EXPECT_EQ(r.result, memFullErr) << summaryLine(r);
  EXPECT_FALSE(r.descriptorWritten);
  EXPECT_EQ(r.leakedHandles, 0);
  std::vector<uint8_t> lastUsed;
  ASSERT_TRUE(readLastUsed(lastUsed));
  EXPECT_EQ(lastUsed, sentinelValue());
}

}  // namespace
}  // namespace test
}  // namespace lumivex

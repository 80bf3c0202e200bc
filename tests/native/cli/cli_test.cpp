#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "cli/render_image.h"
#include "engine/presets/factory_presets.h"
#include "engine/presets/preset_file.h"
#include "engine/presets/preset_names.h"
#include "engine/settings/settings_record.h"
#include "imageio/file_bytes.h"
#include "imageio/image_file.h"
#include "imageio/pam.h"

namespace lumivex {
namespace {

const std::string kSamples = std::string(LUMIVEX_SOURCE_DIR) + "/tests/fixtures/samples/";

struct CliRun {
  int status = -1;
  std::string out, err;
};

// A fresh folder per test, so tests may run side by side.
std::string workDir() {
  static std::string current;
  const std::string dir = std::string(LUMIVEX_BINARY_DIR) + "/cli_test_files/" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  if (dir != current) {
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    current = dir;
  }
  return dir;
}

std::string fileText(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  readFileBytes(path, bytes, error);
  return std::string(bytes.begin(), bytes.end());
}

// Runs lumivex with arguments already quoted for the shell; stdout goes to
// stdoutFile when one is named.
CliRun lumivex(const std::string& args, const std::string& stdoutFile = "") {
  const std::string out = stdoutFile.empty() ? workDir() + "/stdout.txt" : stdoutFile;
  const std::string err = workDir() + "/stderr.txt";
  const std::string command = std::string("'") + LUMIVEX_CLI + "' " + args + " > '" + out + "' 2> '" + err + "'";
  CliRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = fileText(out);
  run.err = fileText(err);
  return run;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

std::vector<std::string> folderEntries() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(workDir().c_str())) {
    while (dirent* e = readdir(dir)) names.push_back(e->d_name);
    closedir(dir);
  }
  return names;
}

Image crop(const Image& image, int x0, int y0, int width, int height) {
  Image out = image;
  out.width = width;
  out.height = height;
  const size_t pixelBytes = size_t(image.planes) * (image.sixteenBit ? 2 : 1);
  out.data.resize(size_t(out.rowBytes()) * size_t(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(out.data.data() + size_t(out.rowBytes()) * size_t(y),
                image.data.data() + size_t(image.rowBytes()) * size_t(y0 + y) + pixelBytes * size_t(x0),
                size_t(out.rowBytes()));
  return out;
}

// What the engine makes of the same input, called directly.
std::vector<uint8_t> engineResult(const Image& image, const uint8_t* record, const GrayImage* mask) {
  std::vector<uint8_t> result(image.data.size());
  EXPECT_EQ(renderImage(image, result.data(), mask, record), noErr);
  return result;
}

void setField(uint8_t* record, int element, int32_t value) {
  int32_t values[kParameterCount] = {};
  unpackRecord(record, values);
  values[element] = value;
  packRecord(values, record);
  sealRecord(record, false);
}

TEST(CliPresets, ListsTheFactoryPresetsWithTheirNames) {
  CliRun run = lumivex("presets");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> listed = lines(run.out);
  ASSERT_EQ(listed.size(), size_t(kFactoryPresetCount));
  for (int i = 0; i < kFactoryPresetCount; ++i) {
    const std::string resource = kFactoryPresets[i].resourceName;
    const std::string display = presetDisplayName(resource);
    EXPECT_EQ(listed[i].compare(0, display.size(), display), 0) << listed[i];
    EXPECT_EQ(listed[i].substr(listed[i].size() - resource.size()), resource) << listed[i];
  }
}

TEST(CliApply, WritesWhatTheFinalRenderGivesForTheSameInput) {
  Image tulips, tulipsAlpha, street;
  std::string error;
  ASSERT_TRUE(readImage(kSamples + "tulips.png", tulips, error)) << error;
  ASSERT_TRUE(readImage(kSamples + "tulips-alpha.png", tulipsAlpha, error)) << error;
  ASSERT_TRUE(readImage(kSamples + "street-16bit-64px.png", street, error)) << error;
  ASSERT_EQ(tulipsAlpha.planes, 4);
  ASSERT_TRUE(street.sixteenBit);

  GrayImage ramp;
  ramp.width = 40;
  ramp.height = 30;
  for (int i = 0; i < 40 * 30; ++i) ramp.data.push_back(uint8_t((i % 40) * 255 / 39));
  ASSERT_TRUE(writePgm(workDir() + "/ramp.pgm", ramp, error)) << error;

  struct Case {
    const char* name;
    Image image;
    const char* outName;
    std::string options;
    int preset;
    int element;  // a --set field, or -1
    int32_t value;
    bool masked;
  } cases[] = {
      {"default preset, 8-bit RGB", crop(tulips, 200, 150, 40, 30), "a.pam", "", kDefaultPresetIndex, -1, 0, false},
      {"named preset and mix, RGBA to PNG", crop(tulipsAlpha, 120, 300, 40, 30), "b.png",
       "--preset 'lines 2' --set mix=60", findFactoryPreset("LINES_2"), 20, 60, false},
      {"16-bit with a two-knob field", street, "c.tif", "--preset SHINE --set depth-left=42/7",
       findFactoryPreset("SHINE"), 16, 42 | 7 << 9, false},
      {"masked", crop(tulips, 10, 10, 40, 30), "d.png", "--mask " + std::string("'") + workDir() + "/ramp.pgm'", kDefaultPresetIndex,
       -1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = workDir() + "/in.pam";
    const std::string out = workDir() + "/" + c.outName;
    ASSERT_TRUE(writeImage(in, ImageFormat::Pam, c.image, error)) << error;
    CliRun run = lumivex("apply " + quoted(in) + " " + quoted(out) + " " + c.options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    uint8_t record[kRecordLength];
    factoryPresetRecord(c.preset, record);
    if (c.element >= 0) setField(record, c.element, c.value);
    std::vector<uint8_t> expected = engineResult(c.image, record, c.masked ? &ramp : nullptr);
    Image written;
    ASSERT_TRUE(readImage(out, written, error)) << error;
    EXPECT_EQ(written.planes, c.image.planes);
    EXPECT_EQ(written.sixteenBit, c.image.sixteenBit);
    EXPECT_TRUE(written.data == expected);
    EXPECT_FALSE(written.data == c.image.data);
  }
}

TEST(CliApply, RecordFromRecordCommandRendersLikeItsPreset) {
  const std::string rec = workDir() + "/fluff.rec";
  CliRun made = lumivex("record --preset Fluff --set blur=0", rec);
  ASSERT_EQ(made.status, 0) << made.err;
  uint8_t expected[kRecordLength];
  factoryPresetRecord(findFactoryPreset("FLUFF"), expected);
  setField(expected, 24, 0);
  EXPECT_EQ(fileText(rec), std::string(reinterpret_cast<char*>(expected), kRecordLength));
  const std::string in = kSamples + "street-16bit-64px.png";
  CliRun viaRecord = lumivex("apply " + quoted(in) + " " + quoted(workDir() + "/r1.pam") + " --record " + quoted(rec));
  CliRun viaPreset = lumivex("apply " + quoted(in) + " " + quoted(workDir() + "/r2.pam") + " --preset FLUFF --set blur=0");
  ASSERT_EQ(viaRecord.status, 0) << viaRecord.err;
  ASSERT_EQ(viaPreset.status, 0) << viaPreset.err;
  EXPECT_TRUE(fileText(workDir() + "/r1.pam") == fileText(workDir() + "/r2.pam"));
}

TEST(BadInputCli, FailuresSayWhyAndLeaveNoOutput) {
  std::string error;
  uint8_t good[kRecordLength];
  factoryPresetRecord(kDefaultPresetIndex, good);
  std::vector<uint8_t> badChecksum(good, good + kRecordLength), badVersion(good, good + kRecordLength);
  badChecksum[30] ^= 1;
  badVersion[4] = 0x18;
  sealRecord(badVersion.data(), false);
  badVersion[4] = 0x18;  // checksum right for the wrong version byte
  storeLe32(badVersion.data(), recordChecksum(badVersion.data(), kRecordLength));
  ASSERT_TRUE(writeFileBytes(workDir() + "/checksum.rec", badChecksum, error));
  ASSERT_TRUE(writeFileBytes(workDir() + "/version.rec", badVersion, error));
  ASSERT_TRUE(writeFileBytes(workDir() + "/short.rec", std::vector<uint8_t>(good, good + 63), error));
  ASSERT_TRUE(writeFileBytes(workDir() + "/cut.pam", {'P', '7', '\n', 'W'}, error));
  GrayImage smallMask;
  smallMask.width = smallMask.height = 2;
  smallMask.data.assign(4, 255);
  ASSERT_TRUE(writePgm(workDir() + "/small.pgm", smallMask, error));

  const std::string in = quoted(kSamples + "street-16bit-64px.png");
  const std::string out = workDir() + "/never.png";
  struct Case {
    const char* what;
    std::string args;
    const char* says;
  } cases[] = {
      {"bad checksum", "--record " + quoted(workDir() + "/checksum.rec"), "checksum"},
      {"wrong version byte", "--record " + quoted(workDir() + "/version.rec"), "version"},
      {"record of 63 bytes", "--record " + quoted(workDir() + "/short.rec"), "64"},
      {"unknown preset", "--preset 'Glow Wires'", "unknown preset"},
      {"unknown field", "--set glow=3", "unknown field"},
      {"value beyond the field's bits", "--set noise-mode=16", "0..15"},
      {"knob beyond 9 bits", "--set line-width-left=100/512", "0..511"},
      {"one value for two knobs", "--set depth-right=42", "FIRST/SECOND"},
      {"mask of another size", "--mask " + quoted(workDir() + "/small.pgm"), "mask"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliRun run = lumivex("apply " + in + " " + quoted(out) + " " + c.args);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("lumivex: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  const std::string missing = quoted(workDir() + "/missing.png");
  for (const std::string& input : {missing, quoted(workDir() + "/cut.pam"), quoted(kSamples + "README.md")}) {
    SCOPED_TRACE(input);
    CliRun run = lumivex("apply " + input + " " + quoted(out));
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
  }
  CliRun unwritable = lumivex("apply " + in + " " + quoted(workDir() + "/no/such/folder/out.png"));
  EXPECT_NE(unwritable.status, 0);
  EXPECT_EQ(lines(unwritable.err).size(), 1u) << unwritable.err;
  for (const std::string& name : folderEntries()) {
    EXPECT_EQ(name.find("never"), std::string::npos) << name;
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
}

TEST(CliBatch, TwentyFilesOneCorruptGiveNineteenOutputsAsSingleRunsAndOneErrorLine) {
  const std::string dir = workDir(), outDir = dir + "/out";
  ASSERT_EQ(std::system(("mkdir -p " + quoted(outDir)).c_str()), 0);
  const std::string sources[] = {kSamples + "street-16bit-64px.png", std::string(LUMIVEX_SOURCE_DIR) +
                                 "/tests/fixtures/crops/tulips-alpha-48x40.pam", std::string(LUMIVEX_SOURCE_DIR) +
                                 "/tests/fixtures/crops/street-16bit-48x40.pam"};
  const char* extensions[] = {".png", ".pam", ".pam"};
  std::string error;
  std::vector<std::string> singles;
  for (int s = 0; s < 3; ++s) {
    const std::string single = dir + "/single" + std::to_string(s) + extensions[s];
    singles.push_back(single);
    ASSERT_EQ(lumivex("apply " + quoted(sources[s]) + " " + quoted(single) + " --set mix=80").status, 0);
  }
  std::string args;
  std::vector<std::pair<std::string, int>> inputs;  // name, source
  for (int i = 0; i < 20; ++i) {
    const std::string name = "photo" + std::to_string(i) + (i == 13 ? ".png" : extensions[i % 3]);
    if (i == 13) {
      ASSERT_TRUE(writeFileBytes(dir + "/" + name, {0x89, 'P', 'N', 'G', 0, 1, 2}, error));
    } else {
      ASSERT_EQ(std::system(("cp " + quoted(sources[i % 3]) + " " + quoted(dir + "/" + name)).c_str()), 0);
      inputs.push_back({name, i % 3});
    }
    args += " " + quoted(dir + "/" + name);
  }
  const CliRun run = lumivex("apply" + args + " --out-dir " + quoted(outDir) + " --set mix=80");
  EXPECT_EQ(run.status, 1);
  ASSERT_EQ(lines(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find("photo13.png"), std::string::npos) << run.err;
  EXPECT_EQ(inputs.size(), 19u);
  for (const auto& [name, source] : inputs)
    EXPECT_EQ(fileText(outDir + "/" + name), fileText(singles[source])) << name;
  EXPECT_EQ(fileText(outDir + "/photo13.png"), "");
}

// The next input is read while the current one renders; what fails still
// fails in the order of the inputs, one line each, and the rest are written.
TEST(CliBatch, FailuresOfEveryKindAreReportedInInputOrder) {
  const std::string dir = workDir(), outDir = dir + "/out";
  ASSERT_EQ(std::system(("mkdir -p " + quoted(outDir) + " " + quoted(dir + "/a") + " " + quoted(dir + "/b")).c_str()), 0);
  const std::string good = kSamples + "street-16bit-64px.png";
  std::string error;
  ASSERT_EQ(std::system(("cp " + quoted(good) + " " + quoted(dir + "/a/same.png")).c_str()), 0);
  ASSERT_EQ(std::system(("cp " + quoted(good) + " " + quoted(dir + "/b/same.png")).c_str()), 0);
  ASSERT_EQ(std::system(("cp " + quoted(good) + " " + quoted(dir + "/last.png")).c_str()), 0);
  ASSERT_TRUE(writeFileBytes(dir + "/corrupt.png", {0x89, 'P', 'N', 'G', 0, 1, 2}, error));
  const std::string inputs[] = {dir + "/a/same.png", dir + "/corrupt.png", dir + "/b/same.png", dir + "/missing.png",
                                dir + "/last.png"};
  std::string args;
  for (const std::string& in : inputs) args += " " + quoted(in);
  const CliRun run = lumivex("apply" + args + " --out-dir " + quoted(outDir) + " --quiet");
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> said = lines(run.err);
  ASSERT_EQ(said.size(), 3u) << run.err;
  EXPECT_NE(said[0].find("corrupt.png"), std::string::npos) << run.err;
  EXPECT_NE(said[1].find("earlier input"), std::string::npos) << run.err;
  EXPECT_NE(said[2].find("missing.png"), std::string::npos) << run.err;
  EXPECT_NE(fileText(outDir + "/same.png"), "");
  EXPECT_NE(fileText(outDir + "/last.png"), "");
  EXPECT_EQ(fileText(outDir + "/corrupt.png"), "");
}

TEST(CliBatch, UsageAndOutputFolderAreCheckedBeforeAnyRender) {
  const std::string in = quoted(kSamples + "street-16bit-64px.png");
  struct Case {
    const char* what;
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"no input", "apply --out-dir " + quoted(workDir()), 2, "usage"},
      {"one name without --out-dir", "apply " + in, 2, "usage"},
      {"unknown option", "apply " + in + " x.png --fast", 2, "--fast"},
      {"missing output folder", "apply " + in + " --out-dir " + quoted(workDir() + "/missing"), 1, "missing"},
      {"single output in a missing folder", "apply " + in + " " + quoted(workDir() + "/missing/x.png"), 1,
       "missing"},
      {"output over its input", "apply " + in + " --out-dir " + quoted(kSamples), 1, "replace the input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun run = lumivex(c.args + " --quiet");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  const CliRun version = lumivex("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("lumivex 2.51 (kernels ", 0), 0u) << version.out;
}

TEST(CliRecord, ShowPrintsTheDefaultPresetFields) {
  const std::string rec = workDir() + "/default.rec";
  ASSERT_EQ(lumivex("record --preset default", rec).status, 0);
  CliRun run = lumivex("record --show " + quoted(rec));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> expected = {
      "checksum 0xF2B46E7C (correct)", "version 0x19 0x01",     "mark 0",
      "preview 2",                     "line-mode-left 0",      "line-mode-right 0",
      "sharpness-left 50",             "sharpness-right 30",    "line-width-left 100/35",
      "line-width-right 100/70",       "fractal-radius-left 50", "fractal-radius-right 50",
      "diffusion-left 50",             "diffusion-right 50",    "depth-left 42/0",
      "depth-right 12/0",              "scarify-left 0",        "scarify-right 0",
      "mix 100",                       "colorize 30",           "noise 0",
      "noise-mode 2",                  "blur 20"};
  std::vector<std::string> shown;
  for (const std::string& line : lines(run.out)) {
    // Columns are padded; compare with single spaces.
    std::string squeezed;
    for (char ch : line)
      if (ch != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed.push_back(ch);
    shown.push_back(squeezed);
  }
  EXPECT_EQ(shown, expected);
}

// An export file as the filter dialog writes it: "Last Used" (FLUFF, marked),
// "Soft" (DEFAULT) and a value that is no record.
std::string writeExportFile() {
  PresetValue lastUsed, soft, broken;
  lastUsed.name = "Last Used";
  soft.name = "Soft";
  for (PresetValue* v : {&lastUsed, &soft}) {
    v->binary = true;
    v->dataLength = kRecordLength;
  }
  factoryPresetRecord(findFactoryPreset("FLUFF"), lastUsed.data);
  sealRecord(lastUsed.data, true);
  factoryPresetRecord(findFactoryPreset("DEFAULT"), soft.data);
  const std::string path = workDir() + "/Lumivex2 Presets.reg";
  std::string text = presetFileHeader(kFilterKeyPath) + presetFileLine(lastUsed) + presetFileLine(soft) +
                     "\"Broken\"=hex:01,02,03,04,05,06,07,08,09,0a\r\n";
  std::string error;
  EXPECT_TRUE(writeFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()), error)) << error;
  return path;
}

TEST(CliPresetFile, ListsAndAppliesThePresetsOfAnExportFile) {
  const std::string file = writeExportFile();
  CliRun listed = lumivex("presets --reg " + quoted(file));
  ASSERT_EQ(listed.status, 0) << listed.err;
  const std::vector<std::string> shown = lines(listed.out);
  ASSERT_EQ(shown.size(), 3u) << listed.out;
  EXPECT_EQ(shown[0], "#Last Used");
  EXPECT_EQ(shown[1], ">Soft");
  EXPECT_EQ(shown[2].rfind("?Broken", 0), 0u) << shown[2];

  const std::string in = quoted(kSamples + "street-16bit-64px.png");
  struct Case {
    const char* fromFile;
    const char* factory;
  } cases[] = {{"--preset 'last used' --set blur=0", "--preset FLUFF --set blur=0"}, {"--preset Soft", "--preset DEFAULT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fromFile);
    CliRun a = lumivex("apply " + in + " " + quoted(workDir() + "/a.pam") + " --preset-file " + quoted(file) + " " +
                       c.fromFile);
    CliRun b = lumivex("apply " + in + " " + quoted(workDir() + "/b.pam") + " " + c.factory);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_TRUE(fileText(workDir() + "/a.pam") == fileText(workDir() + "/b.pam"));
  }
}

TEST(BadInputCli, PresetFileFailuresSayWhy) {
  const std::string file = quoted(writeExportFile());
  const std::string in = quoted(kSamples + "street-16bit-64px.png");
  const std::string out = quoted(workDir() + "/never.pam");
  struct Case {
    const char* what;
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"unknown name", "apply " + in + " " + out + " --preset-file " + file + " --preset Hard", 1, "no preset 'Hard'"},
      {"not a record", "apply " + in + " " + out + " --preset-file " + file + " --preset broken", 1, "not a valid"},
      {"no name", "apply " + in + " " + out + " --preset-file " + file, 2, "--preset NAME"},
      {"missing file", "presets --reg " + quoted(workDir() + "/missing.reg"), 1, "missing.reg"},
      {"not a registry script", "presets --reg " + quoted(kSamples + "tulips.png"), 1, "not a registry script"},
      {"with --record", "apply " + in + " " + out + " --preset-file " + file + " --preset Soft --record x", 2, "exclude"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliRun run = lumivex(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  for (const std::string& name : folderEntries()) EXPECT_EQ(name.find("never"), std::string::npos) << name;
}

}  // namespace
}  // namespace lumivex

namespace lumivex {
namespace {

// Inputs are read only as far as their format can use: a device that never
// ends, under a name of each kind of input, is refused at once.
TEST(BadInputCli, EndlessInputsAreReadOnlyAsFarAsTheirFormatAllows) {
  for (const char* name : {"zero.pam", "zero.pgm", "zero.rec"})
    ASSERT_EQ(std::system(("ln -sf /dev/zero '" + workDir() + "/" + name + "'").c_str()), 0);
  const std::string in = quoted(kSamples + "street-16bit-64px.png");
  const std::string out = quoted(workDir() + "/out.png");
  struct Case {
    const char* what;
    std::string args;
    const char* says;
  } cases[] = {
      {"record --show", "record --show " + quoted(workDir() + "/zero.rec"), "more than 64"},
      {"apply --record", "apply " + in + " " + out + " --record " + quoted(workDir() + "/zero.rec"), "more than 64"},
      {"PAM input", "apply " + quoted(workDir() + "/zero.pam") + " " + out, "P7"},
      {"PGM mask", "apply " + in + " " + out + " --mask " + quoted(workDir() + "/zero.pgm"), "PGM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliRun run = lumivex(c.args);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

// Files of a few hundred bytes whose headers or chunks declare gigabytes
// (tests/fixtures/badinput) are refused, naming the file, without the
// program ever holding more than a small working set.
TEST(BadInputCli, TinyFilesDeclaringHugeDataAreRefusedCheaply) {
  const std::string badInput = std::string(LUMIVEX_SOURCE_DIR) + "/tests/fixtures/badinput/";
  const std::string out = workDir() + "/out.png";
  for (const char* name : {"png/libpng-2GB-zeroed-buffer-from-50-byte-file.png", "png/libpng-malloc-1.2GB-tEXt-length.png",
                           "png/alloc-interlaced-1bit-16KB-to-515MB.png", "tiff/truncated-rgba-path-accepted.tif"}) {
    SCOPED_TRACE(name);
    const CliRun run = lumivex("apply " + quoted(badInput + name) + " " + quoted(out));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
    EXPECT_NE(access(out.c_str(), F_OK), 0);
  }
  rusage children = {};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
  EXPECT_LT(children.ru_maxrss, 256 * 1024) << "kilobytes at the peak of the largest run";
}

// A write that fails (here the file size limit) names the user's output
// file, never the hidden temporary one, and leaves neither behind.
TEST(BadInputCli, WriteErrorNamesTheOutputFile) {
  const std::string out = workDir() + "/out.tif";
  const std::string script = workDir() + "/write.sh";
  std::string error;
  const std::string text = "trap '' XFSZ\nulimit -f 1\n'" + std::string(LUMIVEX_CLI) + "' apply " +
                           quoted(kSamples + "street-16bit-64px.png") + " " + quoted(out) + " --quiet 2> " +
                           quoted(workDir() + "/stderr.txt") + "\n";
  ASSERT_TRUE(writeFileBytes(script, std::vector<uint8_t>(text.begin(), text.end()), error));
  const int raw = std::system(("sh " + quoted(script)).c_str());
  EXPECT_NE(raw, 0);
  const std::string err = fileText(workDir() + "/stderr.txt");
  EXPECT_NE(err.find(out), std::string::npos) << err;
  EXPECT_EQ(err.find(".tmp"), std::string::npos) << err;
  for (const std::string& name : folderEntries()) EXPECT_EQ(name.find("out."), std::string::npos) << name;
}

// SIGTERM (or SIGINT) while the output is being written removes the hidden
// temporary file: neither it nor the output is left behind.
TEST(CliSignals, TerminationWhileWritingLeavesNoTemporaryFile) {
  Image noise;
  noise.width = 1000;
  noise.height = 600;
  noise.data.resize(size_t(noise.rowBytes()) * noise.height);
  uint32_t state = 12345;
  for (uint8_t& b : noise.data) b = uint8_t((state = state * 1103515245u + 12345u) >> 24);
  std::string error;
  const std::string in = workDir() + "/noise.pam", out = workDir() + "/out.png";
  ASSERT_TRUE(writeImage(in, ImageFormat::Pam, noise, error)) << error;
  // The signal races the end of the write: a run that finished first proves nothing, so it is repeated.
  // Whatever the timing, no temporary file may survive.
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    bool caughtWhileWriting = false;
    for (int attempt = 0; attempt < 8 && !caughtWhileWriting; ++attempt) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        std::freopen("/dev/null", "w", stderr);
        execl(LUMIVEX_CLI, LUMIVEX_CLI, "apply", in.c_str(), out.c_str(), "--quiet", static_cast<char*>(nullptr));
        _exit(127);
      }
      bool seen = false;
      for (int i = 0; i < 120000 && !seen; ++i) {
        for (const std::string& name : folderEntries()) seen = seen || name.find(".tmp") != std::string::npos;
        if (!seen) usleep(500);
      }
      kill(child, signal);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      bool outputWritten = false;
      for (const std::string& name : folderEntries()) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        outputWritten = outputWritten || name == "out.png";
      }
      ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) != signal) << status;
      if (!seen || !WIFSIGNALED(status) || outputWritten) {
        std::remove(out.c_str());
        continue;
      }
      caughtWhileWriting = true;
    }
    EXPECT_TRUE(caughtWhileWriting) << "the signal never arrived while the output was being written";
  }
}

}  // namespace
}  // namespace lumivex

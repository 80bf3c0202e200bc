#pragma once
// Shared pieces of the dialog tests: scripted runs, the lines a script
// printed, snapshots and the dialog's geometry for an image.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../filter_run/filter_run_support.h"
#include "engine/pipeline/preview_geometry.h"
#include "imageio/pam.h"
#include "testhost/dialog_script.h"

namespace lumivex {
namespace test {

// A run whose dialog follows the script; the record, when given, arrives
// through the host's descriptor (and so is also the dialog's "Last Used").
inline HostRunOptions scripted(const std::string& script, HostRunOptions options = {}) {
  std::string error;
  EXPECT_TRUE(parseDialogScript(script, options.dialogScript, error)) << error;
  options.dialog = true;
  options.dialogTimeoutMs = 240000;
  return options;
}

inline HostRunOptions withRecord(const std::vector<uint8_t>& record, HostRunOptions options = {}) {
  options.hasDescriptor = true;
  options.descriptor = recordDescriptor(record.data(), record.size());
  return options;
}

inline std::string logLine(const HostRunResult& r, const std::string& prefix) {
  for (const std::string& line : r.scriptLog)
    if (line.compare(0, prefix.size(), prefix) == 0) return line;
  return "";
}

inline std::string allLines(const HostRunResult& r) {
  std::string text;
  for (const std::string& line : r.scriptLog) text += line + "\n";
  return text + summaryLine(r);
}

inline Image fixture(const std::string& name) {
  Image image;
  std::string error;
  EXPECT_TRUE(readPam(std::string(LUMIVEX_SOURCE_DIR) + "/tests/fixtures/crops/" + name, image, error)) << error;
  return image;
}

inline Image readSnap(const std::string& path) {
  Image image;
  std::string error;
  EXPECT_TRUE(readPam(path, image, error)) << error;
  return image;
}

// Pixel (x, y) of an 8-bit RGB image as 0xRRGGBB.
inline uint32_t rgbAt(const Image& image, int x, int y) {
  const uint8_t* p = &image.data[(size_t(y) * image.width + x) * 3];
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The settings of a stored record by field number.
inline std::vector<int32_t> fieldsOf(const std::vector<uint8_t>& record) {
  std::vector<int32_t> values(kParameterCount, 0);
  if (record.size() >= size_t(kRecordLength)) unpackRecord(record.data(), values.data());
  return values;
}

// The preview width a run gets after the runs before it in the same module.
inline int previewWidthAfter(int width, int height, int previous) {
  return computePreviewGeometry(width, height, int16_t(previous)).previewWidth;
}

inline std::string tempPath(const std::string& name) {
  return std::string(LUMIVEX_BINARY_DIR) + "/tests/wine/" + name;
}

}  // namespace test
}  // namespace lumivex

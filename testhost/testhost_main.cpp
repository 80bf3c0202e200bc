// testhost MODULE.8bf [options]: runs one filter run through a module and
// prints what happened. See usage() for the options.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialog/preview/navigator_math.h"
#include "engine/pipeline/preview_geometry.h"
#include "engine/pipeline/render_state.h"
#include "imageio/file_bytes.h"
#include "imageio/pam.h"
#include "testhost/filter_host.h"

namespace {

using namespace lumivex;

void usage() {
  std::fputs(
      "usage: testhost MODULE.8bf [options]\n"
      "  --in FILE.pam --out FILE.pam   image in and out (3 or 4 planes, 8-bit or 16-bit MAXVAL 32768)\n"
      "  --mask FILE.pgm                selection mask (255 selected)\n"
      "  --mode N --planes N --filter-case N   override what the host reports\n"
      "  --record FILE                  up to 64 bytes handed over as descriptor integers 'kk00'..\n"
      "  --key-order LIST               deliver those integers in this order of key indexes (e.g. 15,14,...)\n"
      "  --no-descriptor                descriptorParameters is null\n"
      "  --play-info N                  playInfo handed to the filter\n"
      "  --dialog                       call the parameters selector first (the dialog is applied)\n"
      "  --dialog-cancel                as --dialog, but the dialog is cancelled\n"
      "  --dialog-script FILE           as --dialog, and the dialog is driven by the steps in FILE:\n"
      "                                 wait MS | wait-ready | command N | click X Y [right|double] |\n"
      "                                 drag X0 Y0 X1 Y1 STEPS | key Return|Escape|F1 | info | snap FILE.pam |\n"
      "                                 list | apply | cancel | answer-next ok|cancel|yes|no | wait-popup\n"
      "                                 (a step written +NAME runs at once, inside the previous step's burst)\n"
      "  --dialog-timeout MS            cancel a scripted dialog after MS (default 120000)\n"
      "  --guard-pages                  every host buffer ends at a no-access page\n"
      "  --abort-after N                abortProc answers true from its N-th call on\n"
      "  --null-procs                   no callbacks, handle or descriptor procedures\n"
      "  --null-callbacks | --null-handle-procs | --null-read-procs | --null-write-procs   one of them\n"
      "  --null-platform-data           platformData is null\n"
      "  --null-in | --null-out | --null-mask   withhold that buffer\n"
      "  --row-padding N                pad every input and mask row with N bytes\n"
      "  --out-row-padding N            pad every output row with N bytes (default: as input rows)\n"
      "  --floating                     the selection is floating (isFloating)\n"
      "  --ignore-auto-mask             do not blend the result with the selection when autoMask is set\n"
      "  --huge WxH                     a document of that size without pixels\n"
      "  --big-document                 offer 32-bit coordinates (sides up to 300000)\n"
      "  --max-space BYTES              report this much memory for the filter\n"
      "  --layout                       print where a freshly loaded module's dialog puts the preview and\n"
      "                                 the navigator for the --in image, and run nothing\n",
      stderr);
}

bool parseInt(const char* text, int& value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!text[0] || *end) return false;
  value = int(v);
  return true;
}

bool parseList(const char* text, std::vector<int>& values) {
  values.clear();
  std::string item;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == 0) {
      int v;
      if (!parseInt(item.c_str(), v)) return false;
      values.push_back(v);
      item.clear();
      if (*p == 0) return true;
    } else {
      item += *p;
    }
  }
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// The preview width of a freshly loaded module (600 before the run) and the
// navigator's size, as the dialog computes them: scripts click relative to them.
void printLayout(int32_t width, int32_t height) {
  const PreviewGeometry geometry = computePreviewGeometry(width, height, kMinPreviewWidth);
  const NavigatorSize navigator = navigatorSize(width, height);
  std::printf("layout preview=%d navigator=%d,%d\n", geometry.previewWidth, navigator.width, navigator.height);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    usage();
    return 2;
  }
  std::string modulePath = argv[1], inPath, outPath, maskPath, recordPath, scriptPath;
  std::vector<int> keyOrder;
  HostRunOptions options;
  long long maxSpace = 0;
  bool layoutOnly = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    const char* v = hasValue ? argv[i + 1] : "";
    bool ok = true;
    if (a == "--in" && hasValue) inPath = v, ++i;
    else if (a == "--out" && hasValue) outPath = v, ++i;
    else if (a == "--mask" && hasValue) maskPath = v, ++i;
    else if (a == "--record" && hasValue) recordPath = v, ++i;
    else if (a == "--mode" && hasValue) ok = parseInt(v, options.imageMode), ++i;
    else if (a == "--planes" && hasValue) ok = parseInt(v, options.planes), ++i;
    else if (a == "--filter-case" && hasValue) ok = parseInt(v, options.filterCase), ++i;
    else if (a == "--play-info" && hasValue) ok = parseInt(v, options.playInfo), ++i;
    else if (a == "--abort-after" && hasValue) ok = parseInt(v, options.abortAfter), ++i;
    else if (a == "--row-padding" && hasValue) ok = parseInt(v, options.rowPadding) && options.rowPadding >= 0, ++i;
    else if (a == "--out-row-padding" && hasValue) ok = parseInt(v, options.outRowPadding) && options.outRowPadding >= 0, ++i;
    else if (a == "--floating") options.floating = true;
    else if (a == "--layout") layoutOnly = true;
    else if (a == "--ignore-auto-mask") options.honourAutoMask = false;
    else if (a == "--key-order" && hasValue) ok = parseList(v, keyOrder), ++i;
    else if (a == "--huge" && hasValue) ok = std::sscanf(v, "%dx%d", &options.hugeWidth, &options.hugeHeight) == 2, ++i;
    else if (a == "--no-descriptor") options.descriptorParameters = false;
    else if (a == "--big-document") options.bigDocument = true;
    else if (a == "--max-space" && hasValue) ok = std::sscanf(v, "%lld", &maxSpace) == 1 && maxSpace > 0, ++i;
    else if (a == "--dialog-script" && hasValue) scriptPath = v, options.dialog = true, ++i;
    else if (a == "--dialog-timeout" && hasValue) ok = parseInt(v, options.dialogTimeoutMs), ++i;
    else if (a == "--guard-pages") options.guardPages = true;
    else if (a == "--dialog") options.dialog = true;
    else if (a == "--dialog-cancel") options.dialog = true, options.dialogAnswer = DialogAnswer::cancel;
    else if (a == "--null-procs") options.nullProcs = true;
    else if (a == "--null-callbacks") options.nullCallbacks = true;
    else if (a == "--null-handle-procs") options.nullHandleProcs = true;
    else if (a == "--null-read-procs") options.nullReadProcs = true;
    else if (a == "--null-write-procs") options.nullWriteProcs = true;
    else if (a == "--null-platform-data") options.nullPlatformData = true;
    else if (a == "--null-in") options.nullInData = true;
    else if (a == "--null-out") options.nullOutData = true;
    else if (a == "--null-mask") options.nullMaskData = true;
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "testhost: bad option %s\n", a.c_str());
      usage();
      return 2;
    }
  }

  std::string error;
  Image image;
  GrayImage mask;
  if (!inPath.empty() && !readPam(inPath, image, error)) {
    std::fprintf(stderr, "testhost: %s\n", error.c_str());
    return 2;
  }
  if (layoutOnly && !inPath.empty()) {
    printLayout(image.width, image.height);
    return 0;
  }
  options.maxSpace = maxSpace;
  if (inPath.empty() && options.hugeWidth == 0) {
    std::fputs("testhost: --in or --huge is needed\n", stderr);
    return 2;
  }
  if (!maskPath.empty() && !readPgm(maskPath, mask, error)) {
    std::fprintf(stderr, "testhost: %s\n", error.c_str());
    return 2;
  }
  if (!scriptPath.empty()) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(scriptPath, bytes, error) ||
        !parseDialogScript(std::string(bytes.begin(), bytes.end()), options.dialogScript, error)) {
      std::fprintf(stderr, "testhost: %s: %s\n", scriptPath.c_str(), error.c_str());
      return 2;
    }
  }
  if (!recordPath.empty()) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(recordPath, bytes, error, atMost(64))) {
      std::fprintf(stderr, "testhost: %s\n", error.c_str());
      return 2;
    }
    std::vector<DescriptorItem> items = recordDescriptor(bytes.data(), bytes.size());
    options.hasDescriptor = true;
    if (keyOrder.empty()) {
      options.descriptor = items;
    } else {
      for (int k : keyOrder) {
        if (k < 0 || size_t(k) >= items.size()) {
          std::fprintf(stderr, "testhost: key index %d is not in the record\n", k);
          return 2;
        }
        options.descriptor.push_back(items[size_t(k)]);
      }
    }
  }

  options.echoScript = true;  // a watcher (a screenshot) can follow the script
  PluginModule module;
  if (!module.load(modulePath, error)) {
    std::fprintf(stderr, "testhost: %s\n", error.c_str());
    return 2;
  }
  std::printf("module name=\"%s\" category=\"%s\" entry=%s\n", escaped(module.properties().name).c_str(),
              escaped(module.properties().category).c_str(), module.properties().entryName.c_str());
  HostRunResult run = runFilter(module, inPath.empty() ? nullptr : &image, maskPath.empty() ? nullptr : &mask, options);
  for (const MessageBoxSeen& box : run.messageBoxes)
    std::printf("messagebox text=\"%s\" caption=\"%s\"\n", escaped(box.text).c_str(), escaped(box.caption).c_str());
  std::printf("%s\n", summaryLine(run).c_str());
  std::fflush(stdout);
  if (!run.hostError.empty()) return 2;
  if (!outPath.empty() && !inPath.empty() && !writePam(outPath, run.output, error)) {
    std::fprintf(stderr, "testhost: %s\n", error.c_str());
    return 2;
  }
  return 0;
}

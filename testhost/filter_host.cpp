#include "testhost/filter_host.h"

#include "testhost/host_bytes.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "abi/document_geometry.h"
#include "engine/settings/descriptor_integers.h"

namespace lumivex {
namespace {

constexpr int kMaxContinueCalls = 10000;

// Counters of the direct callbacks, which carry no context.
struct CallbackCounters {
  int progressCalls = 0;
  int abortCalls = 0;
  int abortAfter = 0;
};
CallbackCounters* counters = nullptr;

Boolean LUMIVEX_HOSTCALL testAbort() {
  if (!counters) return 0;
  ++counters->abortCalls;
  return counters->abortAfter > 0 && counters->abortCalls >= counters->abortAfter;
}

void LUMIVEX_HOSTCALL progress(int32_t, int32_t) {
  if (counters) ++counters->progressCalls;
}

void LUMIVEX_HOSTCALL hostProc(int16_t, intptr_t*) {}

bool isSixteenBitMode(int mode) { return mode >= plugInModeGray16 && mode <= plugInModeDuotone16; }

// One buffer handed to the filter for a rectangle and a plane range.
struct PixelBuffer {
  HostBytes bytes;
  int32_t rowBytes = 0;
};

struct Document {
  const Image* image = nullptr;  // null for a document without pixels
  int width = 0;
  int height = 0;
  int bytesPerSample = 1;

  // Planes past the image's own (a transparency a host adds) read as opaque.
  void readPixel(int row, int col, int plane, uint8_t* out) const {
    if (plane < image->planes) {
      std::memcpy(out, &image->data[size_t(row) * image->rowBytes() + (size_t(col) * image->planes + plane) * bytesPerSample],
                  size_t(bytesPerSample));
    } else if (bytesPerSample == 2) {
      uint16_t full = 32768;
      std::memcpy(out, &full, 2);
    } else {
      out[0] = 255;
    }
  }
};

bool rectInside(const VRect& r, int width, int height) {
  return r.top >= 0 && r.left >= 0 && r.bottom <= height && r.right <= width && r.top <= r.bottom &&
         r.left <= r.right;
}

PixelBuffer fillBuffer(const Document& doc, const VRect& r, int lo, int hi, int padding, bool guarded) {
  PixelBuffer buffer;
  int w = r.right - r.left, h = r.bottom - r.top, n = hi - lo + 1;
  buffer.rowBytes = w * n * doc.bytesPerSample + padding;
  if (!buffer.bytes.assign(size_t(buffer.rowBytes) * size_t(h), 0xCD, guarded)) return buffer;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = &buffer.bytes[size_t(y) * buffer.rowBytes];
    for (int x = 0; x < w; ++x)
      for (int p = 0; p < n; ++p)
        doc.readPixel(r.top + y, r.left + x, lo + p, row + (size_t(x) * n + p) * doc.bytesPerSample);
  }
  return buffer;
}

void writeBack(const PixelBuffer& buffer, const VRect& r, int lo, int hi, Image& image, int bytesPerSample) {
  int w = r.right - r.left, h = r.bottom - r.top, n = hi - lo + 1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = &buffer.bytes[size_t(y) * buffer.rowBytes];
    for (int x = 0; x < w; ++x)
      for (int p = 0; p < n && lo + p < image.planes; ++p)
        std::memcpy(&image.data[size_t(r.top + y) * image.rowBytes() +
                                (size_t(r.left + x) * image.planes + lo + p) * bytesPerSample],
                    row + (size_t(x) * n + p) * bytesPerSample, size_t(bytesPerSample));
  }
}

// What an editor does with autoMask set: the filtered pixels count as far as
// the selection reaches, the source shows through elsewhere.
void blendWithSelection(const Image& source, const GrayImage& mask, Image& output) {
  const size_t samples = size_t(source.width) * source.planes;
  for (int y = 0; y < source.height; ++y)
    for (size_t i = 0; i < samples; ++i) {
      const uint32_t m = mask.data[size_t(y) * mask.width + i / size_t(source.planes)];
      const size_t at = size_t(y) * samples + i;
      if (source.sixteenBit) {
        uint16_t s, o;
        std::memcpy(&s, &source.data[2 * at], 2);
        std::memcpy(&o, &output.data[2 * at], 2);
        const uint16_t v = uint16_t((m * o + (255 - m) * s + 127) / 255);
        std::memcpy(&output.data[2 * at], &v, 2);
      } else {
        const uint32_t s = source.data[at], o = output.data[at];
        output.data[at] = uint8_t((m * o + (255 - m) * s + 127) / 255);
      }
    }
}

PixelBuffer fillMask(const GrayImage& mask, const VRect& r, int padding, bool guarded) {
  PixelBuffer buffer;
  int w = r.right - r.left, h = r.bottom - r.top;
  buffer.rowBytes = w + padding;
  if (!buffer.bytes.assign(size_t(buffer.rowBytes) * size_t(h), 0xCD, guarded)) return buffer;
  for (int y = 0; y < h; ++y)
    std::memcpy(&buffer.bytes[size_t(y) * buffer.rowBytes], &mask.data[size_t(r.top + y) * mask.width + r.left], size_t(w));
  return buffer;
}

// An invisible top-level window stands in for the editor's main window.
struct HostWindow {
  HWND hwnd = CreateWindowExA(0, "STATIC", "Lumivex test host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ~HostWindow() {
    if (hwnd) DestroyWindow(hwnd);
  }
};

class FilterRun {
 public:
  FilterRun(const PluginModule& module, const Image* input, const GrayImage* mask, const HostRunOptions& options)
      : module_(module), input_(input), mask_(mask), options_(options),
        answerer_(options.dialogScript.empty() ? options.dialogAnswer : DialogAnswer::script) {}

  HostRunResult run();

 private:
  bool setUpDocument();
  // Without big-document support a host cannot describe more than 32767
  // pixels a side; with it, up to the largest document Photoshop makes.
  int maxSide() const { return options_.bigDocument ? 300000 : 32767; }
  void fillRecord();
  OSErr call(int16_t selector, void* block);
  bool advance();  // hands over the buffers for the current rectangles
  void collectDescriptor();

  const PluginModule& module_;
  const Image* input_;
  const GrayImage* mask_;
  const HostRunOptions& options_;
  HostServices services_;
  MessageBoxAnswerer answerer_;
  HostWindow window_;
  CallbackCounters counters_;
  HostRunResult out_;

  Document doc_;
  bool haveMask_ = false;
  intptr_t data_ = 0;
  PlatformData platform_{};
  PIDescriptorParameters descriptorParameters_{};
  uint8_t errorString_[256] = {};
  FilterRecord record_{};
  PixelBuffer in_, out_buffer_, maskBuffer_;
  VRect handedOutRect_{};
  BigDocumentStruct bigDocument_{};
  int handedOutLo_ = 0, handedOutHi_ = -1;
};

bool FilterRun::setUpDocument() {
  if (options_.hugeWidth > 0 || options_.hugeHeight > 0) {
    if (options_.hugeWidth < 1 || options_.hugeHeight < 1 || options_.hugeWidth > maxSide() ||
        options_.hugeHeight > maxSide()) {
      out_.hostError = "a document side must be 1.." + std::to_string(maxSide());
      return false;
    }
    if (sizeof(void*) == 8) {
      out_.hostError = "a document without pixels needs a 32-bit host";
      return false;
    }
    doc_.width = options_.hugeWidth;
    doc_.height = options_.hugeHeight;
    return true;
  }
  if (!input_ || input_->width < 1 || input_->height < 1 || input_->width > maxSide() || input_->height > maxSide()) {
    out_.hostError = "the image must be 1.." + std::to_string(maxSide()) + " pixels on each side";
    return false;
  }
  doc_.image = input_;
  doc_.width = input_->width;
  doc_.height = input_->height;
  doc_.bytesPerSample = input_->sixteenBit ? 2 : 1;
  out_.output = *input_;
  if (mask_) {
    if (mask_->width != input_->width || mask_->height != input_->height) {
      out_.hostError = "the mask must have the image's size";
      return false;
    }
    haveMask_ = true;
  }
  return true;
}

void FilterRun::fillRecord() {
  bool sixteen = doc_.bytesPerSample == 2;
  int mode = options_.imageMode >= 0 ? options_.imageMode : (sixteen ? plugInModeRGB48 : plugInModeRGBColor);
  int planes = options_.planes >= 0 ? options_.planes : (doc_.image ? doc_.image->planes : 3);
  int filterCase = options_.filterCase >= 0 ? options_.filterCase
                   : planes >= 4               ? (haveMask_ ? filterCaseEditableTransparencyWithSelection
                                                            : filterCaseEditableTransparencyNoSelection)
                                               : (haveMask_ ? filterCaseFlatImageWithSelection
                                                            : filterCaseFlatImageNoSelection);
  FilterRecord& r = record_;
  std::memset(&r, 0, sizeof r);
  if (!options_.nullProcs && !options_.nullCallbacks) {
    r.abortProc = testAbort;
    r.progressProc = progress;
  }
  if (!options_.nullProcs && !options_.nullHandleProcs) r.handleProcs = services_.handleProcs();
  // The 16-bit fields clamped, as a host with big documents fills them.
  r.imageSize = Point16{clampedCoordinate(doc_.height), clampedCoordinate(doc_.width)};
  r.planes = int16_t(planes);
  r.filterRect = clampedRect16(VRect{0, 0, doc_.height, doc_.width});
  r.background = RGB16{65535, 65535, 65535};
  r.foreground = RGB16{0, 0, 0};
  r.maxSpace = options_.maxSpace > 0 ? int32_t(std::min<int64_t>(options_.maxSpace, INT32_MAX)) : 1 << 30;
  r.bufferSpace = 1 << 28;
  r.haveMask = haveMask_;
  r.autoMask = haveMask_;
  r.isFloating = options_.floating;
  r.backColor[0] = r.backColor[1] = r.backColor[2] = 255;
  r.hostSig = hostSignaturePhotoshop;
  r.hostProc = hostProc;
  r.imageMode = int16_t(mode);
  r.imageHRes = r.imageVRes = 72 << 16;
  r.wholeSize = r.imageSize;
  r.monitor.gamma = (22 << 16) / 10;
  platform_.hwnd = reinterpret_cast<intptr_t>(window_.hwnd);
  r.platformData = options_.nullPlatformData ? nullptr : &platform_;
  r.filterCase = int16_t(filterCase);
  r.dummyPlaneValue = -1;
  r.inputPadding = r.outputPadding = r.maskPadding = -3;
  r.inputRate = r.maskRate = 1 << 16;
  r.depth = isSixteenBitMode(mode) ? 16 : (mode >= plugInModeRGB96 ? 32 : 8);
  r.errorString = &errorString_;
  r.bufferSpace64 = r.bufferSpace;
  r.maxSpace64 = options_.maxSpace > 0 ? options_.maxSpace : r.maxSpace;
  if (options_.bigDocument) {
    bigDocument_ = BigDocumentStruct{};
    bigDocument_.imageSize32 = VPoint{doc_.height, doc_.width};
    bigDocument_.filterRect32 = VRect{0, 0, doc_.height, doc_.width};
    bigDocument_.wholeSize32 = bigDocument_.imageSize32;
    r.bigDocumentData = &bigDocument_;
  }

  if (options_.descriptorParameters) {
    descriptorParameters_.playInfo = int16_t(options_.playInfo >= 0 ? options_.playInfo
                                             : options_.dialog    ? plugInDialogDisplay
                                                                  : plugInDialogDontDisplay);
    descriptorParameters_.recordInfo = plugInDialogOptional;
    if (!options_.nullProcs && !options_.nullReadProcs) descriptorParameters_.readDescriptorProcs = services_.readProcs();
    if (!options_.nullProcs && !options_.nullWriteProcs)
      descriptorParameters_.writeDescriptorProcs = services_.writeProcs();
    if (options_.hasDescriptor) descriptorParameters_.descriptor = services_.makeDescriptor(options_.descriptor);
    r.descriptorParameters = &descriptorParameters_;
  }
}

OSErr FilterRun::call(int16_t selector, void* block) {
  int16_t result = 0;
  module_.call(selector, block, &data_, &result);
  out_.calls.push_back(SelectorCall{selector, result});
  return result;
}

bool FilterRun::advance() {
  FilterRecord& r = record_;
  VRect inRect = documentRect(r, DocumentRect::in), outRect = documentRect(r, DocumentRect::out);
  const VRect maskRect = documentRect(r, DocumentRect::mask);
  int limitPlanes = 4 > r.planes ? 4 : r.planes;  // a host can add a transparency plane
  bool inWanted = !isEmptyRect(inRect), outWanted = !isEmptyRect(outRect);
  bool maskWanted = haveMask_ && !isEmptyRect(maskRect);
  auto planesOk = [&](int lo, int hi) { return lo >= 0 && hi >= lo && hi < limitPlanes; };
  if ((inWanted && (!rectInside(inRect, doc_.width, doc_.height) || !planesOk(r.inLoPlane, r.inHiPlane))) ||
      (outWanted && (!rectInside(outRect, doc_.width, doc_.height) || !planesOk(r.outLoPlane, r.outHiPlane))) ||
      (maskWanted && !rectInside(maskRect, doc_.width, doc_.height))) {
    out_.hostError = "the filter asked for pixels outside the document";
    return false;
  }
  const DeliveryFault fault = options_.fault;
  if (fault == DeliveryFault::fewerInPlanes) --r.inHiPlane;
  if (fault == DeliveryFault::fewerOutPlanes) --r.outHiPlane;
  if (fault == DeliveryFault::shorterInRect) --inRect.bottom, setDocumentRect(r, DocumentRect::in, inRect);
  if (fault == DeliveryFault::narrowerOutRect) --outRect.right, setDocumentRect(r, DocumentRect::out, outRect);
  const size_t sampleBytes = size_t(doc_.bytesPerSample);
  if (doc_.image) {
    const int outPadding = options_.outRowPadding >= 0 ? options_.outRowPadding : options_.rowPadding;
    in_ = inWanted ? fillBuffer(doc_, inRect, r.inLoPlane, r.inHiPlane, options_.rowPadding, options_.guardPages) : PixelBuffer();
    Document current = doc_;
    current.image = &out_.output;  // the destination starts as the current document
    out_buffer_ = outWanted ? fillBuffer(current, outRect, r.outLoPlane, r.outHiPlane, outPadding, options_.guardPages) : PixelBuffer();
    maskBuffer_ = maskWanted ? fillMask(*mask_, maskRect, options_.rowPadding, options_.guardPages) : PixelBuffer();
  } else {
    // No pixels: one row stands for every row.
    auto oneRow = [&](const VRect& rect, int lo, int hi) {
      PixelBuffer b;
      b.bytes.assign(size_t(rect.right - rect.left) * size_t(hi - lo + 1) * sampleBytes, 0, options_.guardPages);
      return b;
    };
    in_ = inWanted ? oneRow(inRect, r.inLoPlane, r.inHiPlane) : PixelBuffer();
    out_buffer_ = outWanted ? oneRow(outRect, r.outLoPlane, r.outHiPlane) : PixelBuffer();
    maskBuffer_ = PixelBuffer();
    // Row bytes as if every row were there: the run must fail before it reads a pixel.
    in_.rowBytes = (inRect.right - inRect.left) * (r.inHiPlane - r.inLoPlane + 1) * doc_.bytesPerSample;
    out_buffer_.rowBytes = (outRect.right - outRect.left) * (r.outHiPlane - r.outLoPlane + 1) * doc_.bytesPerSample;
  }
  // The buffers stay as large as delivered; only the stride reported shrinks.
  if (fault == DeliveryFault::shortInRows) --in_.rowBytes;
  if (fault == DeliveryFault::shortOutRows) --out_buffer_.rowBytes;
  if (fault == DeliveryFault::shortMaskRows) --maskBuffer_.rowBytes;
  r.inData = inWanted && !options_.nullInData ? in_.bytes.data() : nullptr;
  r.inRowBytes = in_.rowBytes;
  r.outData = outWanted && !options_.nullOutData ? out_buffer_.bytes.data() : nullptr;
  r.outRowBytes = out_buffer_.rowBytes;
  r.maskData = maskWanted && !options_.nullMaskData ? maskBuffer_.bytes.data() : nullptr;
  r.maskRowBytes = maskBuffer_.rowBytes;
  r.inColumnBytes = (r.inHiPlane - r.inLoPlane + 1) * doc_.bytesPerSample;
  r.outColumnBytes = (r.outHiPlane - r.outLoPlane + 1) * doc_.bytesPerSample;
  r.inPlaneBytes = r.outPlaneBytes = doc_.bytesPerSample;
  if (fault == DeliveryFault::wrongColumnBytes) r.inColumnBytes -= doc_.bytesPerSample;
  handedOutRect_ = outWanted ? outRect : VRect{};
  handedOutLo_ = r.outLoPlane;
  handedOutHi_ = r.outHiPlane;
  return true;
}

void FilterRun::collectDescriptor() {
  if (!record_.descriptorParameters) return;
  out_.recordInfo = descriptorParameters_.recordInfo;
  Handle h = descriptorParameters_.descriptor;
  if (services_.descriptorsWritten() > 0 && services_.isLiveHandle(h)) {
    out_.descriptorWritten = true;
    services_.readDescriptor(h, out_.descriptorOut);
  }
}

HostRunResult FilterRun::run() {
  if (!module_.loaded()) {
    out_.hostError = "no module loaded";
    out_.result = paramErr;
    return out_;
  }
  if (!setUpDocument()) {
    out_.result = paramErr;
    return out_;
  }
  counters_.abortAfter = options_.abortAfter;
  counters = &counters_;
  fillRecord();

  AboutRecord about{};
  about.platformData = options_.nullPlatformData ? nullptr : &platform_;
  OSErr err = call(filterSelectorAbout, &about);
  if (err == noErr && options_.dialog) err = call(filterSelectorParameters, &record_);
  if (err == noErr) err = call(filterSelectorPrepare, &record_);
  bool started = false;
  if (err == noErr) {
    err = call(filterSelectorStart, &record_);
    started = err == noErr;
    out_.startInRect = record_.inRect;
    out_.startOutRect = record_.outRect;
    out_.startMaskRect = record_.maskRect;
    out_.inLoPlane = record_.inLoPlane;
    out_.inHiPlane = record_.inHiPlane;
    out_.outLoPlane = record_.outLoPlane;
    out_.outHiPlane = record_.outHiPlane;
  }
  Image before = out_.output;
  out_.moduleOutput = out_.output;
  std::unique_ptr<DialogScriptRunner> script;
  if (!options_.dialogScript.empty()) {
    script = std::make_unique<DialogScriptRunner>(options_.dialogScript, options_.dialogTimeoutMs, answerer_,
                                                  out_.scriptLog, options_.echoScript);
    script->start();
  }
  auto anyRectWanted = [&] {
    return !isEmptyRect(documentRect(record_, DocumentRect::in)) ||
           !isEmptyRect(documentRect(record_, DocumentRect::out)) ||
           !isEmptyRect(documentRect(record_, DocumentRect::mask));
  };
  while (started && err == noErr && anyRectWanted()) {
    // A host stops asking once its user cancelled.
    if (counters_.abortAfter > 0 && counters_.abortCalls >= counters_.abortAfter) {
      err = userCanceledErr;
      break;
    }
    if (out_.continueCalls == kMaxContinueCalls) {
      out_.hostError = "the filter never emptied its rectangles";
      err = paramErr;
      break;
    }
    if (!advance()) {
      err = paramErr;
      break;
    }
    ++out_.continueCalls;
    const std::vector<uint8_t> handedOut(out_buffer_.bytes.data(), out_buffer_.bytes.data() + out_buffer_.bytes.size());
    err = call(filterSelectorContinue, &record_);
    if (doc_.image && !isEmptyRect(handedOutRect_)) {
      // What the module wrote, whatever the call returned (a buffer it left
      // as it was handed out stands for an untouched document).
      if (!std::equal(handedOut.begin(), handedOut.end(), out_buffer_.bytes.data()))
        writeBack(out_buffer_, handedOutRect_, handedOutLo_, handedOutHi_, out_.moduleOutput, doc_.bytesPerSample);
      if (err == noErr)
        writeBack(out_buffer_, handedOutRect_, handedOutLo_, handedOutHi_, out_.output, doc_.bytesPerSample);
    }
  }
  if (script) script->finish();
  if (started) {
    OSErr finish = call(filterSelectorFinish, &record_);
    if (err == noErr) err = finish;
  }
  if (err != noErr) out_.output = before;  // a failed run leaves the document as it was
  out_.autoMask = record_.autoMask != 0;
  if (err == noErr && doc_.image && haveMask_ && record_.autoMask && options_.honourAutoMask)
    blendWithSelection(before, *mask_, out_.output);
  out_.result = err;
  out_.inRect = record_.inRect;
  out_.outRect = record_.outRect;
  out_.maskRect = record_.maskRect;
  out_.usedBigCoordinates = usesBigCoordinates(record_);
  out_.progressCalls = counters_.progressCalls;
  out_.abortCalls = counters_.abortCalls;
  out_.integerReads = services_.integerReads();
  collectDescriptor();

  // The host owns the descriptor and the parameters handle; release them,
  // then whatever is still alive was lost by the filter.
  if (record_.descriptorParameters && descriptorParameters_.descriptor)
    services_.disposeHandle(descriptorParameters_.descriptor);
  if (record_.parameters) services_.disposeHandle(record_.parameters);
  out_.leakedHandles = services_.liveHandles();
  out_.leakedTokens = services_.openReadTokens() + services_.openWriteTokens();
  out_.messageBoxes = answerer_.messageBoxes();
  out_.dialogsAnswered = answerer_.dialogsAnswered();
  counters = nullptr;
  return out_;
}

}  // namespace

HostRunResult runFilter(const PluginModule& module, const Image* input, const GrayImage* mask,
                        const HostRunOptions& options) {
  auto run = std::make_unique<FilterRun>(module, input, mask, options);
  return run->run();
}

std::vector<DescriptorItem> recordDescriptor(const uint8_t* record, size_t length) {
  std::vector<DescriptorItem> items;
  for (int i = 0; i < kDescriptorIntegers && size_t(4 * i + 4) <= length; ++i)
    items.push_back(DescriptorItem{descriptorKey(i), typeInteger, descriptorInteger(record, i)});
  return items;
}

std::string summaryLine(const HostRunResult& run) {
  char head[160];
  std::snprintf(head, sizeof head, "result=%d progress_calls=%d abort_calls=%d continue_calls=%d", run.result,
                run.progressCalls, run.abortCalls, run.continueCalls);
  std::string line = head;
  if (run.descriptorWritten) {
    line += " descriptor=";
    for (size_t i = 0; i < run.descriptorOut.size(); ++i) {
      if (i) line += ',';
      line += std::to_string(run.descriptorOut[i].value);
    }
  }
  if (run.dialogsAnswered > 0) line += " dialogs=" + std::to_string(run.dialogsAnswered);
  if (!run.hostError.empty()) line += " host_error=\"" + run.hostError + "\"";
  return line;
}

}  // namespace lumivex

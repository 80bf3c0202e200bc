// PNG, JPEG and TIFF on Windows through the system's own codec service
// (Windows Imaging Component), behind the same functions the native build
// implements with libpng, libjpeg and libtiff. Images come out in host
// layout: 8-bit, or 16-bit at the host's scale, RGB or RGBA.
#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "imageio/codecs/codec_limits.h"
#include "imageio/codecs/codecs.h"
#include "imageio/image_limits.h"
#include "imageio/sample_rows.h"

namespace lumivex {

namespace {

// Rows are copied in bands of this many, so no single call's byte count
// nears the 32-bit limits of the interface.
constexpr UINT kBandRows = 256;
// JPEG quality, as the native writer's 95.
constexpr float kJpegQuality = 0.95f;
// A JPEG's pixels within this ratio of its file size (as the native reader's
// memory cap).
constexpr uint64_t kJpegRatio = 1024;

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  T** receive() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// COM for this thread while a file is read or written.
class ComScope {
 public:
  ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialised_;
};

std::wstring widePath(const std::string& path) {
  const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(size_t(std::max(length, 1)), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
  wide.resize(wcslen(wide.c_str()));
  return wide;
}

std::string hresultText(HRESULT hr) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(hr), 0,
                                      text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  if (message.empty()) {
    char code[32];
    std::snprintf(code, sizeof code, "error 0x%08lX", static_cast<unsigned long>(hr));
    message = code;
  }
  return message;
}

bool failed(HRESULT hr, const std::string& what, std::string& error) {
  if (SUCCEEDED(hr)) return false;
  error = what + ": " + hresultText(hr);
  return true;
}

bool createFactory(ComPtr<IWICImagingFactory>& factory, std::string& error) {
  return !failed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(factory.receive())),
                 "the Windows image codecs are not available", error);
}

// What a decoded frame holds, from its pixel format.
struct FrameLayout {
  UINT width = 0, height = 0;
  WICPixelFormatGUID format = {};
  UINT bitsPerPixel = 0;
  UINT channels = 0;
  bool alpha = false;
};

bool isIndexed(const WICPixelFormatGUID& f) {
  return IsEqualGUID(f, GUID_WICPixelFormat1bppIndexed) || IsEqualGUID(f, GUID_WICPixelFormat2bppIndexed) ||
         IsEqualGUID(f, GUID_WICPixelFormat4bppIndexed) || IsEqualGUID(f, GUID_WICPixelFormat8bppIndexed);
}

// A palette image: 8-bit colour, with alpha when a palette entry is not
// opaque (as the native reader turns a transparency chunk into alpha).
bool paletteLayout(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, FrameLayout& layout,
                   const std::string& path, std::string& error) {
  ComPtr<IWICPalette> palette;
  BOOL alpha = FALSE;
  if (failed(factory->CreatePalette(palette.receive()), path, error) ||
      failed(frame->CopyPalette(palette.get()), path, error) || failed(palette->HasAlpha(&alpha), path, error))
    return false;
  layout.bitsPerPixel = 8;
  layout.channels = 1;
  layout.alpha = alpha != FALSE;
  return true;
}

bool frameLayout(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, FrameLayout& layout,
                 const std::string& path, std::string& error) {
  if (failed(frame->GetSize(&layout.width, &layout.height), path, error) ||
      failed(frame->GetPixelFormat(&layout.format), path, error))
    return false;
  if (isIndexed(layout.format)) return paletteLayout(factory, frame, layout, path, error);
  ComPtr<IWICComponentInfo> component;
  ComPtr<IWICPixelFormatInfo2> info;
  BOOL transparency = FALSE;
  if (failed(factory->CreateComponentInfo(layout.format, component.receive()), path, error) ||
      failed(component->QueryInterface(IID_IWICPixelFormatInfo2, reinterpret_cast<void**>(info.receive())), path,
             error) ||
      failed(info->GetBitsPerPixel(&layout.bitsPerPixel), path, error) ||
      failed(info->GetChannelCount(&layout.channels), path, error) ||
      failed(info->SupportsTransparency(&transparency), path, error))
    return false;
  layout.alpha = transparency != FALSE;
  return true;
}

bool isFormat(const WICPixelFormatGUID& a, const GUID& b) { return IsEqualGUID(a, b) != FALSE; }

bool isGrayFormat(const WICPixelFormatGUID& f) {
  return isFormat(f, GUID_WICPixelFormatBlackWhite) || isFormat(f, GUID_WICPixelFormat2bppGray) ||
         isFormat(f, GUID_WICPixelFormat4bppGray) || isFormat(f, GUID_WICPixelFormat8bppGray) ||
         isFormat(f, GUID_WICPixelFormat16bppGray);
}

bool isCmyk(const WICPixelFormatGUID& f) {
  return isFormat(f, GUID_WICPixelFormat32bppCMYK) || isFormat(f, GUID_WICPixelFormat64bppCMYK) ||
         isFormat(f, GUID_WICPixelFormat40bppCMYKAlpha) || isFormat(f, GUID_WICPixelFormat80bppCMYKAlpha);
}

struct OpenedFrame {
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  FrameLayout layout;
};

bool openFrame(const std::string& path, OpenedFrame& opened, std::string& error) {
  if (!createFactory(opened.factory, error)) return false;
  const HRESULT hr = opened.factory->CreateDecoderFromFilename(
      widePath(path).c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand, opened.decoder.receive());
  if (FAILED(hr)) {
    error = GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? "cannot open " + path + ": " + hresultText(hr)
                                                                         : path + ": not an image file this program reads";
    return false;
  }
  return !failed(opened.decoder->GetFrame(0, opened.frame.receive()), path, error) &&
         frameLayout(opened.factory.get(), opened.frame.get(), opened.layout, path, error);
}

uint64_t fileBytes(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
}

// The frame in `target` layout (converted unless it is in it already),
// copied in bands into `pixels` (rowBytes a row). Memory is taken once the
// size was checked.
bool copyConverted(OpenedFrame& opened, const GUID& target, size_t rowBytes, std::vector<uint8_t>& pixels,
                   const std::string& path, std::string& error) {
  ComPtr<IWICFormatConverter> converter;
  IWICBitmapSource* source = opened.frame.get();
  if (!isFormat(opened.layout.format, target)) {
    if (failed(opened.factory->CreateFormatConverter(converter.receive()), path, error)) return false;
    const HRESULT hr = converter->Initialize(opened.frame.get(), target, WICBitmapDitherTypeNone, nullptr, 0.0,
                                             WICBitmapPaletteTypeCustom);
    if (FAILED(hr)) {
      error = path + ": unsupported pixel layout (" + hresultText(hr) + ")";
      return false;
    }
    source = converter.get();
  }
  const UINT width = opened.layout.width, height = opened.layout.height;
  try {
    pixels.clear();
    for (UINT top = 0; top < height; top += kBandRows) {
      const UINT rows = std::min(kBandRows, height - top);
      resizeHugePages(pixels, pixels.size() + rowBytes * rows);
      const WICRect band = {0, INT(top), INT(width), INT(rows)};
      if (failed(source->CopyPixels(&band, UINT(rowBytes), UINT(rowBytes * rows),
                                       pixels.data() + pixels.size() - rowBytes * rows),
                 path, error))
        return false;
    }
  } catch (const std::bad_alloc&) {
    error = path + ": out of memory";
    return false;
  }
  return true;
}

// 8-bit colour through the one layout every converter offers (Wine's takes
// palette images to nothing else), reordered here.
bool copyThroughBgra(OpenedFrame& opened, Image& out, const std::string& path, std::string& error) {
  std::vector<uint8_t> bgra;
  if (!copyConverted(opened, GUID_WICPixelFormat32bppBGRA, size_t(out.width) * 4, bgra, path, error)) return false;
  try {
    out.data.resize(size_t(out.rowBytes()) * size_t(out.height));
  } catch (const std::bad_alloc&) {
    error = path + ": out of memory";
    return false;
  }
  const size_t pixels = size_t(out.width) * size_t(out.height), planes = size_t(out.planes);
  for (size_t p = 0; p < pixels; ++p) {
    const uint8_t* from = &bgra[4 * p];
    uint8_t* to = &out.data[planes * p];
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
    if (planes == 4) to[3] = from[3];
  }
  error.clear();
  return true;
}

// 16-bit samples as the codecs hand them over (0..65535, this machine's
// byte order) to host samples, in place.
void wicToHost16(std::vector<uint8_t>& data) {
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const uint16_t h = fileToHost16(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8);
    data[i] = uint8_t(h);
    data[i + 1] = uint8_t(h >> 8);
  }
}

// The data a file of this kind can hold for its declared pixels.
bool sizeBelievable(const OpenedFrame& opened, uint64_t ratio, const std::string& path, std::string& error) {
  const FrameLayout& l = opened.layout;
  const uint64_t declared = (uint64_t{l.width} * l.bitsPerPixel + 7) / 8 * l.height;
  return declaredDataFits(declared, fileBytes(path), ratio, l.width, l.height, path, error);
}

bool readColour(const std::string& path, Image& image, uint64_t ratio, std::string& error) {
  ComScope com;
  OpenedFrame opened;
  if (!openFrame(path, opened, error)) return false;
  const FrameLayout& l = opened.layout;
  if (isCmyk(l.format)) {
    error = path + ": CMYK images are not supported (convert it to RGB)";
    return false;
  }
  if (!imageSizeAllowed(l.width, l.height, path, error) || !sizeBelievable(opened, ratio, path, error)) return false;
  Image out;
  out.width = int32_t(l.width);
  out.height = int32_t(l.height);
  out.planes = l.alpha ? 4 : 3;
  out.sixteenBit = l.channels > 0 && l.bitsPerPixel / l.channels > 8;
  // 16-bit gray is taken as it is and widened here: the system's converter
  // need not offer every 16-bit layout.
  const bool gray16 = isFormat(l.format, GUID_WICPixelFormat16bppGray);
  const GUID target = gray16 ? GUID_WICPixelFormat16bppGray
                      : out.sixteenBit ? (l.alpha ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat48bppRGB)
                                       : (l.alpha ? GUID_WICPixelFormat32bppRGBA : GUID_WICPixelFormat24bppRGB);
  const size_t readRowBytes = gray16 ? size_t(l.width) * 2 : size_t(out.rowBytes());
  if (!copyConverted(opened, target, readRowBytes, out.data, path, error) &&
      (out.sixteenBit || !copyThroughBgra(opened, out, path, error)))
    return false;
  if (gray16) {
    try {
      out.data.resize(size_t(out.rowBytes()) * out.height);
    } catch (const std::bad_alloc&) {
      error = path + ": out of memory";
      return false;
    }
    expandGrayRow(out.data.data(), size_t(out.width) * size_t(out.height), 1, 2);
  }
  if (out.sixteenBit) wicToHost16(out.data);
  image = std::move(out);
  return true;
}

// Host rows in the layout a WIC encoder takes: BGR(A) at 8 bits, RGB(A) at
// 16 bits with samples 0..65535.
void wicRows(const Image& image, uint32_t top, uint32_t rows, bool reduceTo8, std::vector<uint8_t>& out) {
  const size_t pixels = size_t(image.width) * rows;
  const size_t planes = size_t(image.planes);
  const uint8_t* src = image.data.data() + size_t(image.rowBytes()) * top;
  if (image.sixteenBit && !reduceTo8) {
    out.resize(pixels * planes * 2);
    for (size_t i = 0; i < pixels * planes; ++i) {
      const uint16_t v = hostToFile16(uint32_t(src[2 * i]) | uint32_t(src[2 * i + 1]) << 8);
      out[2 * i] = uint8_t(v);
      out[2 * i + 1] = uint8_t(v >> 8);
    }
    return;
  }
  const size_t outPlanes = reduceTo8 ? 3 : planes;  // JPEG: no alpha
  out.resize(pixels * outPlanes);
  for (size_t p = 0; p < pixels; ++p) {
    for (size_t c = 0; c < outPlanes; ++c) {
      const size_t from = c < 3 ? 2 - c : c;  // RGB to BGR
      const size_t i = p * planes + from;
      out[p * outPlanes + c] =
          image.sixteenBit ? host16To8(uint32_t(src[2 * i]) | uint32_t(src[2 * i + 1]) << 8) : src[i];
    }
  }
}

// Whether this system's PNG encoder takes 16-bit samples in memory order as
// documented. Wine's writes them to the file unswapped (its decoder is
// right), so a one-pixel file is written and read back once to tell.
bool pngEncoderSwapsSixteenBitSamples(IWICImagingFactory* factory) {
  static const int answer = [factory] {
    const uint8_t pixel[6] = {0x34, 0x12, 0, 0, 0xFF, 0xFF};  // red 0x1234
    uint8_t file[4096] = {};
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    WICPixelFormatGUID format = GUID_WICPixelFormat48bppRGB;
    if (FAILED(factory->CreateStream(stream.receive())) || FAILED(stream->InitializeFromMemory(file, sizeof file)) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.receive())) ||
        FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.receive(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(1, 1)) || FAILED(frame->SetPixelFormat(&format)) ||
        FAILED(frame->WritePixels(1, 6, 6, const_cast<uint8_t*>(pixel))) || FAILED(frame->Commit()) ||
        FAILED(encoder->Commit()))
      return 1;
    ComPtr<IWICStream> readBack;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> decoded;
    uint8_t back[6] = {};
    const WICRect one = {0, 0, 1, 1};
    if (FAILED(factory->CreateStream(readBack.receive())) ||
        FAILED(readBack->InitializeFromMemory(file, sizeof file)) ||
        FAILED(factory->CreateDecoderFromStream(readBack.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                decoder.receive())) ||
        FAILED(decoder->GetFrame(0, decoded.receive())) || FAILED(decoded->CopyPixels(&one, 6, 6, back)))
      return 1;
    return back[0] == 0x34 && back[1] == 0x12 ? 1 : 0;
  }();
  return answer != 0;
}

bool writeWith(const GUID& container, const std::string& path, const Image& image, std::string& error) {
  ComScope com;
  ComPtr<IWICImagingFactory> factory;
  if (!createFactory(factory, error)) return false;
  const bool jpeg = IsEqualGUID(container, GUID_ContainerFormatJpeg) != FALSE;
  const bool reduceTo8 = jpeg;
  const bool sixteen = image.sixteenBit && !reduceTo8;
  const bool alpha = image.planes == 4 && !jpeg;
  WICPixelFormatGUID format = sixteen ? (alpha ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat48bppRGB)
                                      : (alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR);
  const GUID wanted = format;
  const std::string cannotWrite = "cannot write " + path;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  if (failed(factory->CreateStream(stream.receive()), cannotWrite, error) ||
      failed(stream->InitializeFromFilename(widePath(path).c_str(), GENERIC_WRITE), "cannot create " + path, error) ||
      failed(factory->CreateEncoder(container, nullptr, encoder.receive()), cannotWrite, error) ||
      failed(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), cannotWrite, error) ||
      failed(encoder->CreateNewFrame(frame.receive(), options.receive()), cannotWrite, error))
    return false;
  if (jpeg && options) {
    PROPBAG2 name = {};
    name.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    value.fltVal = kJpegQuality;
    options->Write(1, &name, &value);
  }
  if (failed(frame->Initialize(options.get()), cannotWrite, error) ||
      failed(frame->SetSize(UINT(image.width), UINT(image.height)), cannotWrite, error) ||
      failed(frame->SetPixelFormat(&format), cannotWrite, error))
    return false;
  if (!IsEqualGUID(format, wanted)) {
    error = cannotWrite + ": the Windows encoder does not take this pixel layout";
    return false;
  }
  const bool swapSamples = sixteen && IsEqualGUID(container, GUID_ContainerFormatPng) &&
                           !pngEncoderSwapsSixteenBitSamples(factory.get());
  std::vector<uint8_t> band;
  try {
    for (uint32_t top = 0; top < uint32_t(image.height); top += kBandRows) {
      const uint32_t rows = std::min<uint32_t>(kBandRows, uint32_t(image.height) - top);
      wicRows(image, top, rows, reduceTo8, band);
      if (swapSamples)
        for (size_t i = 0; i + 1 < band.size(); i += 2) std::swap(band[i], band[i + 1]);
      const UINT stride = UINT(band.size() / rows);
      if (failed(frame->WritePixels(rows, stride, UINT(band.size()), band.data()), cannotWrite, error)) return false;
    }
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  return !failed(frame->Commit(), cannotWrite, error) && !failed(encoder->Commit(), cannotWrite, error);
}

}  // namespace

bool readPng(const std::string& path, Image& image, std::string& error) {
  return readColour(path, image, kDeflateRatio, error);
}

bool readTiff(const std::string& path, Image& image, std::string& error) {
  return readColour(path, image, kDeflateRatio, error);
}

bool readJpeg(const std::string& path, Image& image, std::string& error) {
  return readColour(path, image, kJpegRatio, error);
}

bool readPngGray(const std::string& path, GrayImage& mask, std::string& error) {
  ComScope com;
  OpenedFrame opened;
  if (!openFrame(path, opened, error)) return false;
  const FrameLayout& l = opened.layout;
  if (!isGrayFormat(l.format)) {
    error = path + ": a mask must be a gray image";
    return false;
  }
  if (!imageSizeAllowed(l.width, l.height, path, error) || !sizeBelievable(opened, kDeflateRatio, path, error))
    return false;
  GrayImage out;
  out.width = int32_t(l.width);
  out.height = int32_t(l.height);
  if (!copyConverted(opened, GUID_WICPixelFormat8bppGray, l.width, out.data, path, error)) return false;
  mask = std::move(out);
  return true;
}

bool writePng(const std::string& path, const Image& image, std::string& error) {
  return writeWith(GUID_ContainerFormatPng, path, image, error);
}

bool writeTiff(const std::string& path, const Image& image, std::string& error) {
  return writeWith(GUID_ContainerFormatTiff, path, image, error);
}

bool writeJpeg(const std::string& path, const Image& image, std::string& error) {
  return writeWith(GUID_ContainerFormatJpeg, path, image, error);
}

}  // namespace lumivex

// JPEG through libjpeg(-turbo). Errors leave by longjmp, so the functions
// that call setjmp hold only plain C data.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "imageio/codecs/codec_limits.h"
#include "imageio/codecs/codecs.h"
#include "imageio/image_limits.h"
#include "imageio/sample_rows.h"

namespace lumivex {

namespace {

constexpr int kJpegQuality = 95;

struct JpegError {
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
};

void onJpegError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

void onJpegMessage(j_common_ptr) {}

// libjpeg only warns about corrupt data (and fills a truncated file with
// gray): every such warning ends the read as an error, at once, so that no
// made-up pixels are written out and no memory goes to rows the file lacks.
void onJpegEmit(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  err->truncated = cinfo->err->msg_code == JWRN_JPEG_EOF;
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

// Whole-image buffers (progressive and multi-scan files) above this and above
// what the file's size allows are refused instead of allocated.
constexpr uint64_t kJpegMemoryFloor = uint64_t{256} << 20;
constexpr uint64_t kJpegRatio = 1024;

struct JpegReader {
  jpeg_decompress_struct cinfo;
  JpegError err;
  FILE* file = nullptr;
  bool created = false;
  ~JpegReader() {
    if (created) jpeg_destroy_decompress(&cinfo);
    if (file) std::fclose(file);
  }
};

struct JpegWriter {
  jpeg_compress_struct cinfo;
  JpegError err;
  FILE* file = nullptr;
  bool created = false;
  ~JpegWriter() {
    if (created) jpeg_destroy_compress(&cinfo);
    if (file) std::fclose(file);
  }
};

bool readJpegHeader(JpegReader& r) {
  r.cinfo.err = jpeg_std_error(&r.err.base);
  r.err.base.error_exit = onJpegError;
  r.err.base.output_message = onJpegMessage;
  r.err.base.emit_message = onJpegEmit;
  r.err.message[0] = 0;
  r.err.truncated = false;
  if (setjmp(r.err.jump)) return false;
  jpeg_create_decompress(&r.cinfo);
  r.created = true;
  const uint64_t fileBytes = fileSizeOf(r.file);
  const uint64_t cap = std::max(kJpegMemoryFloor, std::min<uint64_t>(fileBytes, LONG_MAX / kJpegRatio) * kJpegRatio);
  r.cinfo.mem->max_memory_to_use = long(std::min<uint64_t>(cap, LONG_MAX));
  jpeg_stdio_src(&r.cinfo, r.file);
  jpeg_read_header(&r.cinfo, TRUE);
  r.cinfo.out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(&r.cinfo);
  return true;
}

bool startJpegPixels(JpegReader& r) {
  if (setjmp(r.err.jump)) return false;
  jpeg_start_decompress(&r.cinfo);
  return true;
}

bool readJpegRow(JpegReader& r, uint8_t* row) {
  if (setjmp(r.err.jump)) return false;
  JSAMPROW rows = row;
  jpeg_read_scanlines(&r.cinfo, &rows, 1);
  return true;
}

bool finishJpegPixels(JpegReader& r) {
  if (setjmp(r.err.jump)) return false;
  jpeg_finish_decompress(&r.cinfo);
  return true;
}

// Rows are stored as they are decoded: memory follows the data present.
bool readJpegPixels(JpegReader& r, std::vector<uint8_t>& pixels, size_t rowBytes) {
  if (!startJpegPixels(r)) return false;
  while (r.cinfo.output_scanline < r.cinfo.output_height)
    if (!readJpegRow(r, appendRow(pixels, rowBytes))) return false;
  return finishJpegPixels(r);
}

std::string jpegFailure(const JpegReader& r, const std::string& path) {
  if (r.err.truncated) return path + ": JPEG file is truncated (its image data ends early)";
  if (r.err.base.msg_code == JERR_NO_BACKING_STORE)
    return path + ": declares " + std::to_string(r.cinfo.image_width) + "x" + std::to_string(r.cinfo.image_height) +
           " pixels, more than its data can hold (truncated or corrupt)";
  return path + ": corrupt JPEG: " + r.err.message;
}

// Converts each row to 8-bit RGB in rowBuffer before handing it over.
bool writeJpegPixels(JpegWriter& w, const Image& image, uint8_t* rowBuffer) {
  w.cinfo.err = jpeg_std_error(&w.err.base);
  w.err.base.error_exit = onJpegError;
  w.err.base.output_message = onJpegMessage;
  w.err.message[0] = 0;
  w.err.truncated = false;
  if (setjmp(w.err.jump)) return false;
  jpeg_create_compress(&w.cinfo);
  w.created = true;
  jpeg_stdio_dest(&w.cinfo, w.file);
  w.cinfo.image_width = JDIMENSION(image.width);
  w.cinfo.image_height = JDIMENSION(image.height);
  w.cinfo.input_components = 3;
  w.cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&w.cinfo);
  jpeg_set_quality(&w.cinfo, kJpegQuality, TRUE);
  jpeg_start_compress(&w.cinfo, TRUE);
  const size_t rowBytes = size_t(image.rowBytes());
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* src = image.data.data() + rowBytes * size_t(y);
    for (int32_t x = 0; x < image.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        size_t i = size_t(x) * size_t(image.planes) + size_t(c);
        rowBuffer[size_t(x) * 3 + size_t(c)] =
            image.sixteenBit ? host16To8(uint32_t(src[2 * i]) | uint32_t(src[2 * i + 1]) << 8) : src[i];
      }
    }
    JSAMPROW row = rowBuffer;
    jpeg_write_scanlines(&w.cinfo, &row, 1);
  }
  jpeg_finish_compress(&w.cinfo);
  return true;
}

}  // namespace

bool readJpeg(const std::string& path, Image& image, std::string& error) {
  JpegReader r;
  r.file = std::fopen(path.c_str(), "rb");
  if (!r.file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!readJpegHeader(r)) {
    error = jpegFailure(r, path);
    return false;
  }
  if (!imageSizeAllowed(r.cinfo.output_width, r.cinfo.output_height, path, error)) return false;
  if (r.cinfo.output_components != 3) {
    error = path + ": unsupported JPEG layout";
    return false;
  }
  Image out;
  out.width = int32_t(r.cinfo.output_width);
  out.height = int32_t(r.cinfo.output_height);
  out.planes = 3;
  try {
    if (!readJpegPixels(r, out.data, size_t(out.rowBytes()))) {
      error = jpegFailure(r, path);
      return false;
    }
  } catch (const std::bad_alloc&) {
    error = path + ": out of memory";
    return false;
  }
  image = std::move(out);
  return true;
}

bool writeJpeg(const std::string& path, const Image& image, std::string& error) {
  std::vector<uint8_t> rowBuffer;
  try {
    rowBuffer.resize(size_t(image.width) * 3);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  JpegWriter w;
  w.file = std::fopen(path.c_str(), "wb");
  if (!w.file) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!writeJpegPixels(w, image, rowBuffer.data())) {
    error = path + ": " + w.err.message;
    return false;
  }
  FILE* file = w.file;
  w.file = nullptr;
  bool failed = std::ferror(file) != 0;
  failed = std::fclose(file) != 0 || failed;
  if (failed) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace lumivex

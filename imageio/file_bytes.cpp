#include "imageio/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace lumivex {

namespace {

struct FileCloser {
  FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

}  // namespace

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  FileCloser file{std::fopen(path.c_str(), "rb")};
  if (!file.f) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  bytes.clear();
  uint8_t chunk[1 << 16];
  try {
    for (;;) {
      size_t got = std::fread(chunk, 1, sizeof chunk, file.f);
      bytes.insert(bytes.end(), chunk, chunk + got);
      if (got < sizeof chunk) break;
    }
  } catch (const std::bad_alloc&) {
    error = "out of memory reading " + path;
    return false;
  }
  if (std::ferror(file.f)) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) error = "cannot write " + path;
  return ok;
}

}  // namespace lumivex

#include "imageio/file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/huge_pages.h"

namespace lumivex {

namespace {

struct FileCloser {
  FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

}  // namespace

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   const BytesNeeded& needed) {
  FileCloser file{std::fopen(path.c_str(), "rb")};
  if (!file.f) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  bytes.clear();
  uint8_t chunk[1 << 16];
  try {
    for (uint64_t wanted = needed(bytes); bytes.size() < wanted; wanted = needed(bytes)) {
      const size_t ask = size_t(std::min<uint64_t>(sizeof chunk, wanted - bytes.size()));
      const size_t got = std::fread(chunk, 1, ask, file.f);
      reserveHugePages(bytes, bytes.size() + got);
      bytes.insert(bytes.end(), chunk, chunk + got);
      if (got < ask) break;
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

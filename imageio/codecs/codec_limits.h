#pragma once
// What a compressed file can hold: a decoder must not allocate for rows that
// its file cannot contain, and stores rows as it decodes them so that memory
// follows the data really present.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/huge_pages.h"

namespace lumivex {

// Deflate packs at most about 1032 bytes into one.
constexpr uint64_t kDeflateRatio = 1032;

// Bytes of a regular file; 0 when unknown (a pipe or a device).
inline uint64_t fileSizeOf(FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return uint64_t(info.st_size);
}

inline uint64_t fileSizeOfPath(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return uint64_t(info.st_size);
}

// False, with the reason, when a file of fileBytes bytes cannot hold
// declaredBytes of data at a compression of at most `ratio` to one.
inline bool declaredDataFits(uint64_t declaredBytes, uint64_t fileBytes, uint64_t ratio, int64_t width, int64_t height,
                             const std::string& path, std::string& error) {
  if (fileBytes == 0 || declaredBytes / ratio <= fileBytes) return true;
  error = path + ": declares " + std::to_string(width) + "x" + std::to_string(height) + " pixels, more than its " +
          std::to_string(fileBytes) + " bytes can hold (truncated or corrupt)";
  return false;
}

// Room for one more row at the end of data; throws std::bad_alloc.
inline uint8_t* appendRow(std::vector<uint8_t>& data, size_t rowBytes) {
  resizeHugePages(data, data.size() + rowBytes);
  return data.data() + data.size() - rowBytes;
}

}  // namespace lumivex

#pragma once
// Whole-file reads and writes with a one-line reason on failure.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumivex {

// Reads until the end of the file or until `needed` (asked again after each
// chunk with what has been read so far) says that enough is there; what
// follows is not read. A file cannot make a reader take more memory than its
// own format can use (a device such as /dev/zero ends when enough is read).
using BytesNeeded = std::function<uint64_t(const std::vector<uint8_t>&)>;
inline uint64_t wholeFile(const std::vector<uint8_t>&) { return UINT64_MAX; }
// A fixed bound: a file longer than `size` is read as size + 1 bytes.
inline BytesNeeded atMost(uint64_t size) {
  return [size](const std::vector<uint8_t>&) { return size + 1; };
}
bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   const BytesNeeded& needed = wholeFile);
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace lumivex

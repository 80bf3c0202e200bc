#pragma once
// The readers take file names: each input becomes a file of its own in the
// temporary folder, named with the extension the reader is chosen by.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace lumivex {

class FuzzFile {
 public:
  FuzzFile(const uint8_t* data, size_t size, const char* extension)
      : path_("/tmp/lumivex-fuzz-" + std::to_string(getpid()) + "." + extension) {
    if (FILE* f = std::fopen(path_.c_str(), "wb")) {
      if (size) std::fwrite(data, 1, size, f);
      std::fclose(f);
    }
  }
  ~FuzzFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace lumivex

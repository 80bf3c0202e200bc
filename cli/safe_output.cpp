#include "cli/safe_output.h"

#include <chrono>
#include <cstdio>
#include <random>

#ifdef _WIN32
#include <windows.h>
#endif

namespace lumivex {

namespace {

bool replaceFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

std::string temporaryNameNextTo(const std::string& path) {
  const std::string folder = folderOf(path);
  const std::string name = path.substr(folder.size());
  std::random_device random;
  char tag[16];
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::snprintf(tag, sizeof tag, "%08x", unsigned(random()) ^ unsigned(now));
  return folder + "." + name + "." + tag + ".tmp";
}

}  // namespace

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool folderAcceptsFiles(const std::string& folder, std::string& error) {
  std::string base = folder;
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  const std::string probe = temporaryNameNextTo(base + "lumivex-probe");
  std::FILE* file = std::fopen(probe.c_str(), "wb");
  if (!file) {
    std::string shown = folder.empty() ? std::string(".") : folder;
    if (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
    error = "cannot create files in " + shown;
    return false;
  }
  std::fclose(file);
  std::remove(probe.c_str());
  return true;
}

bool writeImageSafely(const std::string& path, ImageFormat format, const Image& image, std::string& error) {
  const std::string temporary = temporaryNameNextTo(path);
  if (!writeImage(temporary, format, image, error)) {
    std::remove(temporary.c_str());
    // Name the file the user asked for, not the temporary one.
    const size_t at = error.find(temporary);
    if (at != std::string::npos) error.replace(at, temporary.size(), path);
    return false;
  }
  if (!replaceFile(temporary, path)) {
    std::remove(temporary.c_str());
    error = "cannot create " + path;
    return false;
  }
  return true;
}

}  // namespace lumivex

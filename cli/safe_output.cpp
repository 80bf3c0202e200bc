#include "cli/safe_output.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>

#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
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

// The temporary file being written, for the signal handler: a fixed buffer,
// since a handler may not allocate.
char gTemporary[4096];
volatile std::sig_atomic_t gWriting = 0;

extern "C" void removeTemporaryAndEnd(int signal) {
  if (gWriting) {
#ifdef _WIN32
    DeleteFileA(gTemporary);
#else
    unlink(gTemporary);
#endif
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// While it lives, SIGINT and SIGTERM remove the temporary file before they
// end the program as they otherwise would.
class TemporaryGuard {
 public:
  explicit TemporaryGuard(const std::string& temporary) {
    std::snprintf(gTemporary, sizeof gTemporary, "%s", temporary.c_str());
    gWriting = temporary.size() < sizeof gTemporary;
    oldInterrupt_ = std::signal(SIGINT, removeTemporaryAndEnd);
    oldTerminate_ = std::signal(SIGTERM, removeTemporaryAndEnd);
  }
  ~TemporaryGuard() {
    std::signal(SIGINT, oldInterrupt_);
    std::signal(SIGTERM, oldTerminate_);
    gWriting = 0;
  }
  TemporaryGuard(const TemporaryGuard&) = delete;
  TemporaryGuard& operator=(const TemporaryGuard&) = delete;

 private:
  void (*oldInterrupt_)(int);
  void (*oldTerminate_)(int);
};

// Names the file the user asked for, not the temporary one, everywhere in a message.
void nameUsersFile(std::string& error, const std::string& temporary, const std::string& path) {
  for (size_t at = error.find(temporary); at != std::string::npos; at = error.find(temporary, at + path.size()))
    error.replace(at, temporary.size(), path);
}

}  // namespace

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool folderAcceptsFiles(const std::string& folder, std::string& error) {
  std::string shown = folder.empty() ? std::string(".") : folder;
  if (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
  // Asked of the system rather than tried with a file, so that an interrupt
  // can never leave a probe behind.
  struct stat info;
  const bool isFolder = stat(shown.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFDIR;
#ifdef _WIN32
  const bool writable = isFolder && _access(shown.c_str(), 2) == 0;
#else
  const bool writable = isFolder && access(shown.c_str(), W_OK) == 0;
#endif
  if (!writable) error = "cannot create files in " + shown;
  return writable;
}

bool writeImageSafely(const std::string& path, ImageFormat format, const Image& image, std::string& error) {
  const std::string temporary = temporaryNameNextTo(path);
  const TemporaryGuard guard(temporary);
  if (!writeImage(temporary, format, image, error)) {
    std::remove(temporary.c_str());
    nameUsersFile(error, temporary, path);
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

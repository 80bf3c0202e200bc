#pragma once
// Drives the built Lumivex2Setup.exe under Wine: host registry keys seeded
// and reset in both hives and both registry views, folders and files in the
// prefix, runs with exit codes, and screen captures of its window.
#include <windows.h>

#include <string>
#include <vector>

namespace lumivex::setup::test {

// Windows path of a build file (Wine shows the Unix root as Z:).
std::string buildPath(const std::string& relative);
std::string setupProgram();
std::string moduleX32();
std::string moduleX64();

// Registry. view is 0 (this 32-bit process's own view), KEY_WOW64_64KEY or KEY_WOW64_32KEY.
void setString(HKEY hive, REGSAM view, const std::string& key, const std::string& name, const std::string& text);
// A REG_SZ value of exactly these bytes (no terminator added).
void setRawString(HKEY hive, REGSAM view, const std::string& key, const std::string& name, const std::string& bytes);
bool readString(HKEY hive, REGSAM view, const std::string& key, const std::string& name, std::string& text);
bool keyExists(HKEY hive, REGSAM view, const std::string& key);
void deleteTree(HKEY hive, REGSAM view, const std::string& key);
// Every host key the discovery reads, in both hives and views, the maker's
// folder values, and the uninstall entry.
void resetHostKeys();

// Files.
void makeFolders(const std::string& path);  // with its parents
void removeTree(const std::string& path);
bool fileExists(const std::string& path);
bool folderExists(const std::string& path);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
std::vector<std::string> filesIn(const std::string& folder);  // names, without . and ..
std::string lowerCase(std::string text);
// A loadable 32-bit module that differs from the built one: the built module
// with bytes appended, as an older build would differ.
std::string olderModule();

// Starts the setup with a command line; runSetup waits for its exit code.
struct SetupRun {
  PROCESS_INFORMATION process = {};
  DWORD wait(DWORD ms = 300000);
  ~SetupRun();
};
void startSetup(SetupRun& run, const std::string& arguments);
DWORD runSetup(const std::string& arguments);
// The same, with what the setup writes on its error stream.
DWORD runSetup(const std::string& arguments, std::string& errors);

// The setup's dialog window once it is shown, or null after timeoutMs.
HWND waitForSetupWindow(DWORD timeoutMs);
// A window of the process other than `besides` whose static text contains text.
HWND waitForMessageBox(const char* text, DWORD timeoutMs);
std::string messageBoxText(HWND box);

// Client area of a window as 0x00RRGGBB pixels, read from the screen.
struct Capture {
  int width = 0, height = 0;
  std::vector<unsigned> pixels;
  unsigned at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool save(const std::string& bmpPath) const;
};
Capture captureClient(HWND window);

// Bitmap resource id of a module as 0x00RRGGBB pixels.
Capture loadBitmapResource(const std::string& module, int id);

// True when the capture shows the bitmap's non-white pixels at (x, y).
bool showsSprite(const Capture& screen, const Capture& sprite, int x, int y);

}  // namespace lumivex::setup::test

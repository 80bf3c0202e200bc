#include "setup_support.h"

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

namespace lumivex::setup::test {

namespace {

std::string windowsPath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path[0] == '\\' ? "Z:" + path : path;
}

HKEY openForWrite(HKEY hive, REGSAM view, const std::string& key) {
  HKEY opened = nullptr;
  RegCreateKeyExA(hive, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &opened, nullptr);
  return opened;
}

}  // namespace

std::string buildPath(const std::string& relative) { return windowsPath(std::string(LUMIVEX_BINARY_DIR) + "/" + relative); }
std::string setupProgram() { return buildPath("setup/Lumivex2Setup.exe"); }
std::string moduleX32() { return windowsPath(LUMIVEX_MODULE_X32); }
std::string moduleX64() { return windowsPath(LUMIVEX_MODULE_X64); }

void setString(HKEY hive, REGSAM view, const std::string& key, const std::string& name, const std::string& text) {
  setRawString(hive, view, key, name, std::string(text.c_str(), text.size() + 1));
}

void setRawString(HKEY hive, REGSAM view, const std::string& key, const std::string& name, const std::string& bytes) {
  HKEY opened = openForWrite(hive, view, key);
  ASSERT_NE(opened, nullptr) << key;
  RegSetValueExA(opened, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                 static_cast<DWORD>(bytes.size()));
  RegCloseKey(opened);
}

bool readString(HKEY hive, REGSAM view, const std::string& key, const std::string& name, std::string& text) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(hive, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return false;
  char data[2048] = {};
  DWORD length = sizeof data - 1, type = 0;
  const LONG result = RegQueryValueExA(opened, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &length);
  RegCloseKey(opened);
  if (result != ERROR_SUCCESS || type != REG_SZ) return false;
  text.assign(data, strnlen(data, length));
  return true;
}

bool keyExists(HKEY hive, REGSAM view, const std::string& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(hive, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

void deleteTree(HKEY hive, REGSAM view, const std::string& key) {
  const size_t slash = key.find_last_of('\\');
  HKEY parent = hive;
  std::string child = key;
  if (slash != std::string::npos) {
    if (RegOpenKeyExA(hive, key.substr(0, slash).c_str(), 0, KEY_ALL_ACCESS | view, &parent) != ERROR_SUCCESS) return;
    child = key.substr(slash + 1);
  }
  RegDeleteTreeA(parent, child.c_str());
  RegDeleteKeyA(parent, child.c_str());
  if (parent != hive) RegCloseKey(parent);
}

void resetHostKeys() {
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      for (const char* vendor : {"Software\\Adobe", "Software\\Corel", "Software\\Jasc", "Software\\Xara"})
        deleteTree(hive, view, vendor);
    }
    deleteTree(HKEY_LOCAL_MACHINE, view, "Software\\Vanterra");
    deleteTree(HKEY_LOCAL_MACHINE, view, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\fireworks.exe");
    deleteTree(HKEY_LOCAL_MACHINE, view, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vanterra Plugins");
  }
  deleteTree(HKEY_CLASSES_ROOT, 0, "PI3.Image");
  // The maker's user key keeps the filter's settings; only folder values go.
  HKEY maker = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vanterra", 0, KEY_ALL_ACCESS, &maker) == ERROR_SUCCESS) {
    for (const char* name : {"PluginsDir", "OldPluginsDir"}) RegDeleteValueA(maker, name);
    RegCloseKey(maker);
  }
}

void makeFolders(const std::string& path) {
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  CreateDirectoryA(path.c_str(), nullptr);
}

void removeTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string child = path + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        removeTree(child);
      else
        DeleteFileA(child.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

bool fileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool folderExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string readFile(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

std::string lowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

std::string olderModule() { return readFile(moduleX32()) + std::string("\0an older build", 15); }

DWORD SetupRun::wait(DWORD ms) {
  if (!process.hProcess) return 0xFFFFFFFF;
  if (WaitForSingleObject(process.hProcess, ms) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 10000);
    return 0xFFFFFFFE;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  return code;
}

SetupRun::~SetupRun() {
  if (!process.hProcess) return;
  if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 98);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

void startSetup(SetupRun& run, const std::string& arguments) {
  std::string line = "\"" + setupProgram() + "\" " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &run.process))
      << line;
}

DWORD runSetup(const std::string& arguments) {
  SetupRun run;
  startSetup(run, arguments);
  return run.wait();
}

DWORD runSetup(const std::string& arguments, std::string& errors) {
  const std::string errorFile = buildPath("setup/stderr.txt");
  CreateDirectoryA(buildPath("setup").c_str(), nullptr);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE file = CreateFileA(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  std::string line = "\"" + setupProgram() + "\" " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = file;
  SetupRun run;
  const bool started =
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &run.process);
  CloseHandle(file);
  EXPECT_TRUE(started) << line;
  const DWORD code = started ? run.wait() : DWORD(-1);
  errors = readFile(errorFile);
  return code;
}

HWND waitForSetupWindow(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    HWND window = FindWindowA("#32770", "Lumivex 2 Setup");
    if (window && IsWindowVisible(window)) {
      // Initialised and painted once.
      DWORD_PTR ignored;
      if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored)) {
        Sleep(1500);
        return window;
      }
    }
    Sleep(200);
  }
  return nullptr;
}

// Read from the window manager's copy: a message to another process's
// window would have its text marshalled.
std::string messageBoxText(HWND box) {
  wchar_t wide[1024] = {};
  const int length = InternalGetWindowText(GetDlgItem(box, 0xFFFF), wide, 1024);
  char text[2048] = {};
  WideCharToMultiByte(CP_ACP, 0, wide, length, text, sizeof text - 1, nullptr, nullptr);
  return text;
}

namespace {

struct BoxSearch {
  const char* text;
  HWND found;
};

BOOL CALLBACK findBox(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<BoxSearch*>(parameter);
  char className[32] = {};
  GetClassNameA(window, className, sizeof className);
  if (std::strcmp(className, "#32770") == 0 && IsWindowVisible(window) &&
      messageBoxText(window).find(search->text) != std::string::npos) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND waitForMessageBox(const char* text, DWORD timeoutMs) {
  BoxSearch search = {text, nullptr};
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(200);
  }
  return nullptr;
}

namespace {

Capture fromDc(HDC source, int x, int y, int width, int height) {
  Capture capture;
  capture.width = width;
  capture.height = height;
  capture.pixels.assign(static_cast<size_t>(width) * height, 0);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(source);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
  GdiFlush();
  const auto* p = static_cast<const unsigned*>(bits);
  for (size_t i = 0; i < capture.pixels.size(); ++i) capture.pixels[i] = p[i] & 0xFFFFFF;
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return capture;
}

}  // namespace

Capture captureClient(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  HDC screen = GetDC(nullptr);
  Capture capture = fromDc(screen, origin.x, origin.y, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  return capture;
}

Capture loadBitmapResource(const std::string& module, int id) {
  Capture capture;
  HMODULE library = LoadLibraryExA(module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!library) return capture;
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(library, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
  if (bitmap) {
    BITMAP size = {};
    GetObjectA(bitmap, sizeof size, &size);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    capture = fromDc(memory, 0, 0, size.bmWidth, size.bmHeight);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
  }
  FreeLibrary(library);
  return capture;
}

bool showsSprite(const Capture& screen, const Capture& sprite, int x, int y) {
  if (sprite.width == 0 || x + sprite.width > screen.width || y + sprite.height > screen.height) return false;
  for (int j = 0; j < sprite.height; ++j)
    for (int i = 0; i < sprite.width; ++i) {
      const unsigned pixel = sprite.at(i, j);
      if (pixel != 0xFFFFFF && screen.at(x + i, y + j) != pixel) return false;
    }
  return true;
}

bool Capture::save(const std::string& bmpPath) const {
  FILE* f = std::fopen(bmpPath.c_str(), "wb");
  if (!f) return false;
  const DWORD rowBytes = static_cast<DWORD>(width) * 3 + (4 - (width * 3) % 4) % 4;
  const DWORD imageBytes = rowBytes * height;
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + imageBytes;
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  std::fwrite(&file, sizeof file, 1, f);
  std::fwrite(&header, sizeof header, 1, f);
  std::vector<unsigned char> row(rowBytes, 0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const unsigned p = at(x, y);
      row[x * 3] = p & 0xFF;
      row[x * 3 + 1] = (p >> 8) & 0xFF;
      row[x * 3 + 2] = (p >> 16) & 0xFF;
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  std::fclose(f);
  return true;
}

}  // namespace lumivex::setup::test

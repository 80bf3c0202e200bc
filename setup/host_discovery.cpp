#include "setup/host_discovery.h"

#include <vector>

#include "setup/install_trace.h"

namespace lumivex::setup {

namespace {

// Value names and data are read with 256-byte buffers; one byte more keeps a
// string of exactly 256 bytes without its terminator readable.
constexpr DWORD kValueBytes = 256;
constexpr DWORD kSubkeyChars = 256;

}  // namespace

bool IsWindows64() {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  HMODULE kernel = GetModuleHandleA("kernel32");
  if (!kernel) return false;
  auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
  BOOL wow64 = FALSE;
  return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
}

bool folderExists(const std::string& folder) {
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void HostDiscovery::openKey(HKEY hive, const std::string& path, RegistryKey& key) const {
  const REGSAM access = view64_ ? KEY_READ | KEY_WOW64_64KEY : KEY_READ;
  if (RegOpenKeyExA(hive, path.c_str(), 0, access, key.receive()) != ERROR_SUCCESS) key.close();
}

void HostDiscovery::scanValues(HKEY hive, HKEY key, const std::string& keyPath, const char* productWord) {
  for (DWORD index = 0;; ++index) {
    char name[kValueBytes];
    char data[kValueBytes + 1];
    DWORD nameLength = kValueBytes;
    DWORD dataLength = kValueBytes;
    DWORD type = 0;
    const LONG result = RegEnumValueA(key, index, name, &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataLength);
    // A value too long for the buffers is skipped; the values after it still count.
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS) break;
    const bool isString = type == REG_SZ;
    const std::string text = isString ? registryStringText(data, dataLength) : std::string();
    const std::string valueName = registryStringText(name, nameLength);
    if (auto folder = acceptedHostFolder(keyPath, valueName, isString, text, productWord))
      AddHostFolder(*folder, originText(hive == HKEY_LOCAL_MACHINE, keyPath, valueName));
  }
}

// Depth-first: a key's values, then each subkey's whole subtree in turn.
// Subtrees nested deeper than the stack or with longer paths are skipped.
void HostDiscovery::scanHive(HKEY hive, const std::string& startPath, const char* productWord) {
  struct Level {
    DWORD subkeyIndex;
    size_t pathLength;
  };
  std::vector<Level> stack;
  std::string path = startPath;
  RegistryKey key;
  openKey(hive, path, key);
  if (!key) return;
  scanValues(hive, key.get(), path, productWord);
  DWORD subkeyIndex = 0;
  for (;;) {
    char name[kSubkeyChars];
    DWORD nameLength = kSubkeyChars;
    const LONG result =
        key ? RegEnumKeyExA(key.get(), subkeyIndex, name, &nameLength, nullptr, nullptr, nullptr, nullptr)
            : ERROR_NO_MORE_ITEMS;
    if (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
      const size_t childLength = path.size() + 1 + nameLength;
      if (result == ERROR_MORE_DATA || stack.size() >= kKeyWalkLevels || childLength > kKeyPathChars) {
        ++subkeyIndex;
        continue;
      }
      stack.push_back({subkeyIndex, path.size()});
      path += '\\';
      path.append(name, nameLength);
      openKey(hive, path, key);
      if (key) scanValues(hive, key.get(), path, productWord);
      subkeyIndex = 0;
      continue;
    }
    // No more subkeys, or a failure that ends them: back to the parent.
    key.close();
    if (stack.empty()) return;
    const Level parent = stack.back();
    stack.pop_back();
    path.resize(parent.pathLength);
    subkeyIndex = parent.subkeyIndex + 1;
    openKey(hive, path, key);
  }
}

void HostDiscovery::ScanHostKeys(const char* topKey, const char* vendorKey, const char* productWord) {
  const std::string start = std::string(topKey) + "\\" + vendorKey;
  scanHive(HKEY_CURRENT_USER, start, productWord);
  scanHive(HKEY_LOCAL_MACHINE, start, productWord);
}

std::optional<std::string> ReadAppFolder(HKEY hive, const char* key, const char* subkey) {
  RegistryKey opened;
  const std::string path = std::string(key) + "\\" + subkey;
  if (RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, opened.receive()) != ERROR_SUCCESS) return std::nullopt;
  char data[kValueBytes + 1];
  DWORD length = kValueBytes;
  DWORD type = 0;
  const LONG result = RegQueryValueExA(opened.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &length);
  if (result != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return appFolderFromCommand(registryStringText(data, length));
}

void HostDiscovery::traceFolder(const std::string& origin, const std::string& passed) {
  if (!trace_ || !trace_->active()) return;
  if (!traceHeaderWritten_) {
    trace_->raw("\r\n\r\n");
    trace_->line(IsWindows64() ? "Wow64" : "x(86)");
    traceHeaderWritten_ = true;
  }
  trace_->line(std::string(view64_ ? "x64 " : "x32 ") + origin + "  " + passed);
}

void HostDiscovery::AddHostFolder(const std::string& folder, const std::string& origin) {
  const auto passed = existingFolderForm(folder, folderExists);
  if (!passed) return;
  traceFolder(origin, *passed);
  if (const auto normalised = normaliseHostFolder(*passed)) list_.add(*normalised);
}

void HostDiscovery::DiscoverHostFolders() {
  ScanHostKeys("software", "vanterra", "");
  if (IsWindows64()) {
    view64_ = true;
    ScanHostKeys("software", "adobe", "photoshop");
    view64_ = false;
  }
  ScanHostKeys("software", "adobe", "photoshop");
  ScanHostKeys("software", "corel", "paint");
  ScanHostKeys("software", "jasc", "paint");
  ScanHostKeys("software", "xara", "xarax");
  if (auto folder = ReadAppFolder(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths",
                                  "fireworks.exe"))
    AddHostFolder(joinFolder(*folder, "plug-ins"), "appath");
  if (auto folder = ReadAppFolder(HKEY_CLASSES_ROOT, "PI3.Image", "shell\\open\\command"))
    AddHostFolder(joinFolder(*folder, "plugin"), "shell");
}

}  // namespace lumivex::setup

#include "setup/pending_deletions.h"

#include <windows.h>

#include <vector>

#include "platform/registry_key.h"

namespace lumivex::setup {

namespace {

const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingOperations[] = L"PendingFileRenameOperations";

std::wstring wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

// Sources are NT paths ("\??\C:\..."), sometimes with a leading '!'.
std::wstring dosPath(std::wstring source) {
  if (!source.empty() && source[0] == L'!') source.erase(0, 1);
  if (source.compare(0, 4, L"\\??\\") == 0) source.erase(0, 4);
  return source;
}

bool equalIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool coveredBy(const std::wstring& source, std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  if (source.size() < path.size()) return false;
  if (!equalIgnoringCase(source.substr(0, path.size()), path)) return false;
  return source.size() == path.size() || source[path.size()] == L'\\';
}

std::vector<std::wstring> strings(const std::vector<wchar_t>& data) {
  std::vector<std::wstring> out;
  size_t start = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] != L'\0') continue;
    out.emplace_back(data.data() + start, i - start);
    start = i + 1;
  }
  // A list ends with an empty string; so may an empty target, which counts.
  while (out.size() % 2 && !out.empty() && out.back().empty()) out.pop_back();
  return out;
}

}  // namespace

int cancelPendingDeletions(const std::string& path) {
  RegistryKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.receive()) !=
      ERROR_SUCCESS)
    return 0;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key.get(), kPendingOperations, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_MULTI_SZ || size == 0)
    return 0;
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key.get(), kPendingOperations, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS)
    return 0;
  data.resize(size / sizeof(wchar_t));
  const std::vector<std::wstring> entries = strings(data);
  const std::wstring ours = wide(path);
  std::wstring kept;
  int dropped = 0;
  for (size_t i = 0; i + 1 < entries.size(); i += 2) {
    if (coveredBy(dosPath(entries[i]), ours)) {
      ++dropped;
      continue;
    }
    kept += entries[i] + L'\0' + entries[i + 1] + L'\0';
  }
  if (dropped == 0) return 0;
  if (kept.empty()) {
    RegDeleteValueW(key.get(), kPendingOperations);
  } else {
    kept += L'\0';
    RegSetValueExW(key.get(), kPendingOperations, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                   static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
  }
  return dropped;
}

}  // namespace lumivex::setup

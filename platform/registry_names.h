#pragma once
// The registry names every program of this product shares, each spelled once:
// the maker's key and the filter's key beneath it (HKEY_CURRENT_USER), and the
// setup program's uninstall entry (HKEY_LOCAL_MACHINE, 32-bit view). Joined
// at compile time, so each piece is written once.

#define LUMIVEX_MAKER_KEY "Software\\Vanterra"
#define LUMIVEX_UNINSTALL_BELOW_SOFTWARE "Microsoft\\Windows\\CurrentVersion\\Uninstall"
#define LUMIVEX_UNINSTALL_ENTRY "Vanterra Plugins"

namespace lumivex {

constexpr char kMakerKeyPath[] = LUMIVEX_MAKER_KEY;
constexpr char kFilterKeyPath[] = LUMIVEX_MAKER_KEY "\\Lumivex2";

constexpr char kUninstallParentKey[] = "SOFTWARE\\" LUMIVEX_UNINSTALL_BELOW_SOFTWARE;
constexpr char kUninstallEntryName[] = LUMIVEX_UNINSTALL_ENTRY;
// Opened with KEY_WOW64_32KEY.
constexpr char kUninstallEntryKey[] = "SOFTWARE\\" LUMIVEX_UNINSTALL_BELOW_SOFTWARE "\\" LUMIVEX_UNINSTALL_ENTRY;
// The same entry by the 32-bit view's own path, as the canvas deletes it in
// the default view of either architecture.
constexpr char kUninstallEntryWow64Path[] =
    "SOFTWARE\\Wow6432Node\\" LUMIVEX_UNINSTALL_BELOW_SOFTWARE "\\" LUMIVEX_UNINSTALL_ENTRY "\\";

}  // namespace lumivex

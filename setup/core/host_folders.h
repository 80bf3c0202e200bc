#pragma once
// The text rules of host plug-in folder discovery: which registry values name
// a folder, how a found folder is tested and normalised, and the ordered list
// of unique folders that the setup offers.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex::setup {

constexpr size_t kHostFolderCapacity = 20;
constexpr size_t kHostFolderChars = 799;   // an 800-byte text
constexpr size_t kKeyPathChars = 400;      // longest key path the walk builds
constexpr size_t kKeyWalkLevels = 19;      // deepest nesting below the start key
constexpr size_t kOriginChars = 400;       // longest origin text of a trace line
constexpr size_t kLeadingTextCut = 390;    // texts are cut to this before leading non-letters go

// Letters of the 8-bit ANSI code page (Windows-1252), as the system's letter
// test sees them.
bool isAnsiLetter(unsigned char c);
// Only the letters A to Z change.
std::string asciiLower(std::string_view text);

// The text itself when it starts with a letter; otherwise cut to 390
// characters and stripped of everything before its first letter.
std::string stripLeadingNonLetters(std::string_view text);

// A registry string as stored: it ends at the returned length or at its first
// NUL, whichever comes first (no terminator, odd length or embedded NUL).
std::string registryStringText(const char* data, size_t returnedLength);

// The folder text of a registry value that names a host plug-in folder, or
// nothing. keyPath is the value's key path below the hive; an empty product
// word matches every key.
std::optional<std::string> acceptedHostFolder(std::string_view keyPath, std::string_view valueName, bool isString,
                                              std::string_view data, std::string_view productWord);

// "HKEY_CURRENT_USER " or "HKEY_LOCAL_MACHINE", the lower-cased key path and
// the value name, each followed by two blanks; at most 400 characters.
std::string originText(bool machineHive, std::string_view keyPath, std::string_view valueName);

// The program folder of a registry program path or command line
// ("\"C:\\Apps\\Pi3\\pi3.exe\" \"%1\"" gives "C:\\Apps\\Pi3\\"), or nothing.
std::optional<std::string> appFolderFromCommand(std::string_view command);

// Appends a component, with a backslash first unless the text ends with one.
std::string joinFolder(std::string_view folder, std::string_view component);

// "C:\\", "c:" and the like: a drive's root, never offered as a plug-in folder.
bool isDriveRoot(std::string_view text);

using FolderExists = std::function<bool(const std::string& folder)>;

// The form in which a found folder passes the existence test, or nothing.
// The text itself (one trailing backslash removed) when it names a folder;
// else without trailing quotes and blanks; else its parent folder with a
// trailing backslash, unless that parent is a drive root. A name is never cut
// inside a component ("Plug-ins2" does not become "Plug").
std::optional<std::string> existingFolderForm(std::string_view text, const FolderExists& exists);

// The normalised list text of a folder that passed the existence test, or
// nothing: ".." and "." resolved, lower-cased, cut before a path component that starts with the
// maker's name, ending with a backslash, capitalised after every non-letter.
// A drive root or a text longer than 799 characters gives nothing.
std::optional<std::string> normaliseHostFolder(std::string_view passed);

// The ordered, unique host folders, at most 20.
class HostFolderList {
 public:
  enum class Added { Stored, Duplicate, Full };
  Added add(const std::string& normalised);
  size_t count() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::string& operator[](size_t i) const { return entries_[i]; }
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

}  // namespace lumivex::setup

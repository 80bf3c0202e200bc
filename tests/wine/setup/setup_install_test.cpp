// Silent installation, its record and its removal with the built setup
// program: the right builds byte for byte, nothing made without a usable
// folder, old files kept while a program holds them, a working uninstall.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "setup_support.h"

namespace lumivex::setup::test {
namespace {

constexpr REGSAM k32 = KEY_WOW64_32KEY;
const std::string kRoot = "C:\\lvxinst";
const std::string kEntry = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vanterra Plugins";
const char kX32[] = "Lumivex2(X32).8bf";
const char kX64[] = "Lumivex2(X64).8bf";

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

DWORD entryNumber(const char* name) {
  DWORD number = 0xFFFFFFFF, size = sizeof number;
  HKEY entry = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEntry.c_str(), 0, KEY_READ | k32, &entry) != ERROR_SUCCESS) return number;
  RegGetValueA(entry, nullptr, name, RRF_RT_REG_DWORD, nullptr, &number, &size);
  RegCloseKey(entry);
  return number;
}

std::string setupCopy() {
  char programs[MAX_PATH] = {};
  GetEnvironmentVariableA("ProgramFiles", programs, sizeof programs);  // the 32-bit one in a 32-bit process
  return std::string(programs) + "\\Vanterra\\Lumivex2Setup.exe";
}

class SetupInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    resetHostKeys();
    removeTree(kRoot);
    DeleteFileA(setupCopy().c_str());
  }
  void TearDown() override {
    resetHostKeys();
    removeTree(kRoot);
  }
  // A host plug-in folder; the setup installs into its Vanterra subfolder.
  std::string hostFolder(const std::string& name) {
    const std::string path = kRoot + "\\" + name + "\\Plug-ins";
    makeFolders(path);
    return path;
  }
};

TEST_F(SetupInstall, WritesExactlyTheBuildsTheFolderTextChoosesAndUpgradesInPlace) {
  const std::string x32 = readFile(moduleX32()), x64 = readFile(moduleX64());
  ASSERT_GT(x32.size(), 10000u);
  ASSERT_GT(x64.size(), 10000u);
  struct Case {
    const char* host;
    bool wants32, wants64;
  } cases[] = {
      {"Ps (64 Bit)", false, true},
      {"Ps (x86)", true, false},
      {"Ps 2019", false, true},
      {"Ps", true, true},
  };
  std::vector<std::string> installed;
  for (const Case& c : cases) {
    const std::string target = hostFolder(c.host) + "\\Vanterra";
    ASSERT_EQ(runSetup("\"/D=" + target + "\" /S"), 0u) << c.host;
    std::vector<std::string> expected;
    if (c.wants32) expected.push_back(kX32);
    if (c.wants64) expected.push_back(kX64);
    // Only the chosen files, and no temporary file left beside them.
    EXPECT_EQ(sorted(filesIn(target)), sorted(expected)) << c.host;
    if (c.wants32) {
      EXPECT_TRUE(readFile(target + "\\" + kX32) == x32) << c.host;
    }
    if (c.wants64) {
      EXPECT_TRUE(readFile(target + "\\" + kX64) == x64) << c.host;
    }
    for (const std::string& name : expected) installed.push_back(target + "\\" + name);
  }

  // The entry lists the setup where Windows lists 32-bit programs, starting
  // the setup's own copy.
  std::string text;
  const struct {
    const char* name;
    std::string text;
  } entryTexts[] = {
      {"DisplayName", "Vanterra Plugins"},
      {"UninstallString", "\"" + setupCopy() + "\" /UNINSTALL"},
      {"DisplayVersion", "2.51"},
      {"Publisher", "Vanterra Plugins"},
      {"DisplayIcon", setupCopy() + ",0"},
      {"InstallLocation", kRoot + "\\Ps\\Plug-ins\\Vanterra\\"},
  };
  for (const auto& e : entryTexts) {
    EXPECT_TRUE(readString(HKEY_LOCAL_MACHINE, k32, kEntry, e.name, text)) << e.name;
    EXPECT_EQ(text, e.text) << e.name;
  }
  // In kilobytes: every module written and the setup's copy.
  const DWORD expectedKb = DWORD((2 * x32.size() + 3 * x64.size() + readFile(setupProgram()).size() + 1023) / 1024);
  EXPECT_EQ(entryNumber("EstimatedSize"), expectedKb);
  EXPECT_EQ(entryNumber("NoModify"), 1u);
  EXPECT_TRUE(readFile(setupCopy()) == readFile(setupProgram()));
  for (const std::string& file : installed) {
    EXPECT_TRUE(readString(HKEY_LOCAL_MACHINE, k32, kEntry + "\\Installed Files", file, text)) << file;
    EXPECT_EQ(text, "file");
  }

  // A second run replaces an old file in place and says so in its log.
  const std::string target = kRoot + "\\Ps\\Plug-ins\\Vanterra";
  writeFile(target + "\\" + kX64, "an older module");
  const std::string log = kRoot + "\\setup.log";
  // Unquoted, so the trailing backslash does not escape a quote.
  ASSERT_EQ(runSetup("/S /D=" + target + "\\ \"/LOG=" + log + "\""), 0u);
  EXPECT_TRUE(readFile(target + "\\" + kX64) == x64);
  EXPECT_EQ(sorted(filesIn(target)), sorted({kX32, kX64}));
  const std::string logText = readFile(log);
  EXPECT_NE(logText.find("installed " + target + "\\" + kX64), std::string::npos) << logText;
  EXPECT_NE(logText.find("exit 0"), std::string::npos) << logText;
}

TEST_F(SetupInstall, MakesNothingWithoutAUsableFolder) {
  // A folder whose parent is missing is not made, nor its parent.
  EXPECT_EQ(runSetup("/S \"/D=" + kRoot + "\\Missing\\Vanterra\""), 2u);
  EXPECT_FALSE(folderExists(kRoot + "\\Missing"));
  // A relative folder is refused before anything happens.
  EXPECT_EQ(runSetup("/S /D=Vanterra"), 5u);
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, k32, kEntry));
}

TEST_F(SetupInstall, KeepsEveryOldFileWhileARunningProgramHoldsOne) {
  // An older "module" that this process loads, as a running host would.
  const std::string target = hostFolder("Held") + "\\Vanterra";
  makeFolders(target);
  const std::string held = target + "\\" + kX32;
  const std::string old = olderModule();
  writeFile(held, old);
  HMODULE loaded = LoadLibraryA(held.c_str());
  ASSERT_NE(loaded, nullptr);

  const std::string log = kRoot + "\\held.log";
  EXPECT_EQ(runSetup("/S \"/D=" + target + "\" \"/LOG=" + log + "\""), 3u);
  // Neither build was written: the held one is unchanged, the other not made,
  // and no temporary file is left.
  EXPECT_TRUE(readFile(held) == old);
  EXPECT_EQ(filesIn(target), std::vector<std::string>{kX32});
  EXPECT_NE(readFile(log).find("in use " + held), std::string::npos) << readFile(log);
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, k32, kEntry));

  // Once the program lets go, the same command installs.
  FreeLibrary(loaded);
  EXPECT_EQ(runSetup("/S \"/D=" + target + "\""), 0u);
  EXPECT_TRUE(readFile(held) == readFile(moduleX32()));
}

TEST_F(SetupInstall, UninstallRemovesExactlyWhatWasInstalledAndTheEntry) {
  const std::string first = hostFolder("First") + "\\Vanterra";
  const std::string second = hostFolder("Second (x86)") + "\\Vanterra";
  ASSERT_EQ(runSetup("/S \"/D=" + first + "\""), 0u);
  ASSERT_EQ(runSetup("/S \"/D=" + second + "\""), 0u);
  // Something of the user's in one of the folders, and the filter's settings.
  writeFile(second + "\\notes.txt", "mine");
  setString(HKEY_CURRENT_USER, 0, "Software\\Vanterra\\Lumivex2", "Test Setting", "kept");

  // The entry has a subkey, so the deletion that every filter dialog and
  // setup start attempts (here in the 64-bit process's form) leaves it.
  HKEY machine64 = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                          0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &machine64),
            ERROR_SUCCESS);
  EXPECT_NE(RegDeleteKeyA(machine64, "Vanterra Plugins"), ERROR_SUCCESS);
  RegCloseKey(machine64);
  ASSERT_TRUE(keyExists(HKEY_LOCAL_MACHINE, k32, kEntry));

  EXPECT_EQ(runSetup("/UNINSTALL /S"), 0u);
  EXPECT_FALSE(folderExists(first));
  EXPECT_TRUE(folderExists(kRoot + "\\First\\Plug-ins"));
  EXPECT_EQ(filesIn(second), std::vector<std::string>{"notes.txt"});
  EXPECT_FALSE(fileExists(setupCopy()));
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, k32, kEntry));
  std::string text;
  EXPECT_TRUE(readString(HKEY_CURRENT_USER, 0, "Software\\Vanterra\\Lumivex2", "Test Setting", text));

  // Nothing left to remove.
  EXPECT_EQ(runSetup("/UNINSTALL /S"), 2u);
  HKEY filter = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vanterra\\Lumivex2", 0, KEY_ALL_ACCESS, &filter) == ERROR_SUCCESS) {
    RegDeleteValueA(filter, "Test Setting");
    RegCloseKey(filter);
  }
}

// A replace that fails halfway (the second target held by a running
// program) puts the first back: the old pair stays, nothing of the attempt
// is recorded, and an uninstall afterwards removes only what was ours.
TEST_F(SetupInstall, AFailedReplacePutsBackEveryReplacedFile) {
  const std::string first = hostFolder("First") + "\\Vanterra";
  ASSERT_EQ(runSetup("/S \"/D=" + first + "\""), 0u);

  const std::string target = hostFolder("Pair") + "\\Vanterra";  // gets x64, then x32
  makeFolders(target);
  const std::string old64 = "an older 64-bit module", old32 = olderModule();
  writeFile(target + "\\" + kX64, old64);
  writeFile(target + "\\" + kX32, old32);
  HMODULE held = LoadLibraryA((target + "\\" + kX32).c_str());
  ASSERT_NE(held, nullptr);
  const std::string log = kRoot + "\\pair.log";
  EXPECT_EQ(runSetup("/S \"/D=" + target + "\" \"/LOG=" + log + "\""), 3u);
  FreeLibrary(held);
  const std::string logText = readFile(log);
  EXPECT_NE(logText.find("installed " + target + "\\" + kX64), std::string::npos) << logText;
  EXPECT_NE(logText.find("restored " + target + "\\" + kX64), std::string::npos) << logText;
  EXPECT_TRUE(readFile(target + "\\" + kX64) == old64);
  EXPECT_TRUE(readFile(target + "\\" + kX32) == old32);
  EXPECT_EQ(sorted(filesIn(target)), sorted({kX32, kX64})) << "no temporary or backup file stays";
  std::string kind;
  EXPECT_FALSE(readString(HKEY_LOCAL_MACHINE, k32, kEntry + "\\Installed Files", target + "\\" + kX64, kind));

  EXPECT_EQ(runSetup("/UNINSTALL /S"), 0u);
  EXPECT_FALSE(folderExists(first));
  EXPECT_TRUE(readFile(target + "\\" + kX64) == old64);
  EXPECT_TRUE(readFile(target + "\\" + kX32) == old32);
}

TEST_F(SetupInstall, EveryFailureHasItsExitCodeAndSaysWhy) {
  const std::string log = kRoot + "\\codes.log";
  // A target that can never be written: a folder in the module's place.
  const std::string denied = hostFolder("Denied (x86)") + "\\Vanterra";
  makeFolders(denied + "\\" + kX32);
  struct Case {
    std::string args;
    DWORD code;
    std::string says;  // on the error stream, or in the log when it was given
  } cases[] = {
      {"/S /X", 5, "unknown argument /X"},
      {"/S \"/LOG=" + kRoot + "\\missing\\setup.log\"", 3, "cannot write the log"},
      {"/S /D=Vanterra \"/LOG=" + log + "\"", 5, "/D=Vanterra refused: not a full path"},
      {"/S /D=C: \"/LOG=" + log + "\"", 5, "/D=C: refused: not a full path"},
      {"/S \"/D=" + kRoot + "\\Ps\\..\\..\\..\\Vanterra\" \"/LOG=" + log + "\"", 5, "'..' leads above the root"},
      {"\"/LIST=" + kRoot + "\\missing\\list.txt\"", 3, "cannot write"},
      {"/S \"/D=" + denied + "\" \"/LOG=" + log + "\"", 3, "cannot write " + denied + "\\" + kX32 + " (access denied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    DeleteFileA(log.c_str());
    std::string errors;
    EXPECT_EQ(runSetup(c.args, errors), c.code);
    const std::string said = c.args.find("/LOG=" + log) != std::string::npos ? readFile(log) : errors;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
  EXPECT_TRUE(folderExists(denied + "\\" + kX32));
  EXPECT_FALSE(folderExists(kRoot + "\\Vanterra"));
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, k32, kEntry));
}

// The built module with a later version in its fixed version block.
std::string newerModule() {
  std::string bytes = readFile(moduleX32());
  const size_t block = bytes.find("\xBD\x04\xEF\xFE");
  EXPECT_NE(block, std::string::npos);
  if (block == std::string::npos) return bytes;
  bytes[block + 8 + 2] = 9;  // the major number, the upper half of the first word
  return bytes;
}

TEST_F(SetupInstall, ANewerModuleStaysUnlessForced) {
  const std::string target = hostFolder("Newer (x86)") + "\\Vanterra";
  makeFolders(target);
  const std::string newer = newerModule();
  writeFile(target + "\\" + kX32, newer);
  const std::string log = kRoot + "\\newer.log";
  EXPECT_EQ(runSetup("/S \"/D=" + target + "\" \"/LOG=" + log + "\""), 7u);
  EXPECT_TRUE(readFile(target + "\\" + kX32) == newer);
  EXPECT_NE(readFile(log).find("version 9.5.1.0 is there; this setup carries 2.5.1.0"), std::string::npos)
      << readFile(log);
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, k32, kEntry));
  EXPECT_EQ(runSetup("/S /FORCE \"/D=" + target + "\""), 0u);
  EXPECT_TRUE(readFile(target + "\\" + kX32) == readFile(moduleX32()));
}

TEST_F(SetupInstall, OnlyOneSetupRunsOnTheMachine) {
  HANDLE other = CreateMutexA(nullptr, TRUE, "Global\\Vanterra.Lumivex2.Setup.SingleInstance");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(runSetup("/S \"/D=" + hostFolder("Busy") + "\\Vanterra\""), 4u);
  ReleaseMutex(other);
  CloseHandle(other);
  EXPECT_FALSE(folderExists(kRoot + "\\Busy\\Plug-ins\\Vanterra"));
}

// The system's deletions due at the next restart, as sources.
const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

std::vector<std::string> pendingSources() {
  std::vector<char> data(1 << 16);
  DWORD size = DWORD(data.size());
  if (RegGetValueA(HKEY_LOCAL_MACHINE, kSessionManager, "PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr,
                   data.data(), &size) != ERROR_SUCCESS)
    return {};
  std::vector<std::string> sources;
  bool source = true;
  for (size_t at = 0; at < size && data[at];) {
    const std::string entry(data.data() + at);
    if (source) sources.push_back(lowerCase(entry));
    source = !source;
    at += entry.size() + 1;
    if (!source && at < size && data[at] == '\0') {  // an empty target
      source = true;
      ++at;
    }
  }
  return sources;
}

void setPending(const std::string& multiString) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  if (multiString.empty()) {
    RegDeleteValueA(key, "PendingFileRenameOperations");
  } else {
    RegSetValueExA(key, "PendingFileRenameOperations", 0, REG_MULTI_SZ,
                   reinterpret_cast<const BYTE*>(multiString.data()), DWORD(multiString.size()));
  }
  RegCloseKey(key);
}

bool namesOurCopy(const std::vector<std::string>& sources) {
  const std::string folder = lowerCase(setupCopy().substr(0, setupCopy().rfind('\\')));
  for (const std::string& s : sources)
    if (s.find(folder) != std::string::npos) return true;
  return false;
}

// An uninstall started from the installed copy, then a reinstall before any
// restart: nothing pending at the restart can remove the new copy, and a
// deletion an older uninstall left pending is taken back.
TEST_F(SetupInstall, UninstallFromTheInstalledCopyLeavesNothingPendingForAReinstall) {
  const std::string copyFolder = setupCopy().substr(0, setupCopy().rfind('\\'));
  const std::string unrelated = "\\??\\C:\\lvx-unrelated.tmp";
  setPending("\\??\\" + setupCopy() + std::string(1, '\0') + std::string(1, '\0') + "\\??\\" + copyFolder +
             std::string(2, '\0') + unrelated + std::string(3, '\0'));
  ASSERT_TRUE(namesOurCopy(pendingSources()));

  const std::string target = hostFolder("Cycle") + "\\Vanterra";
  ASSERT_EQ(runSetup("/S \"/D=" + target + "\""), 0u);
  EXPECT_FALSE(namesOurCopy(pendingSources()));
  EXPECT_EQ(pendingSources(), std::vector<std::string>{lowerCase(unrelated)});

  // The installed copy hands the work to a temporary copy and ends.
  std::string line = "\"" + setupCopy() + "\" /UNINSTALL /S";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 99;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(code, 0u);
  for (int i = 0; i < 300 && keyExists(HKEY_LOCAL_MACHINE, k32, kEntry); ++i) Sleep(100);
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, k32, kEntry));
  EXPECT_FALSE(fileExists(setupCopy()));
  EXPECT_FALSE(folderExists(copyFolder));
  EXPECT_FALSE(folderExists(target));
  EXPECT_FALSE(namesOurCopy(pendingSources()));

  ASSERT_EQ(runSetup("/S \"/D=" + target + "\""), 0u);
  EXPECT_TRUE(fileExists(setupCopy()));
  EXPECT_FALSE(namesOurCopy(pendingSources()));
  EXPECT_EQ(runSetup("/UNINSTALL /S"), 0u);
  setPending("");
}

}  // namespace
}  // namespace lumivex::setup::test

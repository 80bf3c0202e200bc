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
  ASSERT_TRUE(readString(HKEY_LOCAL_MACHINE, k32, kEntry, "DisplayName", text));
  EXPECT_EQ(text, "Vanterra Plugins");
  ASSERT_TRUE(readString(HKEY_LOCAL_MACHINE, k32, kEntry, "UninstallString", text));
  EXPECT_EQ(text, "\"" + setupCopy() + "\" /UNINSTALL");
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

}  // namespace
}  // namespace lumivex::setup::test

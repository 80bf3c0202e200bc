// Folder discovery of the built setup program against seeded registry keys,
// checked through /LIST, which changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "setup_support.h"

namespace lumivex::setup::test {
namespace {

constexpr REGSAM k32 = KEY_WOW64_32KEY;
constexpr REGSAM k64 = KEY_WOW64_64KEY;
const std::string kRoot = "C:\\lvxfind";

std::string folder(const std::string& relative) {
  const std::string path = kRoot + "\\" + relative;
  makeFolders(path);
  return path;
}

TEST(SetupDiscovery, ListsSeededHostFoldersInOrderOnceEachAndAtMostTwenty) {
  resetHostKeys();
  removeTree(kRoot);
  removeTree("C:\\Vantage");
  const std::string userVanterra = "Software\\Vanterra";

  // Step 1, the maker's keys: a folder recorded by the filter below a host
  // folder, and a host folder whose name merely starts like the maker's.
  folder("Host A\\Plug-ins\\Vanterra");
  setString(HKEY_CURRENT_USER, 0, userVanterra, "PluginsDir", kRoot + "\\Host A\\Plug-ins\\Vanterra\\");
  makeFolders("C:\\Vantage\\Plug-ins");
  setString(HKEY_LOCAL_MACHINE, k32, userVanterra, "PluginsDir", "C:\\Vantage\\Plug-ins");

  // Step 2, the 64-bit view; step 3 finds the same folder again in another case.
  folder("Photoshop 2019\\Plug-ins");
  setString(HKEY_LOCAL_MACHINE, k64, "Software\\Adobe\\Photoshop\\2019\\Plugins", "Path",
            kRoot + "\\Photoshop 2019\\Plug-ins\\");
  setString(HKEY_LOCAL_MACHINE, k32, "Software\\Adobe\\Photoshop\\2019", "PluginPath",
            "c:\\LVXFIND\\photoshop 2019\\PLUG-INS");
  // A quoted value; a key without the product word; a stale path.
  folder("Photoshop CS5 (x86)\\Plug-ins");
  setString(HKEY_LOCAL_MACHINE, k32, "Software\\Adobe\\Photoshop\\CS5", "PluginPath",
            "\"" + kRoot + "\\Photoshop CS5 (x86)\\Plug-ins\"");
  folder("Illustrator\\Plug-ins");
  setString(HKEY_LOCAL_MACHINE, k32, "Software\\Adobe\\Illustrator\\Plugins", "Path", kRoot + "\\Illustrator\\Plug-ins");
  setString(HKEY_CURRENT_USER, 0, "Software\\Adobe\\Photoshop\\Old", "PluginPath", kRoot + "\\Gone\\Plug-ins");
  // An over-long value enumerated first does not hide the one after it.
  folder("After Long\\Plug-ins");
  setString(HKEY_CURRENT_USER, 0, "Software\\Adobe\\Photoshop\\Long", "APluginPath", "C:\\" + std::string(300, 'x'));
  setString(HKEY_CURRENT_USER, 0, "Software\\Adobe\\Photoshop\\Long", "PluginPath", kRoot + "\\After Long\\Plug-ins");

  // Step 4: a string without terminator, and one with an embedded NUL.
  folder("Psp (64\\Plugins");
  folder("Psp\\Plugins");
  const std::string corel = "Software\\Corel\\Paint Shop Pro\\Plugins";
  setRawString(HKEY_CURRENT_USER, 0, corel, "Dir1", kRoot + "\\Psp (64\\Plugins");
  setRawString(HKEY_CURRENT_USER, 0, corel, "Dir2", kRoot + "\\Psp\\Plugins" + std::string(1, '\0') + "C:\\junk");

  // Step 5: a subtree nested too deep is skipped, its next sibling is not.
  std::string deep = "Software\\Jasc\\Paint Shop Pro\\Deep";
  for (int level = 0; level < 22; ++level) deep += "\\" + std::to_string(level);
  folder("Too Deep\\Plugins");
  setString(HKEY_CURRENT_USER, 0, deep, "PlugDir", kRoot + "\\Too Deep\\Plugins");
  folder("Jasc\\Plugins");
  setString(HKEY_CURRENT_USER, 0, "Software\\Jasc\\Paint Shop Pro\\ZAfter", "PlugDir", kRoot + "\\Jasc\\Plugins");

  // Step 6 fills the list to 19.
  for (int i = 1; i <= 11; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Dir%02d", i);
    folder(std::string("Many\\") + name);
    setString(HKEY_LOCAL_MACHINE, k32, "Software\\Xara\\XaraX\\Plugins", name, kRoot + "\\Many\\" + name);
  }
  // Step 7 gives the 20th (a program folder without "plug-ins"), step 8 the dropped 21st.
  folder("Fireworks");
  setString(HKEY_LOCAL_MACHINE, k32, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\fireworks.exe", "",
            kRoot + "\\Fireworks\\Fireworks.exe");
  folder("Pi3\\plugin");
  setString(HKEY_CLASSES_ROOT, 0, "PI3.Image\\shell\\open\\command", "", "\"" + kRoot + "\\Pi3\\pi3.exe\" \"%1\"");

  const std::string list = kRoot + "\\list.txt";
  ASSERT_EQ(runSetup("/LIST=" + list), 0u);

  std::string expected;
  auto line = [&](const std::string& listed, const char* builds) {
    expected += listed + "Vanterra\\\t" + builds + "\r\n";
  };
  line("C:\\Lvxfind\\Host A\\Plug-Ins\\", "x64 x32");
  line("C:\\Vantage\\Plug-Ins\\", "x64 x32");
  // The 64-bit scan reads the user's keys first, then the machine's.
  line("C:\\Lvxfind\\After Long\\Plug-Ins\\", "x64 x32");
  line("C:\\Lvxfind\\Photoshop 2019\\Plug-Ins\\", "x64");
  line("C:\\Lvxfind\\Photoshop Cs5 (X86)\\Plug-Ins\\", "x32");
  line("C:\\Lvxfind\\Psp (64\\Plugins\\", "x64");
  line("C:\\Lvxfind\\Psp\\Plugins\\", "x64 x32");
  line("C:\\Lvxfind\\Jasc\\Plugins\\", "x64 x32");
  for (int i = 1; i <= 11; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "C:\\Lvxfind\\Many\\Dir%02d\\", i);
    line(name, "x64 x32");
  }
  line("C:\\Lvxfind\\Fireworks\\", "x64 x32");
  EXPECT_EQ(readFile(list), expected);

  // Listing changed nothing: no entry, no folders made.
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, k32,
                         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vanterra Plugins"));
  EXPECT_FALSE(folderExists(kRoot + "\\Host A\\Plug-ins\\Vanterra\\Vanterra"));
  EXPECT_FALSE(folderExists("C:\\Vantage\\Plug-ins\\Vanterra"));
  resetHostKeys();
}

}  // namespace
}  // namespace lumivex::setup::test

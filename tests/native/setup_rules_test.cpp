// The setup program's text rules: which registry values name host folders,
// how found folders are tested and normalised, which builds a folder gets,
// installed file names and the command line.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "setup/core/canonical_folder.h"
#include "setup/core/host_folders.h"
#include "setup/core/module_builds.h"
#include "setup/core/setup_options.h"

namespace lumivex::setup {
namespace {

const std::optional<std::string> kNone;

TEST(HostValueRule, AcceptsDrivePathsByProductWordAndPlugName) {
  struct Case {
    const char* key;
    const char* name;
    bool isString;
    const char* data;
    const char* product;
    std::optional<std::string> folder;
  } cases[] = {
      // A key path with both the product word and "plug": any value name.
      {"software\\Adobe\\Photoshop\\13.0\\PluginPath", "Path", true, "C:\\PS\\Plug-ins", "photoshop", "C:\\PS\\Plug-ins"},
      // Product word but no "plug" in the key: the value's name decides.
      {"software\\adobe\\Photoshop\\13.0", "PluginPath", true, "C:\\PS\\P", "photoshop", "C:\\PS\\P"},
      {"software\\adobe\\Photoshop\\13.0", "UserPlugFolder", true, "C:\\PS\\P", "photoshop", "C:\\PS\\P"},
      {"software\\adobe\\Photoshop\\13.0", "Directory2", false, "C:\\PS\\P", "photoshop", kNone},
      {"software\\adobe\\Photoshop\\13.0", "directory2", true, "C:\\PS\\P", "photoshop", "C:\\PS\\P"},
      {"software\\adobe\\Photoshop\\13.0", "InstallPath", true, "C:\\PS", "photoshop", kNone},
      // Without the product word in the key nothing counts.
      {"software\\adobe\\Illustrator\\Plugins", "Path", true, "C:\\AI\\Plug-ins", "photoshop", kNone},
      // The maker's own keys: the empty product word matches everything.
      {"software\\vanterra", "PluginsDir", true, "C:\\PS\\Plug-ins\\Vanterra\\", "", "C:\\PS\\Plug-ins\\Vanterra\\"},
      {"software\\vanterra", "PresetsExportDir", true, "C:\\Users\\me", "", kNone},
      // Quotes and other leading non-letters go; a path must start with a drive.
      {"software\\corel\\Paint Shop\\Plugins", "Dir", true, "\"D:\\Psp\\Plugins\"", "paint", "D:\\Psp\\Plugins\""},
      {"software\\corel\\Paint Shop\\Plugins", "Dir", true, "\\\\server\\share", "paint", kNone},
      {"software\\corel\\Paint Shop\\Plugins", "Dir", true, "Plugins", "paint", kNone},
      {"software\\corel\\Paint Shop\\Plugins", "Dir", true, "", "paint", kNone},
      {"software\\corel\\Paint Shop\\Plugins", "Dir", false, "D:\\Psp", "paint", kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(acceptedHostFolder(c.key, c.name, c.isString, c.data, c.product), c.folder)
        << c.key << " / " << c.name << " = " << c.data;
  }
}

TEST(HostValueRule, RegistryStringsEndAtTheirLengthOrFirstNul) {
  const char unterminated[] = {'C', ':', '\\', 'A', 'B'};
  EXPECT_EQ(registryStringText(unterminated, 5), "C:\\AB");
  EXPECT_EQ(registryStringText(unterminated, 4), "C:\\A");  // odd or short length: what was returned
  EXPECT_EQ(registryStringText("C:\\A\0C:\\B", 9), "C:\\A");
  EXPECT_EQ(registryStringText("C:\\A", 5), "C:\\A");
  EXPECT_EQ(registryStringText(nullptr, 3), "");
}

TEST(HostValueRule, LeadingNonLettersGoAfterACutTo390Characters) {
  EXPECT_EQ(stripLeadingNonLetters("C:\\x"), "C:\\x");
  EXPECT_EQ(stripLeadingNonLetters("\"  C:\\x"), "C:\\x");
  EXPECT_EQ(stripLeadingNonLetters("12345"), "");
  EXPECT_EQ(stripLeadingNonLetters("\xE9t\xE9"), "\xE9t\xE9");  // an accented letter is a letter
  // A text that does not start with a letter is cut first, so letters past 390 are lost.
  const std::string longText = "\"" + std::string(395, 'a');
  EXPECT_EQ(stripLeadingNonLetters(longText), std::string(389, 'a'));
  EXPECT_EQ(stripLeadingNonLetters(std::string(391, ' ') + "C:"), "");
}

TEST(HostValueRule, OriginTextIsPaddedLowerCasedAndBounded) {
  EXPECT_EQ(originText(false, "Software\\Adobe\\PS", "PluginPath"),
            "HKEY_CURRENT_USER   software\\adobe\\ps  PluginPath  ");
  EXPECT_EQ(originText(true, "A", "B"), "HKEY_LOCAL_MACHINE  a  B  ");
  EXPECT_EQ(originText(true, std::string(500, 'k'), "B").size(), kOriginChars);
}

TEST(HostValueRule, AppFolderOfAProgramPathOrCommandLine) {
  struct Case {
    const char* command;
    std::optional<std::string> folder;
  } cases[] = {
      {"C:\\Program Files\\Fireworks\\Fireworks.exe", "C:\\Program Files\\Fireworks\\"},
      {"\"C:\\Apps\\Pi3\\pi3.exe\" \"%1\"", "C:\\Apps\\Pi3\\"},
      {"\"C:\\Apps\\Pi3\\pi3.exe\" \"D:\\x\\%1\"", "C:\\Apps\\Pi3\\pi3.exe\" \"D:\\x\\"},
      {"C:\\pi3.exe", "C:\\"},
      {"C:\\", "C:\\"},  // a last backslash is not a cut point
      {"pi3.exe", kNone},
      {"", kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(appFolderFromCommand(c.command), c.folder) << c.command;
  EXPECT_EQ(joinFolder("C:\\Fw\\", "plug-ins"), "C:\\Fw\\plug-ins");
  EXPECT_EQ(joinFolder("C:\\Fw", "plug-ins"), "C:\\Fw\\plug-ins");
}

TEST(HostFolderTest, PassesTheFolderItsUnquotedFormOrItsParentButNeverAnotherName) {
  const std::set<std::string> folders = {"C:\\PS\\Plug-ins", "C:\\PS\\Plug-ins\\", "C:\\PS\\Plug",  "C:\\PS\\Plug\\",
                                         "C:\\PS",           "C:\\PS\\",          "C:\\Fw",        "C:\\Fw\\",
                                         "C:",               "C:\\"};
  const FolderExists exists = [&](const std::string& f) { return folders.count(f) > 0; };
  struct Case {
    const char* found;
    std::optional<std::string> passed;
  } cases[] = {
      {"C:\\PS\\Plug-ins", "C:\\PS\\Plug-ins"},
      {"C:\\PS\\Plug-ins\\", "C:\\PS\\Plug-ins"},
      {"C:\\PS\\Plug-ins\\\"", "C:\\PS\\Plug-ins"},  // a quoted value's closing quote
      {"C:\\PS\\Plug-ins\" ", "C:\\PS\\Plug-ins"},
      // A missing folder is not trimmed into a neighbour, it falls back to its parent.
      {"C:\\PS\\Plug-ins2", "C:\\PS\\"},
      {"C:\\Fw\\plug-ins", "C:\\Fw\\"},
      // Missing parents, and drive roots, never pass.
      {"C:\\Gone\\Plug-ins", kNone},
      {"C:\\Gone", kNone},
      {"C:\\", kNone},
      {"C:", kNone},
      {"", kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(existingFolderForm(c.found, exists), c.passed) << c.found;
}

TEST(HostFolderNormalisation, CapitalisesAndCutsOnlyAtTheMakersOwnFolder) {
  struct Case {
    const char* passed;
    std::optional<std::string> listed;
  } cases[] = {
      {"c:\\program files (x86)\\adobe\\photoshop cs5\\plug-ins\\",
       "C:\\Program Files (X86)\\Adobe\\Photoshop Cs5\\Plug-Ins\\"},
      {"C:\\PROGRAM FILES\\ADOBE\\PS 2021\\PLUG-INS", "C:\\Program Files\\Adobe\\Ps 2021\\Plug-Ins\\"},
      {"C:\\PS\\Plug-ins\\Vanterra\\", "C:\\Ps\\Plug-Ins\\"},
      {"C:\\PS\\Plug-ins\\vanterra\\Lumivex 2\\", "C:\\Ps\\Plug-Ins\\"},
      {"C:\\PS\\Plug-ins\\VanterraFX", "C:\\Ps\\Plug-Ins\\"},
      // A folder that merely starts like the maker is kept whole, and a name
      // that contains the maker's name is no cut point.
      {"C:\\Vantage\\Plug-ins\\", "C:\\Vantage\\Plug-Ins\\"},
      {"C:\\PS\\MyVanterra\\", "C:\\Ps\\Myvanterra\\"},
      {"C:\\Vanterra\\Plug-ins", kNone},  // would leave the drive root
      {"C:\\", kNone},
      // Letters beyond A to Z keep their case and count as letters.
      {"d:\\\xFC" "ber\\plug", "D:\\\xFC" "ber\\Plug\\"},
      {"e:\\a_b[c]d", "E:\\A_B[C]D\\"},
      // One spelling per folder, so duplicates are found; nothing above the root.
      {"C:\\Ps\\Tools\\..\\.\\Plug-ins\\\\", "C:\\Ps\\Plug-Ins\\"},
      {"C:\\Ps\\..\\..\\Windows", kNone},
      {"C:\\Ps\\..", kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(normaliseHostFolder(c.passed), c.listed) << c.passed;
  EXPECT_EQ(normaliseHostFolder("C:\\" + std::string(795, 'a')).value().size(), kHostFolderChars);
  EXPECT_EQ(normaliseHostFolder("C:\\" + std::string(796, 'a')), kNone);
}

TEST(HostFolderListing, KeepsDiscoveryOrderDropsDuplicatesAndStopsAtTwenty) {
  HostFolderList list;
  EXPECT_EQ(list.add("C:\\B\\"), HostFolderList::Added::Stored);
  EXPECT_EQ(list.add("C:\\A\\"), HostFolderList::Added::Stored);
  EXPECT_EQ(list.add("C:\\B\\"), HostFolderList::Added::Duplicate);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(list.add("D:\\" + std::to_string(i) + "\\"), HostFolderList::Added::Stored);
  EXPECT_EQ(list.add("E:\\21st\\"), HostFolderList::Added::Full);
  EXPECT_EQ(list.add("C:\\A\\"), HostFolderList::Added::Duplicate);
  ASSERT_EQ(list.count(), kHostFolderCapacity);
  EXPECT_EQ(list[0], "C:\\B\\");
  EXPECT_EQ(list[1], "C:\\A\\");
  EXPECT_EQ(list[19], "D:\\17\\");
}

TEST(ModuleBuildChoice, FollowsTheFolderTextOn64BitWindowsOnly) {
  using B = ModuleBuild;
  struct Case {
    const char* folder;
    bool windows64;
    std::vector<ModuleBuild> builds;
  } cases[] = {
      {"C:\\Program Files\\Adobe\\Photoshop (64 Bit)\\Plug-Ins\\Vanterra\\", true, {B::X64}},
      {"C:\\Program Files (X86)\\Adobe\\Plug-Ins\\Vanterra\\", true, {B::X32}},
      {"C:\\Program Files\\Adobe\\Photoshop 2019\\Plug-Ins\\Vanterra\\", true, {B::X64}},
      {"C:\\Program Files\\Adobe\\Photoshop Cs5\\Plug-Ins\\Vanterra\\", true, {B::X64, B::X32}},
      {"C:\\Program Files (X86)\\Ps (64\\", true, {B::X64}},  // "(64" is tested first
      {"C:\\Ps 2018 (x86)\\", true, {B::X32}},               // before "201"
      {"C:\\Program Files\\Adobe\\Photoshop (64 Bit)\\", false, {B::X32}},
      {"C:\\Program Files\\Adobe\\Photoshop Cs5\\", false, {B::X32}},
      {"C:\\Program Files\\PS (64 bit\\", true, {B::X64}},
      {"C:\\Ps\\(X64)\\", true, {B::X64, B::X32}},  // "(X64" is not "(64"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseModuleBuilds(c.folder, c.windows64), c.builds) << c.folder << " 64-bit " << c.windows64;
  }
  EXPECT_EQ(buildsText({B::X64, B::X32}), "x64 x32");
}

TEST(ModuleFileNames, ResourceNamesBecomeInstalledFileNames) {
  EXPECT_EQ(ConvertResourceName("LUMIVEX2(X32).8BF"), "Lumivex2(X32).8bf");
  EXPECT_EQ(ConvertResourceName("LUMIVEX2(X64).8BF"), "Lumivex2(X64).8bf");
  EXPECT_EQ(ConvertResourceName("PRESETS_SKETCHES.BIN"), "Presets Sketches.bin");
  EXPECT_EQ(ConvertResourceName("PRESETS__SKETCHES.BIN"), "PresetsSketches.bin");
  EXPECT_EQ(ConvertResourceName(std::string(450, 'A')).size(), kResourceNameChars - 1);
}

TEST(ModuleFileNames, OnlyAbsoluteFoldersAreInstallTargets) {
  struct Case {
    const char* folder;
    bool absolute;
  } cases[] = {
      {"C:\\Ps\\Plug-Ins\\Vanterra\\", true}, {"z:\\", true},         {"\\\\server\\share\\", true},
      {"******** BROWSE ********", false},    {"Vanterra\\", false},   {"C:Vanterra\\", false},
      {"\\Vanterra\\", false},                {"\\\\server\\", false}, {"\\\\\\x\\", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isAbsoluteFolderPath(c.folder), c.absolute) << c.folder;
}

TEST(CanonicalFolders, OneSpellingPerFolderAndNothingAboveARoot) {
  struct Case {
    const char* text;
    const char* folder;  // empty: refused
  } cases[] = {
      {"C:\\Ps\\Plug-ins", "C:\\Ps\\Plug-ins\\"},
      {"c:/Ps//Plug-ins/./", "c:\\Ps\\Plug-ins\\"},
      {"C:\\Ps\\Other\\..\\Plug-ins\\\\", "C:\\Ps\\Plug-ins\\"},
      {"\\\\server\\share\\Plug-ins\\..\\Filters", "\\\\server\\share\\Filters\\"},
      {"C:", ""},
      {"C:\\", ""},
      {"C:Plug-ins", ""},
      {"Plug-ins\\Vanterra", ""},
      {"\\Plug-ins", ""},
      {"C:\\Ps\\..", ""},
      {"C:\\..\\Windows", ""},
      {"C:\\Ps\\..\\..\\Windows", ""},
      {"\\\\server\\share", ""},
      {"\\\\server\\..\\x", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const CanonicalFolder canonical = canonicalFolder(c.text);
    EXPECT_EQ(canonical.folder, c.folder) << c.text;
    EXPECT_EQ(canonical.ok(), *c.folder != 0) << c.text;
  }
}

TEST(SiblingPresetResources, ShortResourcesStoreOnlyTheirWholeRecords) {
  const SiblingPresets* sketches = siblingPresetsOf("PresetsSketchesbin");
  ASSERT_NE(sketches, nullptr);
  EXPECT_EQ(wholeRecords(*sketches, 12 * 64), 12);
  EXPECT_EQ(wholeRecords(*sketches, 13 * 64), 12);
  EXPECT_EQ(wholeRecords(*sketches, 5 * 64 + 63), 5);
  EXPECT_EQ(wholeRecords(*sketches, 0), 0);
  EXPECT_EQ(presetValueName(*sketches, 0), "Portrait01");
  const SiblingPresets* bouquets = siblingPresetsOf("XPresetsBouquetsbin");
  ASSERT_NE(bouquets, nullptr);
  EXPECT_EQ(presetValueName(*bouquets, 15), "Bouquet16");
  EXPECT_EQ(siblingPresetsOf("Lumivex2(X64).8bf"), nullptr);
}

TEST(SetupCommandLine, ModesSwitchesAndBadArguments) {
  struct Case {
    std::vector<std::string> args;
    SetupMode mode;
    bool valid;
    std::string folder, log, list;
  } cases[] = {
      {{}, SetupMode::Dialog, true, "", "", ""},
      {{"/S"}, SetupMode::SilentInstall, true, "", "", ""},
      {{"/s", "/D=C:\\Program Files\\Ps (64 Bit)\\"}, SetupMode::SilentInstall, true,
       "C:\\Program Files\\Ps (64 Bit)\\", "", ""},
      {{"/S", "/LOG=C:\\t\\a=b.txt"}, SetupMode::SilentInstall, true, "", "C:\\t\\a=b.txt", ""},
      {{"/list=C:\\l.txt", "/LOG=C:\\g.txt"}, SetupMode::List, true, "", "C:\\g.txt", "C:\\l.txt"},
      {{"/UNINSTALL"}, SetupMode::Uninstall, true, "", "", ""},
      {{"/Uninstall", "/S"}, SetupMode::Uninstall, true, "", "", ""},
      {{"/S", "/force"}, SetupMode::SilentInstall, true, "", "", ""},
      {{"/FORCE"}, SetupMode::Dialog, false, "", "", ""},
      {{"/UNINSTALL", "/S", "/FORCE"}, SetupMode::Dialog, false, "", "", ""},
      {{"/UNINSTALL", "/AFTER=4242"}, SetupMode::Uninstall, true, "", "", ""},
      {{"/S", "/AFTER=4242"}, SetupMode::Dialog, false, "", "", ""},
      {{"/UNINSTALL", "/AFTER=42x"}, SetupMode::Dialog, false, "", "", ""},
      {{"/D=C:\\x"}, SetupMode::Dialog, false, "", "", ""},
      {{"/S", "/D="}, SetupMode::Dialog, false, "", "", ""},
      {{"/S", "/D=C:\\a", "/D=C:\\b"}, SetupMode::Dialog, false, "", "", ""},
      {{"/LIST=a", "/UNINSTALL"}, SetupMode::Dialog, false, "", "", ""},
      {{"/LIST=a", "/S"}, SetupMode::Dialog, false, "", "", ""},
      {{"/UNINSTALL", "/S", "/D=C:\\x"}, SetupMode::Dialog, false, "", "", ""},
      {{"/X"}, SetupMode::Dialog, false, "", "", ""},
      {{"S"}, SetupMode::Dialog, false, "", "", ""},
  };
  for (const Case& c : cases) {
    const SetupOptions o = parseSetupOptions(c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(o.valid(), c.valid) << shown;
    if (!c.valid) continue;
    EXPECT_EQ(o.mode, c.mode) << shown;
    EXPECT_EQ(o.folder, c.folder) << shown;
    EXPECT_EQ(o.logFile, c.log) << shown;
    EXPECT_EQ(o.listFile, c.list) << shown;
  }
}

}  // namespace
}  // namespace lumivex::setup

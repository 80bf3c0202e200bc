// The setup dialog of the built program, driven by posted clicks: folder
// choice and badges, the product box, a held module, the completion picture,
// Finish, and a second start. Screen captures of the first page and of the
// completion picture are kept in the build tree (setup/screens).
#include <gtest/gtest.h>

#include <string>

#include "setup_support.h"

namespace lumivex::setup::test {
namespace {

constexpr REGSAM k32 = KEY_WOW64_32KEY;
const std::string kRoot = "C:\\lvxdlg";
const std::string kEntry = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vanterra Plugins";

void click(HWND window, int x, int y) {
  PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  DWORD_PTR ignored;
  SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 30000, &ignored);
  Sleep(800);
}

void selectFolder(HWND window, int index) {
  HWND list = GetDlgItem(window, 1033);
  SendMessageA(list, CB_SETCURSEL, index, 0);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(1033, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  Sleep(800);
}

std::string screenPath(const char* name) {
  CreateDirectoryA(buildPath("setup/screens").c_str(), nullptr);
  return buildPath(std::string("setup/screens/") + name);
}

struct SetupSkins {
  Capture badge32 = loadBitmapResource(setupProgram(), 224);
  Capture badge64 = loadBitmapResource(setupProgram(), 225);
  Capture install = loadBitmapResource(setupProgram(), 219);
  Capture finish = loadBitmapResource(setupProgram(), 220);
  Capture cancel = loadBitmapResource(setupProgram(), 203);
  Capture completion = loadBitmapResource(setupProgram(), 213);
};

TEST(SetupDialogRun, ChoosesAFolderInstallsShowsTheCompletionPictureAndFinishes) {
  resetHostKeys();
  removeTree(kRoot);
  const char* hosts[] = {"Ps", "Ps (64 Bit)", "Ps (x86)"};
  const char* names[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    const std::string folder = kRoot + "\\" + hosts[i] + "\\Plug-ins";
    makeFolders(folder);
    setString(HKEY_LOCAL_MACHINE, k32, "Software\\Adobe\\Photoshop\\Plugins", names[i], folder);
  }
  const SetupSkins skins;
  ASSERT_EQ(skins.badge32.width, 20);
  ASSERT_EQ(skins.completion.width, 600);

  SetupRun run;
  startSetup(run, "");
  HWND window = waitForSetupWindow(180000);
  ASSERT_NE(window, nullptr);

  // The first page: the three folders found and the browse entry (their
  // texts are those of /LIST); the first is chosen and both badges show.
  HWND list = GetDlgItem(window, 1033);
  ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 0);
  Capture page = captureClient(window);
  page.save(screenPath("setup_first_page.bmp"));
  ASSERT_EQ(page.width, 600);
  ASSERT_EQ(page.height, 320);
  EXPECT_TRUE(showsSprite(page, skins.badge32, 480, 236));
  EXPECT_TRUE(showsSprite(page, skins.badge64, 510, 236));
  EXPECT_TRUE(showsSprite(page, skins.install, 475, 299));
  EXPECT_TRUE(showsSprite(page, skins.cancel, 537, 299));

  // The badges follow the selected folder: "(64", "86)", neither.
  struct Choice {
    int index;
    bool shows32, shows64;
  } choices[] = {{1, false, true}, {2, true, false}, {0, true, true}};
  for (const Choice& c : choices) {
    selectFolder(window, c.index);
    const Capture shot = captureClient(window);
    EXPECT_EQ(showsSprite(shot, skins.badge32, 480, 236), c.shows32) << c.index;
    EXPECT_EQ(showsSprite(shot, skins.badge64, 510, 236), c.shows64) << c.index;
  }

  // Clearing the product box hides Install and makes the install command do
  // nothing; ticking it again brings the button back.
  const std::string target = kRoot + "\\Ps\\Plug-ins\\Vanterra";
  click(window, 395, 105);
  EXPECT_FALSE(showsSprite(captureClient(window), skins.install, 475, 299));
  SendMessageA(window, WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(folderExists(target));
  click(window, 395, 105);
  EXPECT_TRUE(showsSprite(captureClient(window), skins.install, 475, 299));

  // A second start says no and leaves the first one working.
  EXPECT_EQ(runSetup("/S /D=" + kRoot + "\\Second"), 4u);
  EXPECT_FALSE(folderExists(kRoot + "\\Second"));
  DWORD_PTR ignored;
  EXPECT_TRUE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &ignored));

  // A module held by a running program: a message, no completion picture,
  // the old file unchanged.
  makeFolders(target);
  const std::string held = target + "\\Lumivex2(X32).8bf";
  const std::string old = olderModule();
  writeFile(held, old);
  HMODULE loaded = LoadLibraryA(held.c_str());
  ASSERT_NE(loaded, nullptr);
  click(window, 500, 308);
  HWND box = waitForMessageBox("is in use", 120000);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(lowerCase(messageBoxText(box)).find(lowerCase(held)), std::string::npos) << messageBoxText(box);
  PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
  Sleep(1500);
  FreeLibrary(loaded);
  Capture refused = captureClient(window);
  EXPECT_TRUE(showsSprite(refused, skins.install, 475, 299));
  EXPECT_FALSE(showsSprite(refused, skins.finish, 535, 299));
  EXPECT_TRUE(readFile(held) == old);
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, k32, kEntry));

  // Install: both builds, then the completion picture and Finish.
  click(window, 500, 308);
  Sleep(2500);
  EXPECT_TRUE(readFile(held) == readFile(moduleX32()));
  EXPECT_TRUE(readFile(target + "\\Lumivex2(X64).8bf") == readFile(moduleX64()));
  Capture done = captureClient(window);
  done.save(screenPath("setup_completion.bmp"));
  EXPECT_TRUE(showsSprite(done, skins.completion, 0, 0));
  EXPECT_TRUE(showsSprite(done, skins.finish, 535, 299));
  EXPECT_FALSE(showsSprite(done, skins.cancel, 537, 299));
  EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, k32, kEntry));

  click(window, 565, 308);
  EXPECT_EQ(run.wait(60000), 0u);

  // A later start that is cancelled leaves the entry in place.
  SetupRun again;
  startSetup(again, "");
  HWND second = waitForSetupWindow(180000);
  ASSERT_NE(second, nullptr);
  PostMessageA(second, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(again.wait(60000), 1u);
  EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, k32, kEntry));

  EXPECT_EQ(runSetup("/UNINSTALL /S"), 0u);
  resetHostKeys();
  removeTree(kRoot);
}

// The filter's links and the setup's link and help page name one web site.
TEST(SetupDialogRun, FilterAndSetupNameTheSameWebSite) {
  const std::string site = "www.vanterra-plugins.example";
  for (const std::string& module : {moduleX32(), moduleX64()}) {
    const std::string bytes = readFile(module);
    EXPECT_NE(bytes.find("https://" + site + "/filterLumivex.htm"), std::string::npos) << module;
    EXPECT_NE(bytes.find(site + '\0'), std::string::npos) << module;
  }
  const std::string setup = readFile(setupProgram());
  EXPECT_NE(setup.find("https://" + site + "/install.htm"), std::string::npos);
  EXPECT_NE(setup.find("Visit vanterra-plugins.example"), std::string::npos);
  EXPECT_EQ(setup.find("www.vanterra.com"), std::string::npos);
}

}  // namespace
}  // namespace lumivex::setup::test

#include "setup/setup_dialog.h"

#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "platform/maker_web.h"
#include "platform/product_version.h"
#include "setup/core/module_builds.h"
#include "setup/core/setup_options.h"
#include "setup/host_discovery.h"
#include "setup/install_trace.h"
#include "setup/installation.h"
#include "setup/product_selector.h"
#include "toolkit/canvas.h"
#include "toolkit/jancor.h"
#include "toolkit/jbutton.h"

namespace lumivex::setup {

const char kSetupWindowTitle[] = "Lumivex 2 Setup";

namespace {

// Skins and the link cursor of the setup program.
enum : uint32_t {
  kBackgroundSkin = 222, kCompletionSkin = 213, kCancelSkin = 203, kInstallSkin = 219, kFinishSkin = 220,
  kBadge32Skin = 224, kBadge64Skin = 225, kCheckBoxSkin = 128, kLinkCursor = 120,
};
// Element commands.
enum : uint64_t { kCommandCancel = 2, kCommandInstall = 219, kCommandHelp = 215, kCommandLink = 1029,
                  kCommandProduct = 2000, kCommandCompletion = 1 };
enum { kFolderList = 1033, kHiddenButton = 1034 };
// Slots of the element table.
enum { kCancelSlot, kInstallSlot, kFinishSlot, kLinkSlot, kCompletionSlot, kBadge32Slot, kBadge64Slot,
       kFirstProductSlot, kLastProductSlot = 18, kElementSlots = 20 };

constexpr int kSkinWidth = 600, kSkinHeight = 320;
const char kBrowseEntry[] = "******** BROWSE ********";
const char kMakerSubfolder[] = "Vanterra\\";

struct SetupDialogState {
  HINSTANCE instance = nullptr;
  InstallTrace* trace = nullptr;
  CanvasState canvasState;
  Canvas* canvas = nullptr;
  JElement* elements[kElementSlots] = {};
  HostDiscovery* discovery = nullptr;
  int browseIndex = 0;
  bool browsed = false;
  std::string currentFolder;
  bool installed = false;
  bool writeFailed = false;
  int exitCode = kExitCancelled;
  BROWSEINFOA browser = {};
  char browserName[MAX_PATH] = {};
};

constexpr uint32_t textOffsets(int x, int y) {
  return (static_cast<uint32_t>(x + 0x8000) << 16) | static_cast<uint32_t>(y + 0x8000);
}

RECT at(int x, int y) { return {x, y, x, y}; }

void hide(JElement* element) {
  element->visibleFlag = 0;
  element->inputFlag = 0;
}

int productSum(SetupDialogState& d) {
  int sum = 0;
  for (int slot = kFirstProductSlot; slot <= kLastProductSlot; ++slot)
    if (auto* product = static_cast<ProductSelector*>(d.elements[slot])) sum += product->value;
  return sum;
}

std::vector<ProductChoice> productChoices(SetupDialogState& d) {
  std::vector<ProductChoice> choices;
  for (int slot = kFirstProductSlot; slot <= kLastProductSlot; ++slot)
    if (auto* product = static_cast<ProductSelector*>(d.elements[slot]))
      choices.push_back({product->value, product->productName});
  return choices;
}

void createElements(SetupDialogState& d) {
  CanvasState* s = &d.canvasState;
  const int w = kSkinWidth, h = kSkinHeight;
  d.elements[kCancelSlot] = new JButton(s, "", at(w - 63, h - 21), kCancelSkin, kCancelSkin, kCommandCancel);
  d.elements[kInstallSlot] = new JButton(s, "", at(w - 125, h - 21), kInstallSkin, kInstallSkin, kCommandInstall);
  d.elements[kFinishSlot] = new JButton(s, "", at(w - 65, h - 21), kFinishSkin, kFinishSkin, kCommandCancel);
  hide(d.elements[kFinishSlot]);
  d.elements[kBadge32Slot] = new JButton(s, "Install 32-bit version", at(480, 236), kBadge32Skin, kBadge32Skin, 0);
  hide(d.elements[kBadge32Slot]);
  d.elements[kBadge64Slot] = new JButton(s, "Install 64-bit version", at(510, 236), kBadge64Skin, kBadge64Skin, 0);
  hide(d.elements[kBadge64Slot]);
  d.elements[kLinkSlot] = new JAncor(s, kMakerLinkHint, 458, 20, kMakerWebAddress, kCommandLink);
  auto* completion = new JButton(s, "", at(0, 0), kCompletionSkin, kCompletionSkin, kCommandCompletion);
  completion->directFlag = 1;
  hide(completion);
  d.elements[kCompletionSlot] = completion;
  auto* product = new ProductSelector(s, 390, 100, 20, 12, kCheckBoxSkin, textOffsets(20, 0), "Lumivex " LUMIVEX_VERSION_TEXT, -3,
                                      "Select to install Lumivex 2 filter", kCommandProduct, 0, "Lumivex 2", 0);
  product->value = 2;
  d.elements[kFirstProductSlot] = product;
}

HWND folderList(HWND window) { return GetDlgItem(window, kFolderList); }

std::string selectedFolderText(HWND window) {
  HWND list = folderList(window);
  const LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return {};
  const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, index, 0);
  if (length == CB_ERR || length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const LRESULT copied = SendMessageA(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == CB_ERR ? 0 : static_cast<size_t>(copied));
  return text;
}

void showBadge(JElement* badge, bool wanted) {
  if (wanted && !badge->visibleFlag) badge->setShown(true);
  if (!wanted && badge->visibleFlag) badge->setShown(false);
}

void updateBadges(SetupDialogState& d) {
  bool x32 = false, x64 = false;
  for (ModuleBuild build : ChooseModuleBuilds(d.currentFolder, IsWindows64())) {
    if (build == ModuleBuild::X32) x32 = true;
    if (build == ModuleBuild::X64) x64 = true;
  }
  showBadge(d.elements[kBadge32Slot], x32);
  showBadge(d.elements[kBadge64Slot], x64);
}

void centreClientArea(HWND window) {
  RECT frame;
  GetWindowRect(window, &frame);
  RECT wanted = {0, 0, kSkinWidth, kSkinHeight};
  AdjustWindowRectEx(&wanted, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
  const int width = wanted.right - wanted.left, height = wanted.bottom - wanted.top;
  const int cx = (frame.left + frame.right) / 2, cy = (frame.top + frame.bottom) / 2;
  SetWindowPos(window, nullptr, cx - width / 2, cy - height / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void initialise(SetupDialogState& d, HWND window) {
  d.installed = false;
  SetWindowTextA(window, kSetupWindowTitle);
  const RECT firstHint = {0, 0, 100, 20};
  d.canvas->attach(window, kBackgroundSkin, kLinkCursor, &firstHint);
  toolkitResources().hintColour = RGB(255, 255, 255);
  d.canvasState.hintRect = {20, kSkinHeight - 19, 16 + 565 - 130, 321};

  for (JElement*& element : d.elements) element = nullptr;
  {
    const CurrentDcScope measuring(d.canvasState, window, DcKind::toolkit);
    createElements(d);
  }

  d.browser = {};
  d.browser.hwndOwner = window;
  d.browser.pszDisplayName = d.browserName;
  d.browser.lpszTitle = "Please Select Your Plug-Ins Folder";
  d.browser.ulFlags = BIF_RETURNONLYFSDIRS;

  d.discovery->DiscoverHostFolders();
  HWND list = folderList(window);
  const HostFolderList& folders = d.discovery->hostFolderList();
  for (const std::string& folder : folders.entries()) {
    const std::string offered = folder + kMakerSubfolder;
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(offered.c_str()));
  }
  SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kBrowseEntry));
  d.browseIndex = static_cast<int>(folders.count());
  d.browsed = false;

  SendMessageA(list, CB_SETCURSEL, 0, 0);
  SendMessageA(GetDlgItem(window, kHiddenButton), BM_CLICK, 0, 0);
  d.currentFolder = selectedFolderText(window);
  updateBadges(d);

  // The list's height is the room its drop-down gets.
  MoveWindow(list, 16, kSkinHeight - 60, kSkinWidth - 2 * 16 - 3, 200, TRUE);
  centreClientArea(window);
  d.canvas->createBackBuffer(window);
}

void paint(SetupDialogState& d) {
  HDC dc = d.canvas->beginPaint();
  d.canvas->drawAll();
  if (!d.installed && dc) {
    const char* prompt = IsWindows64() ? "Select 32-bit or 64-bit plug-ins folder where setup will install files:"
                                       : "Select folder where setup will install files:";
    JElement::textAt(dc, 20, 238, prompt);
  }
  d.canvas->endPaint();
}

// The folder browser; a chosen folder that exists joins the list just above
// the browse entry, replacing an earlier browsed one.
void browseForFolder(SetupDialogState& d, HWND window) {
  HWND list = folderList(window);
  d.browserName[0] = '\0';
  LPITEMIDLIST chosen = SHBrowseForFolderA(&d.browser);
  char path[MAX_PATH + 2] = {};
  const bool picked = chosen && SHGetPathFromIDListA(chosen, path);
  if (chosen) CoTaskMemFree(chosen);
  std::string folder = picked ? path : "";
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  if (folder.empty() || !folderExists(folder)) {
    SendMessageA(list, CB_SETCURSEL, 0, 0);
    return;
  }
  if (d.browsed) SendMessageA(list, CB_DELETESTRING, d.browseIndex, 0);
  SendMessageA(list, CB_INSERTSTRING, d.browseIndex, reinterpret_cast<LPARAM>(folder.c_str()));
  SendMessageA(list, CB_SETCURSEL, d.browseIndex, 0);
  d.browsed = true;
}

void folderListCommand(SetupDialogState& d, HWND window, int notification) {
  if (notification != CBN_SELCHANGE && notification != CBN_SELENDCANCEL) return;
  SendMessageA(GetDlgItem(window, kHiddenButton), BM_CLICK, 0, 0);
  if (notification != CBN_SELCHANGE) return;
  const LRESULT index = SendMessageA(folderList(window), CB_GETCURSEL, 0, 0);
  if (index == d.browseIndex + (d.browsed ? 1 : 0)) browseForFolder(d, window);
  d.currentFolder = selectedFolderText(window);
  updateBadges(d);
}

void showCompletedState(SetupDialogState& d, HWND window) {
  d.installed = true;
  for (int slot = 0; slot <= kLastProductSlot; ++slot)
    if (d.elements[slot]) hide(d.elements[slot]);
  for (int slot : {kLinkSlot, kFinishSlot}) {
    d.elements[slot]->visibleFlag = 1;
    d.elements[slot]->inputFlag = 1;
  }
  d.elements[kCompletionSlot]->visibleFlag = 1;
  MoveWindow(folderList(window), 16, 1000, 50, 10, TRUE);
  InvalidateRect(window, nullptr, TRUE);
}

void installCommand(SetupDialogState& d, HWND window) {
  if (d.installed) {
    d.exitCode = kExitInstalled;
    EndDialog(window, 0);
    return;
  }
  if (!d.elements[kInstallSlot]->visibleFlag || productSum(d) == 0) return;
  const std::string folder = selectedFolderText(window);
  bool replaceNewer = false;
  for (;;) {
    const InstallOutcome outcome = installAndRecord(folder, productChoices(d), replaceNewer, d.trace);
    if (outcome.kind == InstallOutcome::Installed) break;
    // No usable folder (the browse entry, a missing parent): nothing was made.
    if (outcome.kind == InstallOutcome::NoFolder) return;
    if (outcome.kind == InstallOutcome::NewerInstalled) {
      const std::string question = "A newer Lumivex 2 is already installed:\n" + outcome.file + "\n(" +
                                   outcome.reason + ")\n\nReplace it with the older version?";
      if (MessageBoxA(window, question.c_str(), kSetupWindowTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
      replaceNewer = true;
      continue;
    }
    d.writeFailed = true;
    const UINT buttons = outcome.kind == InstallOutcome::InUse ? MB_RETRYCANCEL | MB_ICONWARNING : MB_OK | MB_ICONERROR;
    if (MessageBoxA(window, installFailureText(outcome).c_str(), kSetupWindowTitle, buttons) != IDRETRY) return;
  }
  d.writeFailed = false;
  showCompletedState(d, window);
}

void productChanged(SetupDialogState& d, HWND window) {
  JElement* install = d.elements[kInstallSlot];
  if (productSum(d) != 0) {
    if (!install->visibleFlag) install->setShown(true);
    return;
  }
  if (install->visibleFlag) {
    install->setShown(false);
    const RECT area = static_cast<JButton*>(install)->rect;
    InvalidateRect(window, &area, TRUE);
  }
}

void widgetCommand(SetupDialogState& d, HWND window, WPARAM command) {
  switch (command) {
    case kCommandCancel: SendMessageA(window, WM_COMMAND, IDCANCEL, 0); break;
    case kCommandInstall: SendMessageA(window, WM_COMMAND, IDOK, 0); break;
    case kCommandLink:
      ShellExecuteA(window, "open", kInstallHelpPage, nullptr, nullptr, SW_SHOWMAXIMIZED);
      break;
    case kCommandProduct: productChanged(d, window); break;
    default: break;  // 215, the help request, does nothing
  }
}

INT_PTR handleMessage(SetupDialogState& d, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (d.canvas && d.canvasState.window == window && d.canvas->dispatchMouse(window, message, wParam, lParam))
    return 1;
  switch (message) {
    case WM_INITDIALOG: initialise(d, window); return 1;
    case WM_PAINT: paint(d); return 0;
    case WM_HELP: widgetCommand(d, window, kCommandHelp); return 1;
    case WM_WIDGET_COMMAND: widgetCommand(d, window, wParam); return 1;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kFolderList: folderListCommand(d, window, HIWORD(wParam)); return 1;
        case IDOK: installCommand(d, window); return 1;
        case IDCANCEL:
          d.exitCode = d.installed ? kExitInstalled : d.writeFailed ? kExitWriteFailed : kExitCancelled;
          EndDialog(window, 0);
          return 1;
        default: return 0;
      }
    default: return 0;
  }
}

}  // namespace

// No exception crosses into the system's dialog loop: the dialog ends as if
// cancelled, unless the installation had already completed.
INT_PTR CALLBACK SetupDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The state comes with WM_INITDIALOG and stays in the window's data.
  if (message == WM_INITDIALOG) SetWindowLongPtrA(window, DWLP_USER, lParam);
  auto* d = reinterpret_cast<SetupDialogState*>(GetWindowLongPtrA(window, DWLP_USER));
  if (!d) return 0;
  try {
    return handleMessage(*d, window, message, wParam, lParam);
  } catch (...) {
    d->canvasState.currentDc = nullptr;
    d->exitCode = d->installed ? kExitInstalled : kExitCancelled;
    EndDialog(window, 0);
    return 1;
  }
}

int runSetupDialog(HINSTANCE instance, InstallTrace* trace) {
  SetupDialogState d;
  d.instance = instance;
  d.trace = trace;
  HostDiscovery discovery(trace);
  d.discovery = &discovery;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  CanvasHolder canvas(new Canvas(&d.canvasState, instance, nullptr));
  d.canvas = canvas.get();
  const INT_PTR result = DialogBoxParamA(instance, "MAIN", nullptr, SetupDialog, reinterpret_cast<LPARAM>(&d));
  if (result != 0) {
    MessageBoxA(nullptr, "E", nullptr, MB_OK);
    d.exitCode = kExitNoDialog;
  }
  canvas.reset();
  d.canvas = nullptr;
  d.discovery = nullptr;
  CoUninitialize();
  return d.exitCode;
}

}  // namespace lumivex::setup

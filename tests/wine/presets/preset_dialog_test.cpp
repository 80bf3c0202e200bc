// The preset list, the save-preset dialog and the export, driven by dialog
// scripts through the test host on Wine's real registry.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "../dialog/dialog_support.h"
#include "engine/presets/factory_presets.h"
#include "engine/presets/preset_file.h"
#include "engine/presets/preset_names.h"

namespace lumivex {
namespace test {
namespace {

constexpr char kKey[] = "Software\\Vanterra\\Lumivex2";
constexpr char kMakerKey[] = "Software\\Vanterra";
const bool kEmulated = sizeof(void*) == 4;  // 32-bit runs are emulated here: fewer and smaller



void clearPresets() { RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }

void putValue(const std::string& name, DWORD type, const std::vector<uint8_t>& data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, type, data.data(), DWORD(data.size())), ERROR_SUCCESS) << name;
  RegCloseKey(key);
}

// The value's bytes when it is binary, else empty.
std::vector<uint8_t> binaryValue(const std::string& name) {
  std::vector<uint8_t> data(256);
  DWORD type = 0, length = DWORD(data.size());
  if (RegGetValueA(HKEY_CURRENT_USER, kKey, name.c_str(), RRF_RT_ANY, &type, data.data(), &length) != ERROR_SUCCESS ||
      type != REG_BINARY)
    return {};
  data.resize(length);
  return data;
}

// Value names in the order the registry enumerates them.
std::vector<std::string> registryOrder() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    char name[16384];
    DWORD length = sizeof name;
    if (RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  return names;
}

struct ListShown {
  int count = -1;
  int selection = -1;
  std::vector<std::string> texts;
};

std::string unquoted(const std::string& text) {
  std::string out;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '\\' && i + 2 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

// The n-th "list" printed by the script.
ListShown listShown(const HostRunResult& r, int n = 0) {
  ListShown shown;
  int seen = -1;
  for (const std::string& line : r.scriptLog) {
    if (line.rfind("list count=", 0) == 0 && ++seen == n) {
      std::sscanf(line.c_str(), "list count=%d selection=%d", &shown.count, &shown.selection);
    } else if (seen == n && line.rfind("list_entry ", 0) == 0) {
      shown.texts.push_back(unquoted(line.substr(line.find(' ', 11) + 1)));
    }
  }
  return shown;
}

std::vector<std::string> factoryTexts() {
  std::vector<std::string> texts;
  for (const FactoryPreset& p : kFactoryPresets) texts.push_back(presetDisplayName(p.resourceName));
  return texts;
}


bool sawMessage(const HostRunResult& r, const std::string& text, const std::string& caption) {
  for (const MessageBoxSeen& box : r.messageBoxes)
    if (box.text == text && box.caption == caption) return true;
  return false;
}


TEST_F(FilterRunTest, ListStartsOnLastUsedOrTheDefaultPreset) {
  const Image image = testImage();
  std::vector<std::string> expected = factoryTexts();
  expected.push_back("SAVE USER PRESET");

  clearPresets();
  HostRunResult fresh = run(image, scripted("wait-ready\nlist\ncancel\n"));
  ListShown shown = listShown(fresh);
  EXPECT_EQ(shown.count, 29) << allLines(fresh);
  EXPECT_EQ(shown.selection, 9);
  EXPECT_EQ(shown.texts, expected);

  putValue("Alpha", REG_BINARY, presetRecord(1, false));
  putValue("Beta", REG_BINARY, presetRecord(2, false));
  putValue("Gamma", REG_BINARY, presetRecord(3, false));
  HostRunResult three = run(image, scripted("wait-ready\nlist\ncancel\n"));
  shown = listShown(three);
  EXPECT_EQ(shown.count, 32) << allLines(three);
  EXPECT_EQ(shown.selection, 12);
  ASSERT_EQ(shown.texts.size(), 32u);
  EXPECT_EQ(shown.texts[12], "Glow Wire");

  // "Last Used" is selected wherever it is enumerated, and it is what Apply renders.
  constexpr int kFluff = 7;
  putValue("Last Used", REG_BINARY, presetRecord(kFluff, true));
  HostRunResult withLastUsed = run(image, scripted("wait-ready\nlist\napply\n"));
  ASSERT_EQ(withLastUsed.result, noErr) << allLines(withLastUsed);
  shown = listShown(withLastUsed);
  ASSERT_GE(shown.selection, 0) << allLines(withLastUsed);
  EXPECT_EQ(shown.texts[size_t(shown.selection)], "#Last Used");
  EXPECT_EQ(lastUsedOrEmpty(), presetRecord(kFluff, true));
  const HostRunResult plain = run(image, withRecord(presetRecord(kFluff, false)));
  EXPECT_TRUE(withLastUsed.output.data == plain.output.data);

  // A record from the host (a recorded action) wins over the stored "Last Used".
  constexpr int kHostPreset = 11;
  const HostRunResult fromHost =
      run(image, scripted("wait-ready\nlist\napply\n", withRecord(presetRecord(kHostPreset, true))));
  ASSERT_EQ(fromHost.result, noErr) << allLines(fromHost);
  shown = listShown(fromHost);
  ASSERT_GE(shown.selection, 0) << allLines(fromHost);
  EXPECT_EQ(shown.texts[size_t(shown.selection)], "#Last Used");
  EXPECT_EQ(lastUsedOrEmpty(), presetRecord(kHostPreset, true));
  const HostRunResult plainHost = run(image, withRecord(presetRecord(kHostPreset, false)));
  EXPECT_TRUE(fromHost.output.data == plainHost.output.data);
  EXPECT_FALSE(fromHost.output.data == plain.output.data) << "the two presets must differ on this image";
}


TEST_F(FilterRunTest, FactoryEntriesLoadTheirRecordsAndStepsStopAtTheEnds) {
  clearPresets();
  const std::vector<int> chosen = kEmulated ? std::vector<int>{0, 13, 27} : [] {
    std::vector<int> all;
    for (int i = 0; i < kFactoryPresetCount; ++i) all.push_back(i);
    return all;
  }();
  for (int k : chosen) {
    SCOPED_TRACE(kFactoryPresets[k].resourceName);
    deleteLastUsed();
    const HostRunResult r = run(testImage(8, 8), scripted("wait-ready\npreset " + std::to_string(k) + "\napply\n"));
    ASSERT_EQ(r.result, noErr) << allLines(r);
    EXPECT_EQ(lastUsedOrEmpty(), presetRecord(k, true));
  }

  deleteLastUsed();
  const HostRunResult steps = run(testImage(8, 8), scripted("wait-ready\npreset 27\ncommand 332\nlist\npreset 26\n"
                                                            "command 332\nlist\npreset 0\ncommand 331\nlist\ncancel\n"));
  EXPECT_EQ(listShown(steps, 0).selection, 27) << allLines(steps);
  EXPECT_EQ(listShown(steps, 1).selection, 27);
  EXPECT_EQ(listShown(steps, 2).selection, 0);
}


// Saving, saving with the mark, a blank name, deleting an unknown and a known
// name, and cancelling; the filter dialog still draws its background after
// the save dialog closed by each of these paths.
TEST_F(FilterRunTest, SaveDialogSavesDeletesAndCancels) {
  clearPresets();
  const std::string snap = tempPath("preset_save_snap.pam");
  const std::string script =
      "wait-ready\n"
      "preset 28\nsave-dialog My%20Look save\nlist\n"      // 1 user entry, save entry 29
      "preset 29\nsave-dialog Mine` save\nlist\n"          // 2 user entries, save entry 30
      "preset 30\nsave-dialog %20%20%20 save\nlist\n"      // nothing saved
      "preset 30\nsave-dialog Ghost delete\n"              // unknown name
      "preset 30\nsave-dialog My%20Look delete\nlist\n"    // 1 user entry, save entry 29
      "preset 29\nsave-dialog Other cancel\n"
      "preset 29\nsave-dialog - escape\nlist\n"
      "repaint\nsnap " + snap + "\ncancel\n";
  const HostRunResult r = run(testImage(), scripted(script));
  EXPECT_EQ(r.result, userCanceledErr) << allLines(r);
  EXPECT_EQ(logLine(r, "save_dialog offered"), "save_dialog offered \"Glow Wire\"") << allLines(r);

  ListShown afterSave = listShown(r, 0);
  ASSERT_EQ(afterSave.count, 30) << allLines(r);
  EXPECT_EQ(afterSave.texts[0], ">My Look");
  EXPECT_EQ(afterSave.selection, 0);
  ListShown afterMarked = listShown(r, 1);
  ASSERT_EQ(afterMarked.count, 31);
  EXPECT_EQ(afterMarked.texts[size_t(afterMarked.selection)], "#Mine");
  EXPECT_EQ(listShown(r, 2).count, 31) << "a blank name saves nothing";
  EXPECT_TRUE(sawMessage(r, "Unable to locate User Preset", "Error")) << allLines(r);
  const ListShown afterDelete = listShown(r, 3);
  ASSERT_EQ(afterDelete.count, 30);
  EXPECT_EQ(afterDelete.texts[0], "#Mine");
  EXPECT_EQ(listShown(r, 4).count, 30) << "cancel and Escape write nothing";

  EXPECT_EQ(registryOrder(), std::vector<std::string>{"Mine"});
  // The sealed working block: Glow Wire as loaded, with the mark when asked.
  EXPECT_EQ(binaryValue("Mine"), presetRecord(kDefaultPresetIndex, true));

  // Background pixels at the left edge are the tiled skin 117.
  const Image shot = readSnap(snap);
  HMODULE module = LoadLibraryExA(LUMIVEX_MODULE_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(117), MAKEINTRESOURCEA(2));
  const auto* h = found ? static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found))) : nullptr;
  ASSERT_TRUE(h && h->biBitCount == 24);
  const auto* rows = reinterpret_cast<const uint8_t*>(h) + h->biSize;
  const int stride = ((h->biWidth * 24 + 31) / 32) * 4;
  for (int y : {30, 200, 450, 630}) {
    for (int x : {0, 3}) {
      const int sy = y % h->biHeight, row = h->biHeight - 1 - sy;
      const uint8_t* p = rows + size_t(row) * stride + 3 * (x % h->biWidth);
      EXPECT_EQ(rgbAt(shot, x, y), uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]) << x << "," << y;
    }
  }
  FreeLibrary(module);
  clearPresets();
}

#if defined(_WIN64)
// Emulated runs are slow, and under the emulator the second file dialog of a
// process never opens: the 32-bit tree runs the list, the factory entries and
// the save dialog; the 64-bit tree runs everything.

// %XX for every byte a script word cannot hold.
std::string scriptWord(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c <= ' ' || c == '%' || c >= 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out.push_back(char(c));
    }
  }
  return out;
}

const char kNotValid[] = "Not Valid Preset         ";

// Saving over "#Last Used" stores it without the mark; leading blanks stay,
// trailing ones go, and a name of the full 63 characters is kept whole.
TEST_F(FilterRunTest, SavedNamesKeepLeadingBlanksAndEveryCharacter) {
  clearPresets();
  constexpr int kFluff = 7;
  putValue("Last Used", REG_BINARY, presetRecord(kFluff, true));
  const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!";
  ASSERT_EQ(full.size(), 63u);
  const HostRunResult r = run(testImage(8, 8), scripted("wait-ready\n"
                                                        "preset 29\nsave-dialog - save\n"
                                                        "preset 29\nsave-dialog %20%20Two%20Blanks%20%20 save\n"
                                                        "preset 30\nsave-dialog " + full + " save\n"
                                                        "list\ncancel\n"));
  EXPECT_EQ(r.result, userCanceledErr) << allLines(r);
  EXPECT_EQ(logLine(r, "save_dialog offered"), "save_dialog offered \"Last Used\"") << allLines(r);
  std::vector<std::string> names = registryOrder();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"  Two Blanks", full, "Last Used"}));
  for (const std::string& name : names) EXPECT_EQ(binaryValue(name), presetRecord(kFluff, false)) << name;
  const std::vector<std::string> texts = listShown(r).texts;
  EXPECT_NE(std::find(texts.begin(), texts.end(), ">Last Used"), texts.end()) << allLines(r);
  clearPresets();
}

// Delete removes the preset whose whole name is selected, not one whose name
// begins the same, and the knobs keep what the user had.
TEST_F(FilterRunTest, DeleteActsOnTheWholeNameAndKeepsTheSettings) {
  clearPresets();
  constexpr int kShorter = 5, kLonger = 9;
  putValue("Portrait soft glow war", REG_BINARY, presetRecord(kShorter, false));
  putValue("Portrait soft glow warm", REG_BINARY, presetRecord(kLonger, false));
  const std::vector<std::string> order = registryOrder();
  const int longer = int(std::find(order.begin(), order.end(), "Portrait soft glow warm") - order.begin());
  ASSERT_LT(longer, int(order.size()));
  const HostRunResult r = run(testImage(8, 8), scripted("wait-ready\npreset " + std::to_string(longer) +
                                                        "\npreset " + std::to_string(order.size() + 28) +
                                                        "\nsave-dialog - delete\nlist\napply\n"));
  ASSERT_EQ(r.result, noErr) << allLines(r);
  EXPECT_EQ(logLine(r, "save_dialog offered"), "save_dialog offered \"Portrait soft glow warm\"") << allLines(r);
  EXPECT_EQ(binaryValue("Portrait soft glow war"), presetRecord(kShorter, false));
  EXPECT_TRUE(binaryValue("Portrait soft glow warm").empty());
  EXPECT_EQ(lastUsedOrEmpty(), presetRecord(kLonger, true));
  clearPresets();
}

// Values of every shape: the marks follow validity and the mark bit, a '?'
// entry loads nothing, and an over-long value hides nothing after it.
TEST_F(FilterRunTest, MarksFollowTheValuesAndAnInvalidEntryLoadsNothing) {
  clearPresets();
  std::vector<uint8_t> badSum = presetRecord(4, false), tooLong = presetRecord(4, false);
  badSum[33] ^= 2;
  tooLong.push_back(7);
  const std::string longName = "A" + std::string(69, 'a');  // enumerated before the others
  putValue(longName, REG_BINARY, presetRecord(5, false));
  putValue("Aaa Long", REG_BINARY, tooLong);
  putValue("Bad", REG_BINARY, badSum);
  putValue("Marked", REG_BINARY, presetRecord(7, true));
  putValue("Plain", REG_BINARY, presetRecord(8, false));
  putValue("Short", REG_BINARY, std::vector<uint8_t>(10, 3));
  putValue("Text", REG_SZ, std::vector<uint8_t>(64, 'x'));
  putValue("Zed", REG_BINARY, presetRecord(6, false));
  const std::map<std::string, char> marks = {{longName, '?'}, {"Aaa Long", '?'}, {"Bad", '?'}, {"Marked", '#'},
                                             {"Plain", '>'},  {"Short", '?'},    {"Text", '?'}, {"Zed", '>'}};
  const std::vector<std::string> order = registryOrder();
  ASSERT_EQ(order.size(), marks.size());
  int shortIndex = -1;
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == "Short") shortIndex = int(i);

  const HostRunResult r =
      run(testImage(), scripted("wait-ready\nlist\npreset " + std::to_string(shortIndex) + "\nlist\napply\n"));
  ASSERT_EQ(r.result, noErr) << allLines(r);
  const ListShown shown = listShown(r);
  ASSERT_EQ(shown.count, int(order.size()) + 29) << allLines(r);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(shown.texts[i], marks.at(order[i]) + order[i]);
  EXPECT_EQ(shown.selection, int(order.size()) + 9);
  EXPECT_TRUE(sawMessage(r, kNotValid, "Error")) << allLines(r);
  // The settings stayed those of the default preset.
  EXPECT_EQ(lastUsedOrEmpty(), presetRecord(kDefaultPresetIndex, true));
}

// More than 1000 user values: the list holds the first 1000 and a factory
// entry still loads its own record.
TEST_F(FilterRunTest, FactoryEntryLoadsItsRecordAmongMoreThanAThousandUserValues) {
  clearPresets();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::vector<uint8_t> user = presetRecord(2, false);
  for (int i = 0; i < 1005; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%04d", i);
    RegSetValueExA(key, name, 0, REG_BINARY, user.data(), DWORD(user.size()));
  }
  RegCloseKey(key);
  constexpr int kLines = 13;
  const HostRunResult r = run(testImage(8, 8), scripted("wait-ready\npreset " + std::to_string(1000 + kLines) +
                                                        "\nlist\napply\n"));
  ASSERT_EQ(r.result, noErr) << allLines(r);
  const ListShown shown = listShown(r);
  EXPECT_EQ(shown.count, 1029);
  EXPECT_EQ(shown.selection, 1000 + kLines);
  EXPECT_EQ(lastUsedOrEmpty(), presetRecord(kLines, true));
  clearPresets();
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A text as the script log quotes it.
std::string quotedForLog(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string exportFolder() {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "lumivex export";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

std::string exportFolderValue() {
  char text[512] = {};
  DWORD type = 0, length = sizeof text - 1;
  if (RegGetValueA(HKEY_CURRENT_USER, kMakerKey, "PresetsExportDir", RRF_RT_ANY | RRF_NOEXPAND, &type, text,
                   &length) != ERROR_SUCCESS)
    return "";
  return text;
}

// Build paths are Unix paths; Wine shows the Unix root as drive Z:.
std::string windowsPath(const std::string& unixPath) {
  std::string path = unixPath[0] == '/' ? "Z:" + unixPath : unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

int runProgram(std::string command) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, 300000);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return int(code);
}

// The export file is byte-exact, the folder is remembered and offered next
// time, an existing file answered Cancel asks again, the registry editor
// imports the file back byte for byte, and the command line renders a preset
// of the file as the module does.
TEST_F(FilterRunTest, ExportWritesTheFileThatImportsBackAndTheCommandLineUses) {
  clearPresets();
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kMakerKey, "PresetsExportDir");
  std::vector<uint8_t> high(kRecordLength);
  for (int i = 0; i < kRecordLength; ++i) high[i] = uint8_t(0xFF - i);
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> presets = {
      {"Last Used", presetRecord(7, true)}, {"quote\"d", presetRecord(3, false)}, {"back\\slash", high},
      {"Soft", presetRecord(6, false)},     {"caf\xE9", presetRecord(21, false)}};
  for (const auto& p : presets) putValue(p.first, REG_BINARY, p.second);
  putValue("line\nbreak", REG_BINARY, presetRecord(1, false));
  putValue("Text", REG_SZ, {'a', 0});
  const std::vector<std::string> order = registryOrder();
  int softIndex = -1;
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == "Soft") softIndex = int(i);
  const std::string save = "preset " + std::to_string(order.size() + 28) + "\n";
  const std::string folder = exportFolder();
  const std::string first = folder + "\\first.reg", second = folder + "\\second.reg";
  DeleteFileA(first.c_str());
  DeleteFileA(second.c_str());

  const std::string script = "wait-ready\n" + save + "save-dialog - export\nfile-dialog " + scriptWord(first) + "\n" +
                             save + "answer-next cancel\nsave-dialog - export\nfile-dialog " + scriptWord(first) +
                             "\nfile-dialog " + scriptWord(second) + "\n" + save +
                             "save-dialog - export\nfile-dialog cancel\nsave-dialog - cancel\n"
                             "preset " + std::to_string(softIndex) + "\nrepaint\nsnap " +
                             tempPath("preset_export_snap.pam") + "\napply\n";
  // What the file must hold: the values as they are before Apply changes "Last Used".
  std::string expected = presetFileHeader(kKey);
  for (const std::string& name : order) {
    if (name == "Text" || name == "line\nbreak") continue;
    PresetValue v;
    v.name = name;
    v.binary = true;
    v.dataLength = kRecordLength;
    std::memcpy(v.data, binaryValue(name).data(), kRecordLength);
    expected += presetFileLine(v);
  }
  const Image image = testImage();
  const HostRunResult r = run(image, scripted(script));
  ASSERT_EQ(r.result, noErr) << allLines(r);
  EXPECT_TRUE(sawMessage(r, "This file already exists. Replace existing file?", "first.reg")) << allLines(r);

  EXPECT_EQ(fileText(first), expected);
  EXPECT_EQ(fileText(second), expected);
  EXPECT_EQ(exportFolderValue(), folder + "\\");
  // The second file dialog started in the remembered folder, with the default name.
  std::vector<std::string> dialogs;
  for (const std::string& line : r.scriptLog)
    if (line.rfind("file_dialog ", 0) == 0) dialogs.push_back(line);
  ASSERT_GE(dialogs.size(), 3u) << allLines(r);
  EXPECT_NE(dialogs[0].find("name=\"Lumivex2 Presets\""), std::string::npos) << dialogs[0];
  EXPECT_NE(dialogs[1].find("folder=" + quotedForLog(folder) + " "), std::string::npos) << dialogs[1];

  // Apply rendered "Soft"; the command line renders it from the file alike.
  const std::string in = tempPath("preset_cli_in.pam"), out = tempPath("preset_cli_out.pam");
  std::string error;
  ASSERT_TRUE(writePam(in, image, error)) << error;
  ASSERT_EQ(runProgram("\"" + windowsPath(LUMIVEX_CLI) + "\" apply \"" + windowsPath(in) + "\" \"" + windowsPath(out) +
                       "\" --preset-file \"" + first + "\" --preset Soft"),
            0);
  EXPECT_TRUE(readSnap(out).data == r.output.data);

  // The registry editor recreates every preset from the file.
  clearPresets();
  ASSERT_EQ(runProgram("regedit.exe /S \"" + first + "\""), 0);
  for (const auto& p : presets) EXPECT_EQ(binaryValue(p.first), p.second) << p.first;
  EXPECT_EQ(registryOrder().size(), presets.size());
  clearPresets();
}

// The maker key's values, to put back after a test replaced the key.
struct SavedValue {
  std::string name;
  DWORD type;
  std::vector<uint8_t> data;
};

std::vector<SavedValue> makerValues() {
  std::vector<SavedValue> values;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kMakerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameLength = sizeof name, type = 0;
    std::vector<uint8_t> data(4096);
    DWORD length = DWORD(data.size());
    if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data.data(), &length) != ERROR_SUCCESS) break;
    data.resize(length);
    values.push_back({std::string(name, nameLength), type, data});
  }
  RegCloseKey(key);
  return values;
}

void restoreMakerKey(const std::vector<SavedValue>& values) {
  RegDeleteTreeA(HKEY_CURRENT_USER, kMakerKey);
  RegDeleteKeyA(HKEY_CURRENT_USER, kMakerKey);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kMakerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  for (const SavedValue& v : values) RegSetValueExA(key, v.name.c_str(), 0, v.type, v.data.data(), DWORD(v.data.size()));
  RegCloseKey(key);
}

// Writes that fail say so and keep what was there: a preset that cannot be
// stored (the filter key cannot be created under a volatile maker key), and
// an export onto a read-only file, which keeps its bytes and the folder
// remembered before.
TEST_F(FilterRunTest, FailedWritesSayWhyAndKeepWhatWasThere) {
  const std::vector<SavedValue> saved = makerValues();
  RegDeleteTreeA(HKEY_CURRENT_USER, kMakerKey);
  RegDeleteKeyA(HKEY_CURRENT_USER, kMakerKey);
  HKEY volatileKey = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kMakerKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &volatileKey, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(volatileKey);
  const HostRunResult r = run(testImage(8, 8), scripted("wait-ready\npreset 28\nsave-dialog Kept save\nlist\ncancel\n"));
  restoreMakerKey(saved);
  EXPECT_TRUE(sawMessage(r, "Unable to save User Preset", "Error")) << allLines(r);
  const ListShown shown = listShown(r);
  EXPECT_EQ(shown.count, 29) << allLines(r);
  EXPECT_EQ(shown.selection, 9) << "the selection stays";
  EXPECT_TRUE(binaryValue("Kept").empty());

  clearPresets();
  putValue("Soft", REG_BINARY, presetRecord(6, false));
  const std::string folder = exportFolder();
  const std::string target = folder + "\\read only.reg", remembered = "C:\\remembered\\";
  HKEY maker = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kMakerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &maker, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(maker, "PresetsExportDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(remembered.c_str()),
                 DWORD(remembered.size()));
  RegCloseKey(maker);
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  {
    std::ofstream old(target, std::ios::binary);
    old << "old bytes";
  }
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  const HostRunResult e = run(testImage(8, 8), scripted("wait-ready\npreset 29\nsave-dialog - export\nfile-dialog " +
                                                        scriptWord(target) + "\nlist\ncancel\n"));
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(sawMessage(e, "This file already exists. Replace existing file?", "read only.reg")) << allLines(e);
  EXPECT_TRUE(sawMessage(e, "Unable to write the presets to " + target, "Error")) << allLines(e);
  EXPECT_EQ(fileText(target), "old bytes");
  EXPECT_EQ(exportFolderValue(), remembered);
  DeleteFileA(target.c_str());
  clearPresets();
}

#endif  // _WIN64

}  // namespace
}  // namespace test
}  // namespace lumivex

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/presets/factory_presets.h"
#include "engine/presets/preset_file.h"
#include "engine/presets/preset_names.h"
#include "engine/settings/settings_record.h"

namespace lumivex {
namespace {

const char kHeader[] = "REGEDIT4\r\n\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vanterra\\Lumivex2]\r\n\r\n";

PresetValue recordValue(const std::string& name, int factory, bool mark = false) {
  PresetValue v;
  v.name = name;
  v.binary = true;
  v.dataLength = kRecordLength;
  factoryPresetRecord(factory, v.data);
  sealRecord(v.data, mark);
  return v;
}

std::vector<FilePreset> read(const std::string& text, bool expectOk = true) {
  std::istringstream in(text);
  std::vector<FilePreset> presets;
  std::string error;
  EXPECT_EQ(readPresetFile(in, kFilterKeyPath, presets, error), expectOk) << error;
  if (!expectOk) {
    EXPECT_FALSE(error.empty());
  }
  return presets;
}

// "name:mark" of every preset read, in order.
std::string summary(const std::vector<FilePreset>& presets) {
  std::string s;
  for (const FilePreset& p : presets) s += (s.empty() ? "" : " ") + p.value.name + ":" + p.mark;
  return s;
}

TEST(PresetFile, WritesTheHeaderAndLowerCaseHexOfEveryByte) {
  EXPECT_EQ(presetFileHeader(kFilterKeyPath), kHeader);
  std::string expected = "\"Soft\"=hex:7c,6e,b4,f2,19,01,41,33,c2,66,20,98,c4,4c,99,32,65,40,00,c0,00,00,00,9b,c0,08,50";
  for (int i = 0; i < 37; ++i) expected += ",00";
  EXPECT_EQ(presetFileLine(recordValue("Soft", findFactoryPreset("DEFAULT"))), expected + "\r\n");

  PresetValue high = recordValue("x", 0);
  for (int i = 0; i < kRecordLength; ++i) high.data[i] = uint8_t(0x80 + i);
  const std::string line = presetFileLine(high);
  EXPECT_NE(line.find("=hex:80,81,"), std::string::npos) << line;
  EXPECT_NE(line.find(",bf\r\n"), std::string::npos) << line;
  EXPECT_EQ(line.find("ffff"), std::string::npos) << line;
}

TEST(PresetFile, EscapesQuotesAndBackslashesAndSkipsControlCharacters) {
  EXPECT_EQ(presetFileLine(recordValue("a\"b\\c\xE9", 0)).substr(0, 15), "\"a\\\"b\\\\c\xE9\"=hex:");
  PresetValue text = recordValue("t", 0), shortValue = recordValue("s", 0), badSum = recordValue("b", 0);
  text.binary = false;
  shortValue.dataLength = 10;
  badSum.data[9] ^= 1;
  struct Case {
    const char* what;
    PresetValue value;
    bool exported;
  } cases[] = {
      {"plain name", recordValue("Soft", 0), true},
      {"quote, backslash, accent", recordValue("a\"b\\c\xE9", 0), true},
      {"bad checksum (kept as the registry holds it)", badSum, true},
      {"line feed", recordValue("a\n[HKEY_CURRENT_USER\\x]", 0), false},
      {"carriage return", recordValue("a\rb", 0), false},
      {"tab", recordValue("a\tb", 0), false},
      {"delete character", recordValue("a\x7f", 0), false},
      {"string value", text, false},
      {"10 bytes", shortValue, false},
      {"64-character name", recordValue(std::string(64, 'n'), 0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isExportable(c.value), c.exported) << c.what;
}

TEST(PresetFile, WhatIsWrittenReadsBackByteForByte) {
  std::vector<PresetValue> values = {recordValue("Last Used", 3, true), recordValue("quote\"back\\slash", 9),
                                     recordValue("caf\xE9 \xFF", 27), recordValue("", 5)};
  for (int i = 0; i < kRecordLength; ++i) values[3].data[i] = uint8_t(255 - i * 3);  // not a valid record
  std::string file = presetFileHeader(kFilterKeyPath);
  for (const PresetValue& v : values) file += presetFileLine(v);
  const std::vector<FilePreset> presets = read(file);
  ASSERT_EQ(presets.size(), values.size());
  const char marks[] = {'#', '>', '>', '?'};
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(presets[i].value.name, values[i].name);
    EXPECT_TRUE(presets[i].value.binary);
    EXPECT_EQ(presets[i].value.dataLength, size_t(kRecordLength));
    EXPECT_EQ(std::memcmp(presets[i].value.data, values[i].data, kRecordLength), 0);
    EXPECT_EQ(presets[i].mark, marks[i]);
  }
}

TEST(BadInputPresetFile, ReaderToleratesWhateverAFileHolds) {
  const std::string soft = presetFileLine(recordValue("Soft", 6));
  std::string wrapped = soft;  // as the registry editor wraps long values
  wrapped.replace(wrapped.find(",19,") + 1, 0, "\\\r\n  ");
  wrapped.replace(wrapped.find(",00,") + 1, 0, "\\\n  ");
  const std::string hexOf = soft.substr(soft.find('='));
  const std::string other = "[HKEY_CURRENT_USER\\Software\\Other]\r\n";
  struct Case {
    const char* what;
    std::string body;
    const char* expected;
  } cases[] = {
      {"no values", "", ""},
      {"LF line ends", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vanterra\\Lumivex2]\n" + soft.substr(0, soft.size() - 2) + "\n",
       "Soft:>"},
      {"wrapped over lines", wrapped, "Soft:>"},
      {"truncated in the middle of the data", soft.substr(0, 60), "Soft:?"},
      {"truncated after a continuation", soft.substr(0, 60) + "\\", "Soft:?"},
      {"truncated in the name", "\"So", ""},
      {"other sections ignored", other + "\"A\"" + hexOf + "[HKCU\\software\\vanterra\\LUMIVEX2]\r\n\"B\"" + hexOf,
       "B:>"},
      {"last value of a name wins at its first place", "\"A\"=hex:01\r\n\"B\"" + hexOf + "\"a\"" + hexOf, "a:> B:>"},
      {"deleted value", soft + "\"soft\"=-\r\n", ""},
      {"deleted, then set again at the end", soft + "\"B\"" + hexOf + "\"soft\"=-\r\n\"SOFT\"" + hexOf, "B:> SOFT:>"},
      {"a continuation never swallows the next section", "\"a\"=hex:00,\\\r\n" + other + "\"B\"" + hexOf, "a:?"},
      {"deleted key above", soft + "[-HKEY_CURRENT_USER\\Software\\Vanterra]\r\n", ""},
      {"deletion of a key beside it", soft + "[-HKEY_CURRENT_USER\\Software\\Vanterra\\Lumivex]\r\n", "Soft:>"},
      {"other types", "\"S\"=\"text\"\r\n\"D\"=dword:00000001\r\n\"H\"=hex(2):41,00\r\n\"E\"" +
           std::string("=hex(3):") + hexOf.substr(5), "S:? D:? H:? E:>"},
      {"not hex", "\"Z\"=hex:zz,01\r\n\"Y\"=hex:1,,2\r\n\"X\"=hex:123\r\n", ""},
      {"default value and comments", ";comment\r\n@=hex:01\r\n", ":?"},
      {"a line of two megabytes, then a preset", "\"Huge\"=hex:" + [] {
         std::string s;
         for (int i = 0; i < 700000; ++i) s += "00,";
         return s;
       }() + "00\r\n" + soft, "Soft:>"},
      {"a wrapped value of many lines", "\"Many\"=hex:00,\\\r\n" + [] {
         std::string s;
         for (int i = 0; i < 20000; ++i) s += "  00,00,00,\\\r\n";
         return s;
       }() + "  00\r\n" + soft, "Many:? Soft:>"},
      // The kept length counts the line's characters, not its CR.
      {"a line of exactly 65536 characters ending in CR LF",
       soft.substr(0, soft.size() - 2) + std::string(65536 - (soft.size() - 2), ' ') + "\r\n", "Soft:>"},
      {"a line of exactly 65536 characters ending in LF",
       soft.substr(0, soft.size() - 2) + std::string(65536 - (soft.size() - 2), ' ') + "\n", "Soft:>"},
      {"a name of 100000 characters", "\"" + std::string(100000, 'q') + "\"" + hexOf + soft, "Soft:>"},
  };
  const std::string header = presetFileHeader(kFilterKeyPath);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(summary(read(header + c.body)), c.expected);
  }

  // Not registry scripts at all.
  for (const std::string& text : {std::string(), std::string("\x89PNG\r\n\x1a\n", 8), std::string("hello\r\n"),
                                  std::string("\xFF\xFER\0E\0G\0", 8), std::string(300000, 'R')}) {
    SCOPED_TRACE(text.substr(0, 8));
    read(text, false);
  }
  EXPECT_EQ(summary(read("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\"
                         "Vanterra\\Lumivex2]\r\n" + soft)),
            "Soft:>");
}

// UTF-16LE bytes with a byte order mark, as the registry editor writes them.
std::string utf16Le(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

TEST(PresetFile, ReadsTheRegistryEditorsUtf16ExportsInTheNamesCodePage) {
  const std::string soft = presetFileLine(recordValue("Soft", 6));
  const std::u16string data(soft.begin() + soft.find('='), soft.end());
  std::u16string file = u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vanterra\\Lumivex2]\r\n";
  // Latin letters and the euro have Windows-1252 forms; Greek, a character
  // beyond the basic plane and a lone surrogate do not.
  for (const std::u16string& name : {u"caf\u00E9", u"\u20ACuro", u"\u03A9mega", u"smile \U0001F600", u"x\xD800y"})
    file += u"\"" + name + u"\"" + data;
  EXPECT_EQ(summary(read(utf16Le(file))), "caf\xE9:> \x80uro:> ?mega:> smile ?:> x?y:>");

  // A wrapped value in the same form, and an odd final byte.
  std::string wrapped = soft;
  wrapped.replace(wrapped.find(",19,") + 1, 0, "\\\r\n  ");
  const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vanterra\\Lumivex2]\r\n";
  EXPECT_EQ(summary(read(utf16Le(std::u16string(header.begin(), header.end()) +
                                 std::u16string(wrapped.begin(), wrapped.end())) + "\x41")),
            "Soft:>");
}

}  // namespace
}  // namespace lumivex

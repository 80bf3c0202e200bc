#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/presets/factory_presets.h"
#include "engine/presets/preset_list.h"
#include "engine/settings/settings_record.h"

namespace lumivex {
namespace {

PresetValue recordValue(const std::string& name, bool mark) {
  PresetValue v;
  v.name = name;
  v.binary = true;
  v.dataLength = kRecordLength;
  factoryPresetRecord(kDefaultPresetIndex, v.data);
  sealRecord(v.data, mark);
  return v;
}

TEST(PresetList, UserEntriesThenFactoryRowsThenTheSaveEntry) {
  PresetList list;
  list.users = {{"Last Used", '#'}, {"Soft", '>'}, {"Broken", '?'}};
  ASSERT_EQ(list.countedEntries(), 31);
  const std::vector<std::string> texts = list.texts();
  ASSERT_EQ(texts.size(), 32u);
  EXPECT_EQ(texts[0], "#Last Used");
  EXPECT_EQ(texts[1], ">Soft");
  EXPECT_EQ(texts[2], "?Broken");
  EXPECT_EQ(texts[3], "Angry Strokes");
  EXPECT_EQ(texts[12], "Glow Wire");
  EXPECT_EQ(texts[30], "Watercolor");
  EXPECT_EQ(texts[31], "SAVE USER PRESET");

  struct Case {
    int index;
    PresetEntryKind kind;
    int number;
  } cases[] = {
      {0, PresetEntryKind::User, 0},     {2, PresetEntryKind::User, 2},     {3, PresetEntryKind::Factory, 0},
      {12, PresetEntryKind::Factory, 9}, {30, PresetEntryKind::Factory, 27}, {31, PresetEntryKind::Save, 0},
      {32, PresetEntryKind::None, 0},    {-1, PresetEntryKind::None, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const PresetEntry e = list.entryAt(c.index);
    EXPECT_EQ(e.kind, c.kind);
    if (c.kind == PresetEntryKind::User || c.kind == PresetEntryKind::Factory) {
      EXPECT_EQ(e.number, c.number);
    }
  }
  // The default entry (counted entries less 19) is Glow Wire with or without user presets.
  EXPECT_EQ(list.entryAt(list.countedEntries() - 19).number, kDefaultPresetIndex);
  EXPECT_EQ(PresetList{}.entryAt(PresetList{}.countedEntries() - 19).number, kDefaultPresetIndex);
}

TEST(PresetList, MarkFollowsTypeLengthNameAndRecord) {
  PresetValue marked = recordValue("Last Used", true), unmarked = recordValue("Soft", false);
  PresetValue text = unmarked, shortValue = unmarked, longValue = unmarked, badSum = unmarked, oldVersion = unmarked;
  text.binary = false;  // REG_SZ of 64 bytes
  shortValue.dataLength = 10;
  longValue.dataLength = 65;
  badSum.data[20] ^= 0x10;
  oldVersion.data[4] = 0x18;
  storeLe32(oldVersion.data, recordChecksum(oldVersion.data, kRecordLength));
  PresetValue longest = recordValue(std::string(63, 'n'), false), tooLong = recordValue(std::string(64, 'n'), false);
  struct Case {
    const char* what;
    const PresetValue& value;
    char mark;
  } cases[] = {
      {"marked record", marked, '#'}, {"record", unmarked, '>'},        {"string value", text, '?'},
      {"10 bytes", shortValue, '?'},  {"65 bytes", longValue, '?'},     {"bad checksum", badSum, '?'},
      {"version 0x18", oldVersion, '?'}, {"63-character name", longest, '>'}, {"64-character name", tooLong, '?'},
  };
  for (const Case& c : cases) EXPECT_EQ(presetMark(c.value), c.mark) << c.what;
}

TEST(PresetList, SaveNamesAreNormalisedAndBlankNamesSaveNothing) {
  struct Case {
    const char* typed;
    const char* name;
    bool mark;
  } cases[] = {
      {"Soft", "Soft", false},
      {"Soft`", "Soft", true},
      {"  Soft  ", "  Soft", false},  // leading blanks stay
      {"#Last Used", "Last Used", false},
      {">Soft `", "Soft", true},
      {"?x", "x", false},
      {"a#b", "a#b", false},
      {"   ", "", false},
      {"`", "", true},
      {"#", "", false},
      {"#`", "", true},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const SaveName n = normaliseSaveName(c.typed);
    EXPECT_EQ(n.name, c.name);
    EXPECT_EQ(n.mark, c.mark);
  }
  EXPECT_EQ(offeredSaveName("#Last Used"), "Last Used");
  EXPECT_EQ(offeredSaveName("Glow Wire"), "Glow Wire");
  EXPECT_EQ(offeredSaveName(">Soft  "), "Soft");
}

}  // namespace
}  // namespace lumivex

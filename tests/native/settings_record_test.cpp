#include "engine/settings/settings_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/presets/factory_presets.h"
#include "engine/presets/preset_names.h"

namespace lumivex {
namespace {

using Record = std::array<uint8_t, kRecordLength>;

constexpr int32_t knobs(int32_t first, int32_t second) { return first | second << 9; }

const Record kDefaultPresetBytes = {0x7C, 0x6E, 0xB4, 0xF2, 0x19, 0x01, 0x41, 0x33, 0xC2, 0x66, 0x20, 0x98, 0xC4, 0x4C,
                                    0x99, 0x32, 0x65, 0x40, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x9B, 0xC0, 0x08, 0x50};

Record presetRecord(int index) {
  Record r;
  factoryPresetRecord(index, r.data());
  return r;
}

TEST(RecordChecksum, WorkedSteps) {
  const uint8_t bytes[] = {0, 0, 0, 0, 0x19, 0x01, 0x00};
  EXPECT_EQ(recordChecksum(bytes, 5), 0x6Eu);
  EXPECT_EQ(recordChecksum(bytes, 6), 0x37056u);
  EXPECT_EQ(recordChecksum(bytes, 7), 0x1B82B055u);

  Record zeros{};
  EXPECT_EQ(recordChecksum(zeros.data(), 64), 0x8550AA00u);
  zeros[4] = 0x19;
  zeros[5] = 0x01;
  EXPECT_EQ(recordChecksum(zeros.data(), 64), 0xE55CAA0Eu);

  for (size_t length : {0, 1, 4}) EXPECT_EQ(recordChecksum(bytes, length), 0u) << length;
}

TEST(SettingsRecord, DefaultPresetBytesAndDescriptorIntegers) {
  const Record r = presetRecord(6);
  ASSERT_STREQ(kFactoryPresets[6].resourceName, "DEFAULT");
  EXPECT_EQ(r, kDefaultPresetBytes);
  EXPECT_EQ(loadLe32(r.data()), 0xF2B46E7Cu);
  EXPECT_TRUE(isValidRecord(r.data()));

  const int32_t descriptor[16] = {-223056260, 859898137, -1742707006, 848907460, -1073725339, -1694498816, 5245120};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<int32_t>(loadLe32(r.data() + 4 * i)), descriptor[i]) << i;
}

TEST(SettingsRecord, DefaultPresetUnpacksToItsValues) {
  std::vector<int32_t> values(kParameterCount, -7);
  unpackRecord(kDefaultPresetBytes.data(), values.data());
  const std::vector<std::pair<int, int32_t>> expected = {
      {0, 2},   {6, 0},   {7, 0},   {8, 50},  {9, 30},  {10, knobs(100, 35)}, {11, knobs(100, 70)},
      {12, 50}, {13, 50}, {14, 50}, {15, 50}, {16, knobs(42, 0)},         {17, knobs(12, 0)},
      {18, 0},  {19, 0},  {20, 100}, {21, 30}, {22, 0},  {23, 2},         {24, 20}};
  for (auto [element, value] : expected) EXPECT_EQ(values[element], value) << "element " << element;
  // Elements the layout does not name stay untouched.
  for (int element : {1, 2, 3, 4, 5, 25, 149}) EXPECT_EQ(values[element], -7) << element;
}

TEST(SettingsRecord, BitPlacementMostSignificantFirstValueBitZeroFirst) {
  // Element 8 (7 bits) starts at position 54 = byte 6, mask 0x02; value bit 0 there.
  std::vector<int32_t> values(kParameterCount, 0);
  Record r{};
  values[8] = 1;
  packRecord(values.data(), r.data());
  EXPECT_EQ(r[6], 0x02);
  values[8] = 0x41;  // bit 6 lands at position 60 = byte 7, mask 0x08
  r = {};
  packRecord(values.data(), r.data());
  EXPECT_EQ(r[6], 0x02);
  EXPECT_EQ(r[7], 0x08);
  // Element 24 (7 bits) ends at position 213 = byte 26, mask 0x04: nothing after it.
  values.assign(kParameterCount, 0);
  values[24] = 0x7F;
  r = {};
  packRecord(values.data(), r.data());
  EXPECT_EQ(r[25], 0x01);
  EXPECT_EQ(r[26], 0xFC);
  for (int i = 27; i < 64; ++i) EXPECT_EQ(r[i], 0) << i;
}

TEST(SettingsRecord, PackDropsBitsAboveFieldWidthAndClearsOldBits) {
  std::vector<int32_t> values(kParameterCount, 0);
  values[23] = 0x1F5;  // 4-bit noise mode: only 5 survives
  values[6] = -1;      // 2-bit mode: 3
  Record r;
  r.fill(0xFF);
  packRecord(values.data(), r.data());
  std::vector<int32_t> back(kParameterCount, 0);
  unpackRecord(r.data(), back.data());
  EXPECT_EQ(back[23], 5);
  EXPECT_EQ(back[6], 3);
  EXPECT_EQ(back[7], 0);  // cleared, not left at its old ones
  EXPECT_EQ(r[5], 0xFF);  // outside the fields
  EXPECT_EQ(r[27], 0xFF);
}

TEST(SettingsRecord, AllFactoryPresetsAreValidAndRoundTrip) {
  for (int i = 0; i < kFactoryPresetCount; ++i) {
    SCOPED_TRACE(kFactoryPresets[i].resourceName);
    const Record r = presetRecord(i);
    EXPECT_TRUE(isValidRecord(r.data()));
    EXPECT_EQ(r[4], 0x19);
    EXPECT_EQ(r[5], 0x01);
    EXPECT_EQ(r[63], 0);

    std::vector<int32_t> values(kParameterCount, 0);
    unpackRecord(r.data(), values.data());
    for (int e = 0; e < 25; ++e) EXPECT_EQ(values[e], kFactoryPresets[i].values[e]) << "element " << e;
    Record again{};
    packRecord(values.data(), again.data());
    sealRecord(again.data(), false);
    EXPECT_EQ(again, r);
  }
}

TEST(SettingsRecord, ValidityComparesChecksumAndByteFourOnly) {
  Record r = presetRecord(9);
  r[5] = 0x77;  // byte 5 is not compared, but it is checksummed
  storeLe32(r.data(), recordChecksum(r.data(), 64));
  EXPECT_TRUE(isValidRecord(r.data()));

  r[4] = 0x18;
  storeLe32(r.data(), recordChecksum(r.data(), 64));
  EXPECT_FALSE(isValidRecord(r.data()));

  Record flipped = presetRecord(9);
  flipped[40] ^= 0x10;
  EXPECT_FALSE(isValidRecord(flipped.data()));
}

TEST(SettingsRecord, SealSetsMarkVersionAndChecksum) {
  Record r{};
  sealRecord(r.data(), true);
  EXPECT_EQ(r[63], 1);
  EXPECT_TRUE(isValidRecord(r.data()));
  EXPECT_NE(loadLe32(r.data()), 0xE55CAA0Eu);  // the mark is inside the checksum
  sealRecord(r.data(), false);
  EXPECT_EQ(r[63], 0);
  EXPECT_EQ(loadLe32(r.data()), 0xE55CAA0Eu);
}

TEST(SettingsRecord, OutOfTableIndexGivesInvalidRecord) {
  for (int index : {-1, kFactoryPresetCount}) {
    const Record r = presetRecord(index);
    EXPECT_EQ(r, Record{});
    EXPECT_FALSE(isValidRecord(r.data()));
  }
}

TEST(BadInputSettingsRecord, ForeignLayoutsStayInsideRecordAndValues) {
  // 150 pairs without an end marker, naming elements beyond the parameter
  // array and running past the record's 512 bits: nothing outside is touched.
  std::vector<uint8_t> layout;
  for (int pair = 0; pair < 150; ++pair) {
    layout.push_back(static_cast<uint8_t>(pair % 2 ? 200 : pair));
    layout.push_back(pair == 0 ? 40 : 9);
  }
  std::vector<int32_t> values(kParameterCount, 0x5A5A5A5A);
  Record r;
  r.fill(0xFF);
  unpackRecord(r.data(), values.data(), layout.data());
  EXPECT_EQ(values[0], -1);  // a 40-bit field keeps its 32 low bits
  EXPECT_EQ(values[2], 0x1FF);
  EXPECT_EQ(values[1], 0x5A5A5A5A);

  values.assign(kParameterCount, 0);
  packRecord(values.data(), r.data(), layout.data());
  // Positions 48..87 hold the 40-bit field: its top bits are cleared too.
  for (int i = 6; i < 11; ++i) EXPECT_EQ(r[i], 0) << i;
  EXPECT_EQ(r[11], 0xFF);  // element 200 has no value: its bits are left alone
  EXPECT_EQ(r[5], 0xFF);

  unpackRecord(r.data(), values.data(), nullptr);  // no layout: nothing happens
}

TEST(PresetDisplayName, FactoryListTexts) {
  const char* texts[kFactoryPresetCount] = {
      "Angry Strokes", "Atx 1",      "Atx 2",      "Crayon 30",   "Crayon 50", "Crayon 70",  "Default",
      "Fluff",         "Lumivex",    "Glow Wire",  "Jungle",      "Landscape A", "Landscape B", "Lines",
      "Lines 2",       "Lines 3",    "Mottled",    "Plasticine",  "Primitive", "Rootlet",    "Shaggy",
      "Shine",         "Sketch 1",   "Sketch 2",   "Sketch X1",   "Sketch X2", "Sparks",     "Watercolor"};
  for (int i = 0; i < kFactoryPresetCount; ++i)
    EXPECT_EQ(presetDisplayName(kFactoryPresets[i].resourceName), texts[i]) << kFactoryPresets[i].resourceName;
}

TEST(PresetDisplayName, OddNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"MY__TONE", "MyTone"},
      {"A::B", "A:b"},  // the character after a deleted colon is not examined
      {"LUMIVEX2(X32).8BF", "Lumivex2(X32).8bf"},
      {"IT'S.NEW", "It's.new"},
      {"A-B C", "A-B C"},
      {"X_", "X_"},  // the last character is never looked at
      {"__A", "A"},
      {"", ""},
      {"\xC9T\xC9_\xE9T\xC9", "\xC9t\xE9 \xC9t\xE9"},  // Windows-1252 letters
  };
  for (auto [name, text] : cases) EXPECT_EQ(presetDisplayName(name), text) << name;
  EXPECT_EQ(presetDisplayName(std::string(500, 'A')).size(), kPresetNameBuffer - 1);
}

TEST(PresetDisplayName, FindFactoryPresetByEitherNameIgnoringCase) {
  const std::pair<const char*, int> cases[] = {
      {"GLOW_WIRE", 9}, {"glow wire", 9}, {"Glow Wire", 9}, {"atx_1", 1}, {"Sketch X1", 24},
      {"WATERCOLOR", 27}, {"Glow_Wir", -1}, {"", -1}, {"SAVE USER PRESET", -1}};
  for (auto [text, index] : cases) EXPECT_EQ(findFactoryPreset(text), index) << text;
}

}  // namespace
}  // namespace lumivex

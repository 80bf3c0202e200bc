/*
 * Converts between the parameter array and the 64-byte stored record, and seals and checks that
 * record. Packing and unpacking share one walk over the layout, so a field's position is the sum
 * of the bit counts before it and both directions agree on it. To write a record, pack the fields
 * first and seal afterwards, because the checksum covers them. To read one, check it with
 * isValidRecord before unpacking, since unpackRecord does no checking of its own.
 */
#include "engine/settings/settings_record.h"

namespace lumivex {

// Element index and bit count of each stored setting, in packing order.
const uint8_t kFieldLayout[] = {
    0x00, 2,  0x06, 2,  0x07, 2,  0x08, 7,  0x09, 7,  0x0A, 18, 0x0B, 18,
    0x0C, 7,  0x0D, 7,  0x0E, 7,  0x0F, 7,  0x10, 18, 0x11, 18, 0x12, 7,
    0x13, 7,  0x14, 7,  0x15, 7,  0x16, 7,  0x17, 4,  0x18, 7,  kLayoutEnd, 0,
};

namespace {

constexpr int kRecordBits = kRecordLength * 8;
constexpr int kValueBits = 32;

// Positions count from the top bit of each byte: position 50 is byte 6, mask 0x80 >> 2 = 0x20.
bool bitAt(const uint8_t* record, int position) {
  return (record[position / 8] & (0x80 >> (position % 8))) != 0;
}

void setBitAt(uint8_t* record, int position, bool on) {
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (position % 8));
  if (on)
    record[position / 8] |= mask;
  else
    record[position / 8] &= static_cast<uint8_t>(~mask);
}

// Calls visit(element, position, bitCount) for each field of the layout.
// A layout from elsewhere may name elements beyond the parameter array or
// run past the record's end; those fields are skipped or cut, never touched.
template <typename Visit>
void walkLayout(const uint8_t* layout, Visit visit) {
  if (!layout) return;
  int position = kFirstFieldBit;
  for (int pair = 0; pair < kMaxLayoutPairs; ++pair) {
    const uint8_t element = layout[2 * pair];
    if (element == kLayoutEnd) return;
    const int bits = layout[2 * pair + 1];
    if (element < kParameterCount) visit(element, position, bits);
    // A skipped element still takes up its bits, otherwise every later field would be read from
    // the wrong place.
    position += bits;
  }
}

// Positions past the record's end do not exist.
int bitsInRecord(int position, int bits) {
  // With 512 bits in the record, an 18-bit field at position 500 keeps 12 bits; one at position
  // 520 gives -8, which becomes 0.
  const int usable = position + bits > kRecordBits ? kRecordBits - position : bits;
  return usable < 0 ? 0 : usable;
}

}  // namespace

uint32_t loadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void storeLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t recordChecksum(const uint8_t* bytes, size_t length) {
  // The sum starts at byte 4, after the checksum's own four bytes, so a shorter input has nothing
  // to add up.
  if (length < 5) return 0;
  uint32_t c = 0;
  for (size_t i = 4; i < length; ++i) {
    // Each step shifts left and copies the old bit 30 into bit 0, while the old bit 31 drops out.
    // Stored records depend on these exact steps. From c = 0, a first byte of 0x19 gives 0x55 +
    // 0x19 = 0x6E.
    for (int k = 0; k < 11; ++k) c = (c << 1) | ((c >> 30) & 1u);
    c ^= 0x55u;
    c += bytes[i];
  }
  return c;
}

bool isValidRecord(const uint8_t* record) {
  return recordChecksum(record, kRecordLength) == loadLe32(record) && record[4] == kVersionByte;
}

void sealRecord(uint8_t* record, bool mark) {
  record[kRecordLength - 1] = mark ? 1 : 0;
  record[4] = kVersionByte;
  record[5] = kSecondVersionByte;
  // Comes last because the checksum covers the mark and both version bytes set above.
  storeLe32(record, recordChecksum(record, kRecordLength));
}

void unpackRecord(const uint8_t* record, int32_t* values, const uint8_t* layout) {
  walkLayout(layout, [&](int element, int position, int bits) {
    uint32_t value = 0;
    const int usable = bitsInRecord(position, bits);
    // The first stored bit is the value's lowest. Nothing extends the sign, so -1 packed into 7
    // bits comes back as 127.
    for (int i = 0; i < usable && i < kValueBits; ++i)
      if (bitAt(record, position + i)) value |= 1u << i;
    values[element] = static_cast<int32_t>(value);
  });
}

void packRecord(const int32_t* values, uint8_t* record, const uint8_t* layout) {
  walkLayout(layout, [&](int element, int position, int bits) {
    const uint32_t value = static_cast<uint32_t>(values[element]);
    const int usable = bitsInRecord(position, bits);
    // Value bits above the field's width are dropped, so 200 in a 7-bit field is stored as 72.
    // Field bits beyond 32 are cleared, which also keeps the shift within the type's width.
    for (int i = 0; i < usable; ++i) setBitAt(record, position + i, i < kValueBits && ((value >> i) & 1u));
  });
}

}  // namespace lumivex

#include "engine/exactmath/big_fixed.h"

#include <limits>

#include "engine/exactmath/double_bits.h"

namespace lumivex {

namespace {

// 2^e exactly, for -1074 <= e <= 1023.
double powerOfTwo(int e) {
  if (e >= -1022) return fromBits(uint64_t(e + 1023) << 52);
  return fromBits(uint64_t{1} << (e + 1074));
}

// 64 bits of a starting at bit index `from` (bits below 0 read as 0).
uint64_t bitsFrom(const BigFixed& a, int from) {
  uint64_t v = 0;
  for (int i = 63; i >= 0; --i) v = (v << 1) | (a.bit(from + i) ? 1u : 0u);
  return v;
}

bool anyBitBelow(const BigFixed& a, int index) {
  for (int i = 0; i < a.limbs() && 32 * i < index; ++i) {
    const int n = index - 32 * i;
    const uint32_t mask = n >= 32 ? 0xFFFFFFFFu : ((uint32_t{1} << n) - 1);
    if (a.w[i] & mask) return true;
  }
  return false;
}

}  // namespace

bool BigFixed::isZero() const {
  for (int i = 0; i < limbs(); ++i)
    if (w[i]) return false;
  return true;
}

bool BigFixed::bit(int index) const {
  if (index < 0 || index >= 32 * limbs()) return false;
  return (w[index / 32] >> (index % 32)) & 1u;
}

int BigFixed::highestBit() const {
  for (int i = limbs() - 1; i >= 0; --i) {
    if (!w[i]) continue;
    int b = 31;
    while (!((w[i] >> b) & 1u)) --b;
    return 32 * i + b;
  }
  return -1;
}

double BigFixed::approx() const {
  double v = 0;
  for (int i = limbs() - 1; i >= 0; --i) v = v * 4294967296.0 + w[i];
  for (int i = 0; i < frac; ++i) v /= 4294967296.0;
  return v;
}

BigFixed bigZero(int frac) {
  BigFixed a;
  a.frac = frac;
  return a;
}

BigFixed bigFromUint64(uint64_t v, int frac) {
  BigFixed a = bigZero(frac);
  a.w[frac] = uint32_t(v);
  a.w[frac + 1] = uint32_t(v >> 32);
  return a;
}

BigFixed bigFromDouble(double v, int frac) {
  const uint64_t b = bitsOf(v) & 0x7FFFFFFFFFFFFFFFull;
  const int biased = int(b >> 52);
  uint64_t mant = b & 0xFFFFFFFFFFFFFull;
  int e = -1074;
  if (biased) {
    mant |= uint64_t{1} << 52;
    e = biased - 1075;
  }
  const BigFixed m = bigFromUint64(mant, frac);
  return e >= 0 ? bigShiftLeft(m, e) : bigShiftRight(m, -e);
}

BigFixed bigFromBits(const uint32_t* bits, int count, uint32_t integerPart, int frac) {
  BigFixed a = bigZero(frac);
  a.w[frac] = integerPart;
  for (int i = 0; i < frac && i < count; ++i) a.w[frac - 1 - i] = bits[i];
  return a;
}

int bigCompare(const BigFixed& a, const BigFixed& b) {
  for (int i = a.limbs() - 1; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  }
  return 0;
}

BigFixed bigAdd(const BigFixed& a, const BigFixed& b) {
  BigFixed r = bigZero(a.frac);
  uint64_t carry = 0;
  for (int i = 0; i < a.limbs(); ++i) {
    carry += uint64_t{a.w[i]} + b.w[i];
    r.w[i] = uint32_t(carry);
    carry >>= 32;
  }
  return r;
}

BigFixed bigSub(const BigFixed& a, const BigFixed& b) {
  BigFixed r = bigZero(a.frac);
  int64_t borrow = 0;
  for (int i = 0; i < a.limbs(); ++i) {
    int64_t d = int64_t{a.w[i]} - b.w[i] - borrow;
    borrow = d < 0 ? 1 : 0;
    r.w[i] = uint32_t(d + (borrow << 32));
  }
  return r;
}

BigFixed bigAddUlps(const BigFixed& a, uint64_t ulps) {
  BigFixed u = bigZero(a.frac);
  u.w[0] = uint32_t(ulps);
  u.w[1] = uint32_t(ulps >> 32);
  return bigAdd(a, u);
}

BigFixed bigSubUlps(const BigFixed& a, uint64_t ulps) {
  BigFixed u = bigZero(a.frac);
  u.w[0] = uint32_t(ulps);
  u.w[1] = uint32_t(ulps >> 32);
  return bigSub(a, u);
}

BigFixed bigMul(const BigFixed& a, const BigFixed& b) {
  const int n = a.limbs();
  uint32_t p[2 * kBigMaxLimbs] = {};
  for (int i = 0; i < n; ++i) {
    if (!a.w[i]) continue;
    uint64_t carry = 0;
    for (int j = 0; j < n; ++j) {
      carry += uint64_t{a.w[i]} * b.w[j] + p[i + j];
      p[i + j] = uint32_t(carry);
      carry >>= 32;
    }
    for (int k = i + n; carry; ++k) {
      carry += p[k];
      p[k] = uint32_t(carry);
      carry >>= 32;
    }
  }
  BigFixed r = bigZero(a.frac);
  for (int i = 0; i < n; ++i) r.w[i] = p[i + a.frac];
  return r;
}

BigFixed bigMulUint32(const BigFixed& a, uint32_t m) {
  BigFixed r = bigZero(a.frac);
  uint64_t carry = 0;
  for (int i = 0; i < a.limbs(); ++i) {
    carry += uint64_t{a.w[i]} * m;
    r.w[i] = uint32_t(carry);
    carry >>= 32;
  }
  return r;
}

BigFixed bigMulUint64(const BigFixed& a, uint64_t m) {
  const BigFixed low = bigMulUint32(a, uint32_t(m));
  const BigFixed high = bigMulUint32(a, uint32_t(m >> 32));
  return bigAdd(low, bigShiftLeft(high, 32));
}

BigFixed bigDivUint32(const BigFixed& a, uint32_t d) {
  BigFixed r = bigZero(a.frac);
  uint64_t rest = 0;
  for (int i = a.limbs() - 1; i >= 0; --i) {
    rest = (rest << 32) | a.w[i];
    r.w[i] = uint32_t(rest / d);
    rest %= d;
  }
  return r;
}

// Long division, one quotient bit at a time: slow, but only the slow paths use it.
BigFixed bigDiv(const BigFixed& a, const BigFixed& b) {
  BigFixed q = bigZero(a.frac);
  BigFixed rest = bigZero(a.frac);
  // The quotient's bit k has weight 2^(k - 32 frac); the dividend a * 2^(32 frac)
  // is consumed from its top bit down.
  const int top = a.highestBit() + 32 * a.frac;
  for (int k = top; k >= 0; --k) {
    rest = bigShiftLeft(rest, 1);
    const int source = k - 32 * a.frac;
    if (source >= 0 && a.bit(source)) rest.w[0] |= 1u;
    if (bigCompare(rest, b) >= 0) {
      rest = bigSub(rest, b);
      if (k < 32 * q.limbs()) q.w[k / 32] |= uint32_t{1} << (k % 32);
    }
  }
  return q;
}

BigFixed bigShiftLeft(const BigFixed& a, int bits) {
  BigFixed r = bigZero(a.frac);
  const int limbShift = bits / 32, bitShift = bits % 32;
  for (int i = a.limbs() - 1; i >= limbShift; --i) {
    uint64_t v = uint64_t{a.w[i - limbShift]} << bitShift;
    if (bitShift && i - limbShift - 1 >= 0) v |= uint64_t{a.w[i - limbShift - 1]} >> (32 - bitShift);
    r.w[i] = uint32_t(v);
  }
  return r;
}

BigFixed bigShiftRight(const BigFixed& a, int bits) {
  BigFixed r = bigZero(a.frac);
  const int limbShift = bits / 32, bitShift = bits % 32;
  for (int i = 0; i + limbShift < a.limbs(); ++i) {
    uint64_t v = a.w[i + limbShift] >> bitShift;
    if (bitShift && i + limbShift + 1 < a.limbs()) v |= uint64_t{a.w[i + limbShift + 1]} << (32 - bitShift);
    r.w[i] = uint32_t(v);
  }
  return r;
}

BigFixed bigFraction(const BigFixed& a) {
  BigFixed r = a;
  for (int i = a.frac; i < a.limbs(); ++i) r.w[i] = 0;
  return r;
}

uint32_t bigIntegerLow(const BigFixed& a) { return a.w[a.frac]; }

double bigRoundToDouble(const BigFixed& a, int scale, bool negative) {
  const double sign = negative ? -1.0 : 1.0;
  const int top = a.highestBit();
  if (top < 0) return sign * 0.0;
  // a * 2^scale lies in [2^ex, 2^(ex + 1)).
  const int ex = top - 32 * a.frac + scale;
  if (ex > 1023) return sign * std::numeric_limits<double>::infinity();
  if (ex < -1080) return sign * 0.0;  // below half of the smallest subnormal
  const int grid = ex - 52 > -1074 ? ex - 52 : -1074;  // weight of the last place kept
  const int cut = grid - scale + 32 * a.frac;           // bit index of that weight in a
  uint64_t q;
  if (cut <= 0) {
    q = bitsFrom(a, 0) << -cut;  // every bit kept: exact (a has at most 53 bits here)
  } else {
    q = bitsFrom(a, cut);
    const bool half = a.bit(cut - 1);
    const bool rest = anyBitBelow(a, cut - 1);
    if (half && (rest || (q & 1u))) ++q;
  }
  // q <= 2^53 and 2^grid are exact, so their product is the rounded value
  // (or infinity when rounding carried past the largest double).
  return sign * (double(q) * powerOfTwo(grid));
}

bool bigRoundIfDecided(const BigFixed& a, double errUlps, int scale, bool negative, double& result) {
  if (!(errUlps < 9.0e18)) return false;
  const uint64_t err = uint64_t(errUlps) + 1;
  // a must exceed the error for the lower end to stay positive.
  BigFixed errFixed = bigZero(a.frac);
  errFixed.w[0] = uint32_t(err);
  errFixed.w[1] = uint32_t(err >> 32);
  if (bigCompare(a, errFixed) <= 0) return false;
  const double low = bigRoundToDouble(bigSubUlps(a, err), scale, negative);
  const double high = bigRoundToDouble(bigAddUlps(a, err), scale, negative);
  if (low != high) return false;
  result = low;
  return true;
}

}  // namespace lumivex

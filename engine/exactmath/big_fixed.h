#pragma once
// Unsigned fixed-point numbers of a few hundred bits in 32-bit limbs, for the
// slow paths of the correctly rounded functions: plain integer arithmetic, so
// every build computes the same bits. No 128-bit integers (the 32-bit build has none).
#include <cstdint>

namespace lumivex {

constexpr int kBigIntLimbs = 3;   // integer part below 2^96
constexpr int kBigMaxFrac = 28;   // at most 896 fraction bits
constexpr int kBigMaxLimbs = kBigMaxFrac + kBigIntLimbs;

// value = sum w[i] * 2^(32 (i - frac)); w[0] is the least significant limb.
// All operands of one operation have the same frac.
struct BigFixed {
  int frac = 0;
  uint32_t w[kBigMaxLimbs] = {};

  int limbs() const { return frac + kBigIntLimbs; }
  bool isZero() const;
  bool bit(int index) const;          // bit index 0 = weight 2^(-32 frac)
  int highestBit() const;             // -1 for zero
  double approx() const;              // roughly the value (for estimates only)
};

BigFixed bigZero(int frac);
BigFixed bigFromUint64(uint64_t v, int frac);   // v * 2^0
BigFixed bigFromDouble(double v, int frac);     // |v|, exact when its bits fit
// The constant whose fraction bits (after the binary point) are `bits`
// (first word most significant), truncated to frac limbs, plus integer part.
BigFixed bigFromBits(const uint32_t* bits, int count, uint32_t integerPart, int frac);

int bigCompare(const BigFixed& a, const BigFixed& b);
BigFixed bigAdd(const BigFixed& a, const BigFixed& b);
BigFixed bigSub(const BigFixed& a, const BigFixed& b);  // a >= b
BigFixed bigAddUlps(const BigFixed& a, uint64_t ulps);
BigFixed bigSubUlps(const BigFixed& a, uint64_t ulps);  // a >= ulps
BigFixed bigMul(const BigFixed& a, const BigFixed& b);  // truncated: error below 1 ulp
BigFixed bigMulUint32(const BigFixed& a, uint32_t m);   // exact
BigFixed bigMulUint64(const BigFixed& a, uint64_t m);   // exact
BigFixed bigDivUint32(const BigFixed& a, uint32_t d);   // truncated: error below 1 ulp
BigFixed bigDiv(const BigFixed& a, const BigFixed& b);  // truncated: error below 1 ulp
BigFixed bigShiftLeft(const BigFixed& a, int bits);     // exact while it fits
BigFixed bigShiftRight(const BigFixed& a, int bits);    // truncated: error below 1 ulp
BigFixed bigFraction(const BigFixed& a);                // a minus its integer part
uint32_t bigIntegerLow(const BigFixed& a);              // low 32 bits of the integer part

// The double nearest to a * 2^scale (ties to even; subnormals, overflow to
// infinity), with the sign given.
double bigRoundToDouble(const BigFixed& a, int scale, bool negative);

// Ziv's test: the true value lies within `errUlps` ulps of `a`. Returns true
// and the double nearest to (true value) * 2^scale when both ends of that
// interval round to the same double; false when the interval is too wide to decide.
bool bigRoundIfDecided(const BigFixed& a, double errUlps, int scale, bool negative, double& result);

}  // namespace lumivex

// Multi-precision pow, sin and cos: Ziv's strategy on fixed-point numbers of
// 256, 512 and 896 fraction bits. Each evaluation carries a bound on its
// error in units of the last fraction bit, counted operation by operation
// (every truncating step adds less than one unit; the comments give the
// sums), and returns only when both ends of the error interval round to the
// same double. Results that are doubles or midpoints themselves never pass
// that test, so pow settles them first (powExactCase); sin and cos of a
// nonzero double are transcendental and never are.
#include "engine/exactmath/exact_math_slow.h"

#include <cmath>

#include "engine/exactmath/big_fixed.h"
#include "engine/exactmath/double_bits.h"

namespace lumivex {

namespace {

#include "engine/exactmath/exact_math_tables.inc"

constexpr int kZivFracLimbs[] = {8, 16, kBigMaxFrac};

// v 2^e for error bounds (overflow to infinity means "too wide to decide").
double timesTwoTo(double v, int e) {
  for (; e > 60; e -= 60) v *= 0x1p60;
  for (; e < -60; e += 60) v *= 0x1p-60;
  return v * fromBits(uint64_t(e + 1023) << 52);
}

// |x| = M 2^E with 2^52 <= M < 2^53 (x finite, nonzero).
void normalized(double x, uint64_t& M, int& E) {
  const uint64_t b = bitsOf(x) & 0x7FFFFFFFFFFFFFFFull;
  const int biased = int(b >> 52);
  M = b & 0xFFFFFFFFFFFFFull;
  if (biased) {
    M |= uint64_t{1} << 52;
    E = biased - 1075;
    return;
  }
  E = -1074;
  while (!(M >> 52)) {
    M <<= 1;
    --E;
  }
}

// |x| = M 2^E with M odd (x finite, nonzero).
void oddDecomposed(double x, uint64_t& M, int& E) {
  normalized(x, M, E);
  while (!(M & 1u)) {
    M >>= 1;
    ++E;
  }
}

// A signed fixed-point value with its error bound in units of the last place.
struct Approx {
  BigFixed mag;
  bool negative = false;
  double err = 0;
};

// |a| + |b| or |a| - |b| as signed magnitudes.
Approx signedAdd(const Approx& a, const Approx& b) {
  Approx r;
  r.err = a.err + b.err;
  if (a.negative == b.negative) {
    r.mag = bigAdd(a.mag, b.mag);
    r.negative = a.negative;
  } else if (bigCompare(a.mag, b.mag) >= 0) {
    r.mag = bigSub(a.mag, b.mag);
    r.negative = a.negative;
  } else {
    r.mag = bigSub(b.mag, a.mag);
    r.negative = b.negative;
  }
  return r;
}

BigFixed ln2(int frac) { return bigFromBits(kLn2Bits, 32, 0, frac); }  // truncated: error below 1 ulp

// log x for x > 0 finite. x = m 2^e with m in [1/sqrt 2, sqrt 2];
// log m = 2 atanh(s), s = (m - 1) / (m + 1), |s| <= 0.172.
// Error: s below 1 ulp, s^2 below 2, each power of s below 2 and each
// series term below 2 more; 2 atanh(s) stays below 4 J + 6 for J terms.
// e ln 2 adds |e| + 1 (the constant is truncated).
Approx logSlow(double x, int frac) {
  uint64_t M;
  int E;
  normalized(x, M, E);
  int e = E + 52;
  BigFixed m = bigShiftRight(bigFromUint64(M, frac), 52);
  if (M > 6369051672525772ull) {  // m > sqrt 2
    m = bigShiftRight(m, 1);      // exact: 54 bits in 64 fraction bits
    ++e;
  }
  const BigFixed one = bigFromUint64(1, frac);
  const bool below = bigCompare(m, one) < 0;
  const BigFixed s = bigDiv(below ? bigSub(one, m) : bigSub(m, one), bigAdd(m, one));
  const BigFixed s2 = bigMul(s, s);
  BigFixed sum = s, power = s;
  int terms = 0;
  for (uint32_t j = 1;; ++j) {
    power = bigMul(power, s2);
    if (power.isZero()) break;
    sum = bigAdd(sum, bigDivUint32(power, 2 * j + 1));
    ++terms;
  }
  Approx logm{bigShiftLeft(sum, 1), below, 4.0 * terms + 6};
  const uint32_t absE = uint32_t(e < 0 ? -e : e);
  Approx eln2{bigMulUint32(ln2(frac), absE), e < 0, double(absE) + 1};
  return signedAdd(eln2, logm);
}

// exp(t) 2^-k as a magnitude near 1, and k. r = t - k ln 2 with |r| <= 0.35;
// exp(r) by its series: each term below 2 ulps, and the error of r grows by
// at most exp(0.35) < 1.5.
Approx expSlow(const Approx& t, int frac, int& k) {
  const double estimate = (t.negative ? -1 : 1) * t.mag.approx() * 1.4426950408889634;
  k = int(estimate + (estimate >= 0 ? 0.5 : -0.5));
  const uint32_t absK = uint32_t(k < 0 ? -k : k);
  const Approx kln2{bigMulUint32(ln2(frac), absK), k < 0, double(absK) + 1};
  Approx negKln2 = kln2;
  negKln2.negative = !kln2.negative;
  const Approx r = signedAdd(t, negKln2);

  BigFixed sum = bigFromUint64(1, frac), term = sum;
  int terms = 0;
  for (uint32_t j = 1;; ++j) {
    term = bigDivUint32(bigMul(term, r.mag), j);
    if (term.isZero()) break;
    sum = (r.negative && (j & 1u)) ? bigSub(sum, term) : bigAdd(sum, term);
    ++terms;
  }
  return {sum, false, 2.0 * terms + 2 + 1.5 * r.err};
}

// The Payne-Hanek reduction: |x| 2/pi = q + f with q an integer and
// |f| <= 1/2, computed from the bits of 2/pi that matter for x's exponent;
// returns a = f pi/2 and q mod 4. Bits of 2/pi whose weight times M is a
// multiple of 4 drop out; the kept ones are truncated to the last place,
// which M < 2^53 turns into an error below 2^53 ulps.
Approx reduceSlow(double x, int frac, int& quadrant) {
  uint64_t M;
  int E;
  normalized(x, M, E);
  BigFixed c = bigZero(frac);
  // Bit i of 2/pi (i >= 1, after the point) has weight 2^(E - i) in 2^E 2/pi.
  for (int q = 1; q >= -32 * frac; --q) {
    const int i = E - q;
    if (i < 1 || i > 2048) continue;
    if ((kTwoOverPiBits[(i - 1) / 32] >> (31 - (i - 1) % 32)) & 1u) {
      const int index = q + 32 * frac;
      c.w[index / 32] |= uint32_t{1} << (index % 32);
    }
  }
  const BigFixed product = bigMulUint64(c, M);
  quadrant = int(bigIntegerLow(product) & 3u);
  BigFixed f = bigFraction(product);
  const BigFixed half = bigShiftRight(bigFromUint64(1, frac), 1);
  bool negative = false;
  if (bigCompare(f, half) >= 0) {
    f = bigSub(bigFromUint64(1, frac), f);
    negative = true;
    quadrant = (quadrant + 1) & 3;
  }
  const BigFixed halfPi = bigFromBits(kHalfPiBits, 32, 1, frac);
  return {bigMul(f, halfPi), negative, 9007199254740992.0 * 1.6 + 3};
}

// sin a and cos a for |a| <= pi/4 by their series; each term below 2 ulps.
Approx sinSeries(const Approx& a) {
  const BigFixed a2 = bigMul(a.mag, a.mag);
  BigFixed sum = a.mag, term = a.mag;
  int terms = 0;
  for (uint32_t j = 1;; ++j) {
    term = bigDivUint32(bigMul(term, a2), (2 * j) * (2 * j + 1));
    if (term.isZero()) break;
    sum = (j & 1u) ? bigSub(sum, term) : bigAdd(sum, term);
    ++terms;
  }
  return {sum, a.negative, a.err + 2.0 * terms + 4};
}

Approx cosSeries(const Approx& a) {
  const BigFixed a2 = bigMul(a.mag, a.mag);
  BigFixed sum = bigFromUint64(1, a.mag.frac), term = sum;
  int terms = 0;
  for (uint32_t j = 1;; ++j) {
    term = bigDivUint32(bigMul(term, a2), (2 * j - 1) * (2 * j));
    if (term.isZero()) break;
    sum = (j & 1u) ? bigSub(sum, term) : bigAdd(sum, term);
    ++terms;
  }
  return {sum, false, a.err + 2.0 * terms + 4};
}

double sinCosSlow(double x, bool cosine) {
  double result = 0;
  for (const int frac : kZivFracLimbs) {
    int quadrant;
    const Approx a = reduceSlow(x, frac, quadrant);
    // sin(q pi/2 + a) and cos(q pi/2 + a) for q = 0..3.
    if (cosine) quadrant = (quadrant + 1) & 3;
    Approx v = (quadrant & 1) ? cosSeries(a) : sinSeries(a);
    if (quadrant >= 2) v.negative = !v.negative;
    if (!cosine && x < 0) v.negative = !v.negative;
    if (bigRoundIfDecided(v.mag, v.err, 0, v.negative, result)) return result;
    if (frac == kBigMaxFrac) return bigRoundToDouble(v.mag, 0, v.negative);
  }
  return result;
}

uint64_t integerSqrtIfExact(uint64_t v, bool& exact) {
  const uint64_t guess = uint64_t(std::sqrt(double(v)));  // v < 2^53: exact operand, IEEE sqrt
  for (uint64_t r = guess > 0 ? guess - 1 : 0; r <= guess + 1; ++r) {
    if (r * r == v) {
      exact = true;
      return r;
    }
  }
  exact = false;
  return 0;
}

}  // namespace

bool powExactCase(double x, double y, double& result) {
  uint64_t M, my;
  int E, ey;
  oddDecomposed(x, M, E);
  oddDecomposed(y, my, ey);  // |y| = my 2^ey, my odd
  const bool yNegative = y < 0;
  if (M == 1) {
    // x^y = 2^(E y): dyadic exactly when E y is an integer (else irrational).
    if (E == 0) {
      result = 1;
      return true;
    }
    int64_t n;
    if (ey >= 0) {
      if (ey > 20 || my >= (uint64_t{1} << 20)) {
        n = 1 << 30;  // |E y| >= 2^20: far past overflow or underflow
      } else {
        n = int64_t(my << ey) * (E < 0 ? -E : E);
      }
    } else {
      const int k = -ey;
      if (k > 11 || E % (1 << k) != 0) return false;
      n = int64_t(my) * ((E < 0 ? -E : E) >> k);
    }
    if ((E < 0) != yNegative) n = -n;
    if (n > 1100) n = 1100;
    if (n < -1100) n = -1100;
    result = bigRoundToDouble(bigFromUint64(1, 2), int(n), false);
    return true;
  }
  // M odd above 1: 1 / M^... is never dyadic, and M^(m/2^k) is rational only
  // when M is a perfect 2^k-th power (then M >= 3^(2^k), so k <= 5).
  if (yNegative) return false;
  const int k = ey >= 0 ? 0 : -ey;
  if (k > 5 || (k > 0 && E % (1 << k) != 0)) return false;
  uint64_t root = M;
  for (int i = 0; i < k; ++i) {
    bool exact;
    root = integerSqrtIfExact(root, exact);
    if (!exact) return false;
  }
  // N = root^m must stay below 2^64; root >= 3 allows m <= 40.
  if (ey > 6 || my > 64) return false;
  const uint64_t m = k > 0 ? my : (my << ey);
  if (m > 64) return false;
  uint64_t N = 1;
  for (uint64_t i = 0; i < m; ++i) {
    if (N > UINT64_MAX / root) return false;
    N *= root;
  }
  const int64_t e = int64_t(E / (1 << k)) * int64_t(m);
  const int scale = int(e > 2000 ? 2000 : (e < -2000 ? -2000 : e));
  result = bigRoundToDouble(bigFromUint64(N, 2), scale, false);
  return true;
}

double powSlow(double x, double y) {
  double result = 0;
  uint64_t My;
  int Ey;
  normalized(y, My, Ey);
  for (const int frac : kZivFracLimbs) {
    const Approx lg = logSlow(x, frac);
    // t = y log x: the product with My is exact, the shift right truncates.
    Approx t;
    t.mag = bigMulUint64(lg.mag, My);
    t.negative = lg.negative != (y < 0);
    if (Ey >= 0) {
      t.mag = bigShiftLeft(t.mag, Ey);
      t.err = timesTwoTo(lg.err * double(My), Ey);
    } else {
      t.mag = bigShiftRight(t.mag, -Ey);
      t.err = timesTwoTo(lg.err * double(My), Ey) + 1;
    }
    int k;
    const Approx v = expSlow(t, frac, k);
    if (bigRoundIfDecided(v.mag, v.err, k, false, result)) return result;
    if (frac == kBigMaxFrac) return bigRoundToDouble(v.mag, k, false);
  }
  return result;
}

double sinSlow(double x) { return sinCosSlow(x, false); }
double cosSlow(double x) { return sinCosSlow(x, true); }

}  // namespace lumivex

// Correctly rounded pow, sin and cos.
//
// Each function first evaluates in double-double arithmetic (about 106 bits)
// with a proven bound on its relative error, then applies a rounding test:
// when the exact value v lies in [h + l - err, h + l + err] and both ends of
// that interval round to the same double, v rounds to it too (rounding to
// nearest is monotonic). The bounds below are derived term by term (each
// double-double operation errs by less than 2^-104 relative; the polynomials'
// truncation and double-precision tails are listed where they are evaluated)
// and then widened by a factor of at least 16, so the test passes except
// within about 2^-80 relative of a midpoint between two doubles: a few
// arguments in a million at most. sin and cos try a cheaper estimate first
// (a table and short series in doubles, bound per argument, about 2^-64
// relative: about one argument in a thousand goes on to the double-double
// estimate). The undecided arguments, and those outside the fast paths'
// ranges, go to the multi-precision paths of exact_math_slow.cpp,
// which settle exact results and midpoints of pow first and then iterate to
// higher precision until the rounding is decided.
//
// The fast paths use only +, -, *, / and sqrt of IEEE doubles (each
// correctly rounded by the standard) and integer operations; no fused
// multiply-add (the builds forbid contraction), no library function.
#include "engine/exactmath/exact_math.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/exactmath/double_bits.h"
#include "engine/exactmath/double_double.h"
#include "engine/exactmath/exact_math_slow.h"
#include "engine/exactmath/sin_cos_estimates.h"
#include "engine/simd/form_regions.h"
#include "engine/simd/form_table.h"
#include "engine/simd/kernel_dispatch.h"

namespace lumivex {

namespace {

#include "engine/exactmath/exact_math_tables.inc"

constexpr double kInf = std::numeric_limits<double>::infinity();

// 2^e for -1022 <= e <= 1023.
double twoTo(int e) { return fromBits(uint64_t(e + 1023) << 52); }

DoubleDouble pair(const double (&p)[2]) { return {p[0], p[1]}; }

DoubleDouble negated(DoubleDouble a) { return {-a.hi, -a.lo}; }

// The rounding test: v = h + l within relErr |h| (plus the rounding of the
// two sums below, absorbed by 2^-104 |h|). Requires a normal result.
bool roundIfDecided(DoubleDouble v, double absErr, double& result) {
  const double h = v.hi;
  const double magnitude = h < 0 ? -h : h;
  const double e = absErr + magnitude * 0x1p-104;
  const double low = h + (v.lo - e);
  const double high = h + (v.lo + e);
  if (low != high) return false;
  result = low;
  return true;
}

// log x for x > 0 finite, relative error below 2^-85.
// x = 2^e m, m in [1, 2); j = nearest integer to 256 (m - 1); r_j ~ 1/(1 + j/256)
// from the table, so that z = m r_j - 1 is exact as a pair and |z| <= 2^-9;
// log x = e ln 2 - log r_j + log1p(z).
// log1p(z) = z - z^2/2 + z^3/3 - z^4/4 + z^5 tail(z): the tail's terms up to
// z^12/12 in double (its error, below 2^-52 of z^5/5, is below 2^-89 of z),
// truncation after z^12 below 2^-108 of z; the lower terms in pairs.
// The sum e ln 2 - log r_j cancels exactly for x just below 1 (e = -1 and
// j = 256 give -ln 2 + ln 2, the same pair), and otherwise
// |log x| >= 2^-9, so the pairs' absolute errors stay below 2^-95 relative.
DoubleDouble logFast(double x) {
  uint64_t b = bitsOf(x);
  int e = 0;
  if (!(b >> 52)) {  // subnormal: scale into the normal range
    x *= 0x1p64;
    b = bitsOf(x);
    e = -64;
  }
  e += int(b >> 52) - 1023;
  const double m = fromBits((b & 0xFFFFFFFFFFFFFull) | (uint64_t{1023} << 52));
  const int j = int((m - 1.0) * 256.0 + 0.5);
  const DoubleDouble p = twoProd(m, kLogR[j]);
  const DoubleDouble z = twoSum(p.hi - 1.0, p.lo);  // p.hi - 1 is exact (Sterbenz)
  const double zh = z.hi;
  const double tail =
      1.0 / 5 +
      zh * (-1.0 / 6 + zh * (1.0 / 7 + zh * (-1.0 / 8 + zh * (1.0 / 9 + zh * (-1.0 / 10 + zh * (1.0 / 11 + zh * (-1.0 / 12)))))));
  const DoubleDouble a = ddAddDouble(twoProd(zh, tail), -0.25);
  const DoubleDouble bq = ddAdd(pair(kThirdPair), ddMul(z, a));
  const DoubleDouble c = ddAddDouble(ddMul(z, bq), -0.5);
  const DoubleDouble log1p = ddAdd(z, ddMul(ddMul(z, z), c));
  const double ed = e;
  const DoubleDouble eln2 = ddAddDouble(twoProd(ed, kLn2Pair[0]), ed * kLn2Pair[1]);
  return ddAdd(ddAdd(eln2, pair(kLogMinusLogR[j])), log1p);
}

// exp(t) = 2^k v for |t| <= 1000, relative error of v below 2^-84.
// N = nearest integer to t 1024/ln 2 (|N| < 2^21); r = t - N ln2/1024 with
// the constant in three parts (N C1 and N C2 exact, t.hi - N C1 exact by
// Sterbenz, residual below 2^-107), |r| <= 2^-11.5;
// exp(t) = 2^k 2^(j1/32) 2^(j2/1024) exp(r) with N = 1024 k + 32 j1 + j2.
// exp(r) = 1 + r + r^2/2 + r^3 P(r): P up to r^4/5040 in double (below 2^-87
// of the sum), truncation after r^7 below 2^-107.
DoubleDouble expFast(DoubleDouble t, int& k) {
  const double nd = t.hi * kInvLn2Times1024;
  const int64_t n = int64_t(nd + (nd >= 0 ? 0.5 : -0.5));
  const double N = double(n);
  const double a = t.hi - N * kLn2Over1024Part1;
  const DoubleDouble s = twoSum(a, -(N * kLn2Over1024Part2));
  const DoubleDouble r = twoSum(s.hi, (s.lo + t.lo) - N * kLn2Over1024Part3);

  const int64_t q = n >= 0 ? n / 1024 : -((1023 - n) / 1024);
  const int64_t low = n - q * 1024;  // 0..1023
  k = int(q);
  const DoubleDouble table = ddMul(pair(kExp2Coarse[low >> 5]), pair(kExp2Fine[low & 31]));

  const double rh = r.hi;
  const double P =
      rh * rh * rh * (1.0 / 6 + rh * (1.0 / 24 + rh * (1.0 / 120 + rh * (1.0 / 720 + rh * (1.0 / 5040)))));
  DoubleDouble half = twoProd(rh, rh);
  half = fastTwoSum(half.hi * 0.5, (half.lo + 2 * rh * r.lo) * 0.5);
  const DoubleDouble er = ddAddDouble(ddAdd(r, ddAddDouble(half, P)), 1.0);
  return ddMul(table, er);
}

bool isOddInteger(double y) {
  const double a = y < 0 ? -y : y;
  if (!(a < 0x1p53)) return false;  // larger doubles are even (or not finite)
  const int64_t i = int64_t(a);
  return double(i) == a && (i & 1);
}

bool isInteger(double y) {
  const double a = y < 0 ? -y : y;
  if (!(a < 0x1p52)) return a == a && a != kInf;
  return double(int64_t(a)) == a;
}

// x^1.5 = x sqrt x and x^2.5 = x^2 sqrt x. sqrt x = s + d/(2s) with
// s = sqrt(x) (IEEE, correctly rounded), d = x - s^2: s^2 is exact as a
// pair, x - hi is exact (Sterbenz), and the neglected second-order term
// is below 2^-105; the products are pairs. Relative error below 2^-101;
// the test allows 2^-97. For 2^-300 < x < 2^300.
template <DoubleDouble (*kTwoProd)(double, double)>
inline bool powHalfIntegerFast(double x, double y, double& result) {
  const double s = std::sqrt(x);
  const DoubleDouble ss = kTwoProd(s, s);
  const double d = (x - ss.hi) - ss.lo;
  const DoubleDouble root = fastTwoSum(s, d / (2 * s));
  DoubleDouble v;
  if (y == 1.5) {
    const DoubleDouble p = kTwoProd(root.hi, x);
    v = fastTwoSum(p.hi, p.lo + root.lo * x);
  } else {
    const DoubleDouble xx = kTwoProd(x, x);
    const DoubleDouble p = kTwoProd(xx.hi, root.hi);
    v = fastTwoSum(p.hi, p.lo + (xx.hi * root.lo + xx.lo * root.hi));
  }
  return roundIfDecided(v, 0x1p-97 * (v.hi < 0 ? -v.hi : v.hi), result);
}

#if defined(__x86_64__)
// The same with the exact product error taken by a fused multiply-add:
// fma(a, b, -ab) is a b - fl(a b) exactly, which is what Dekker's product
// gives too wherever neither underflows or overflows, as on this path's
// range. Same pairs, same bits; used on processors of the AVX2 forms.
LUMIVEX_BEGIN_AVX2
inline DoubleDouble twoProdFma(double a, double b) {
  const double p = a * b;
  return {p, __builtin_fma(a, b, -p)};
}

bool powHalfIntegerFma(double x, double y, double& result) { return powHalfIntegerFast<twoProdFma>(x, y, result); }
LUMIVEX_END_FORM
#endif

using PowHalfFn = bool (*)(double, double, double&);

// Dekker's products everywhere but where fused multiply-adds are at hand.
const FormTable<PowHalfFn> kPowHalfForms("pow of half-integers", powHalfIntegerFast<twoProd>, nullptr,
                                         LUMIVEX_AVX2_FORM(powHalfIntegerFma), nullptr);

bool powHalfInteger(double x, double y, double& result) {
  return kPowHalfForms[activeKernelForm()](x, y, result);
}

// x^y for x > 0 finite, x != 1, y finite and nonzero.
double powPositive(double x, double y) {
  // Single IEEE operations are correctly rounded already.
  if (y == 1) return x;
  if (y == 2) return x * x;
  if (y == -1) return 1 / x;
  if (y == 0.5) return std::sqrt(x);
  double result;
  if ((y == 1.5 || y == 2.5) && x > 0x1p-300 && x < 0x1p300) {
    if (powHalfInteger(x, y, result)) return result;
  } else {
    const DoubleDouble lg = logFast(x);
    const double estimate = y * lg.hi;
    // Beyond |y log x| = 1000 the result is far past overflow or underflow.
    if (estimate > 1000) return kInf;
    if (estimate < -1000) return 0;
    DoubleDouble t = twoProd(y, lg.hi);
    t = fastTwoSum(t.hi, t.lo + y * lg.lo);
    int k;
    const DoubleDouble v = expFast(t, k);
    if (k >= -1000 && k <= 1000) {
      // t errs by |t| (2^-85 + 2^-104), which exp turns into a relative
      // error of v; with exp's own 2^-84 the whole is below (1 + |t|) 2^-83.
      const double tMag = t.hi < 0 ? -t.hi : t.hi;
      if (roundIfDecided(v, (1 + tMag) * 0x1p-79 * v.hi, result)) return result * twoTo(k);
    }
  }
  if (powExactCase(x, y, result)) return result;
  return powSlow(x, y);
}

// sin or cos of 2^-27 <= |x| < 2^16 from a table of sin(j pi/128) and short
// series in doubles; the bound is worked out per argument from the size of
// the series' terms.
//
// Reduction. t = RN(|x| RN(128/pi)) errs by less than 2^-52 t < 2^-30;
// RN(t + 1.5 2^52) rounds t to the nearest integer k (the spacing there is
// 1), so |x| = k pi/128 + r with |r| <= rho = (pi/128)(1/2 + 2^-29) < 2^-6.3
// and k < 2^22. pi/128 = Q1 + Q2 + Q3 + d with Q1 and Q2 of 31 bits, so
// k Q1 and k Q2 are exact. a = |x| - k Q1 is exact: both are multiples of
// ulp(|x|) (Q1's last bit is 2^-36, ulp(|x|) <= 2^-37) and, as |a| < rho +
// k 2^-39.9 < 2^-6 while |x| >= 2^-7 when k >= 1, a has fewer than 53 bits.
// a - k Q2 = s + se exactly (two-sum), |se| <= 2^-59; s + RN(se - k Q3) =
// rh + rl exactly (two-sum). What r = rh + rl misses: k |d| (d < 2^-125),
// the rounding of k Q3 (< 2^-52 k |Q3| < 2^-122 k) and of se - k Q3
// (< 2^-53 (2^-59 + k |Q3|)): below k 2^-111 in all, and |sin'| <= 1.
//
// Evaluation. With S = sin(j pi/128) and C = sin((j + 64) pi/128), j = k
// (sine) or k + 64 (cosine), the result is S cos r + C sin r
//   = S + C r + S (cos r - 1) + C (sin r - r).
// S and C are pairs (error < 2^-106 of their size). C r = Ch rh + (the exact
// product error) + Ch rl + Cl rh, to 2^-105 of C r. cos r - 1 =
// u q(u) - rh rl with u = RN(rh^2) and q = -1/2 + u/24 - u^2/720 +
// u^3/40320 (next term below 2^-70 of it); sin r - r = rh u q'(u) with
// q' = -1/6 + u/120 - u^2/5040 + u^3/362880. Counting every rounding in units
// of eps = 2^-53, relative to the term: S (cos r - 1) = Sh (u q) errs by u
// (1), q (1: two sums near -1/2, each within 2^-55), u q (1), the product
// with Sh (1), the missing Sl (1) and the final additions (1): 6 eps.
// C (sin r - r) = RN(Ch rh) (u q') errs by rh for r (3: the term goes as
// r^3), u (1), q' (2.25: -1/6 and two sums near it, each within 2^-56),
// u q' (1), RN(Ch rh) (1), the missing Cl (1), the product (1) and the final
// additions (2): 12.25 eps.
// Everything else is below 2^-96 |result|: away from a zero of the result
// (j not 0 or 128), |S| <= 2 |result| and |C| rho <= |result|, so the
// small corrections (each below eps of S or C r), the table's errors and
// their roundings stay near eps^2 of the result; at j = 0 or 128, S = 0
// and C = +-1 exactly. The bound used is twice the sum.
inline bool quickEstimate(double x, bool cosine, SinCosEstimate& e) {
  const double ax = std::fabs(x);
  if (!(ax < 0x1p16)) return false;
  // t + 1.5 2^52 keeps the integer nearest to t in its last bits.
  const double shifted = ax * k128OverPi + 0x1.8p52;
  const double kd = shifted - 0x1.8p52;
  const uint32_t k = uint32_t(bitsOf(shifted));
  const double a = ax - kd * kPiOver128Part1;
  const DoubleDouble s = twoSum(a, -(kd * kPiOver128Part2));
  const DoubleDouble r = twoSum(s.hi, s.lo - kd * kPiOver128Part3);
  const double rh = r.hi, rl = r.lo;

  const uint32_t j = (k + (cosine ? 64 : 0)) & 255;
  const double* S = kSinPiOver128[j];
  const double* C = kSinPiOver128[(j + 64) & 255];
  const double u = rh * rh, uu = u * u;
  const double q = (-0.5 + u * (1.0 / 24)) + uu * (-1.0 / 720 + u * (1.0 / 40320));
  const double qs = (-1.0 / 6 + u * (1.0 / 120)) + uu * (-1.0 / 5040 + u * (1.0 / 362880));
  const DoubleDouble cr = twoProd(C[0], rh);
  const double cosTerm = S[0] * (u * q);
  const double sinTerm = cr.hi * (u * qs);
  const double small = (S[1] + cr.lo) + (C[0] * rl + C[1] * rh) - S[0] * (rh * rl);
  const DoubleDouble lead = twoSum(S[0], cr.hi);
  DoubleDouble v = fastTwoSum(lead.hi, ((lead.lo + small) + sinTerm) + cosTerm);
  if (!cosine && x < 0) v = negated(v);
  e.v = v;
  e.err = 0x1p-49 * std::fabs(cosTerm) + 0x1p-48 * std::fabs(sinTerm) + 0x1p-95 * std::fabs(v.hi) + kd * 0x1p-110;
  return true;
}

double sinCos(double x, bool cosine) {
  if (x != x) return x + x;
  const double ax = x < 0 ? -x : x;
  if (ax == kInf) return x - x;  // NaN
  // sin x = x - x^3/6 + ...: for |x| < 2^-26 the difference to x is below
  // a quarter of x's last place, so x is the nearest double (x = +-0 too).
  // cos x = 1 - x^2/2 + ...: for |x| < 2^-27 the nearest double is 1.
  if (!cosine && ax < 0x1p-26) return x;
  if (cosine && ax < 0x1p-27) return 1;
  SinCosEstimate e;
  double result;
  if (quickEstimate(x, cosine, e) && roundIfDecided(e.v, e.err, result)) return result;
  if (preciseSinCos(x, cosine, e) && roundIfDecided(e.v, e.err, result)) return result;
  return cosine ? cosSlow(x) : sinSlow(x);
}

}  // namespace

bool quickSinCos(double x, bool cosine, SinCosEstimate& e) { return quickEstimate(x, cosine, e); }

// sin or cos of 2^-27 <= |x| <= 2^20 by the pair evaluation.
// N = nearest integer to |x| 2/pi (|N| < 2^20); r = |x| - N pi/2 with pi/2 in
// three parts (N P1 and N P2 exact, |x| - N P1 exact by Sterbenz), so r errs
// by at most N 2^-121 + 2^-103 |r|. r = +-(j/64 + b) with j <= 50, |b| <= 1/128:
// sin and cos of j/64 come from the table, sin b and cos b from their series
// (terms up to b^9/9! and b^10/10!, truncation below 2^-91 of the result),
// the lower terms as pairs: relative error below 2^-96, the test allows 2^-90.
bool preciseSinCos(double x, bool cosine, SinCosEstimate& e) {
  const double ax = x < 0 ? -x : x;
  if (!(ax <= 0x1p20)) return false;
  const double nq = ax * kTwoOverPi;
  const int64_t n = int64_t(nq + 0.5);
  const double N = double(n);
  const double a = ax - N * kHalfPiPart1;
  const DoubleDouble s = twoSum(a, -(N * kHalfPiPart2));
  DoubleDouble r = ddAdd(s, negated(twoProd(N, kHalfPiPart3)));
  const bool rNegative = r.hi < 0;
  if (rNegative) r = negated(r);
  const double rErr = N * kHalfPiResidual + r.hi * 0x1p-103;

  const int j = int(r.hi * 64 + 0.5);
  const DoubleDouble b = twoSum(r.hi - j / 64.0, r.lo);  // exact: Sterbenz for j >= 1
  DoubleDouble u = twoProd(b.hi, b.hi);
  u = fastTwoSum(u.hi, u.lo + 2 * b.hi * b.lo);
  const double uh = u.hi;

  // sin b = b (1 - u/6 + u^2/120 - u^3/5040 + u^4/362880)
  const double sw = -1.0 / 5040 + uh * (1.0 / 362880);
  const DoubleDouble sv = ddAddDouble(pair(kOver120Pair), uh * sw);
  const DoubleDouble s1 = ddAdd(negated(pair(kSixthPair)), ddMul(u, sv));
  const DoubleDouble sinB = ddMul(b, ddAddDouble(ddMul(u, s1), 1.0));
  // cos b = 1 - u/2 + u^2/24 - u^3/720 + u^4/40320 - u^5/3628800
  const double cw = -1.0 / 720 + uh * (1.0 / 40320 + uh * (-1.0 / 3628800));
  const DoubleDouble cv = ddAddDouble(pair(kOver24Pair), uh * cw);
  const DoubleDouble c1 = ddAddDouble(ddMul(u, cv), -0.5);
  const DoubleDouble cosB = ddAddDouble(ddMul(u, c1), 1.0);

  const DoubleDouble sj = pair(kSinTable[j]), cj = pair(kCosTable[j]);
  DoubleDouble sinR = ddAdd(ddMul(sj, cosB), ddMul(cj, sinB));
  const DoubleDouble cosR = ddAdd(ddMul(cj, cosB), negated(ddMul(sj, sinB)));
  if (rNegative) sinR = negated(sinR);

  // |x| = N pi/2 + r.
  int quadrant = int(n & 3);
  if (cosine) quadrant = (quadrant + 1) & 3;  // cos y = sin(y + pi/2)
  DoubleDouble v = (quadrant & 1) ? cosR : sinR;
  if (quadrant >= 2) v = negated(v);
  if (!cosine && x < 0) v = negated(v);
  const double mag = v.hi < 0 ? -v.hi : v.hi;
  e.v = v;
  e.err = mag * 0x1p-90 + rErr * 1.01;
  return true;
}

double exactPow(double x, double y) {
  // The special cases of C99 Annex F (F.9.4.4).
  if (y == 0 || x == 1) return 1;
  if (x != x || y != y) return x + y;
  const double ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
  if (ay == kInf) {
    if (ax == 1) return 1;  // x = -1
    return (ax < 1) == (y > 0) ? 0.0 : kInf;
  }
  const bool yOdd = isOddInteger(y);
  if (x == 0) {
    const bool negativeZero = std::signbit(x);
    if (y < 0) return yOdd && negativeZero ? -kInf : kInf;
    return yOdd ? x : 0.0;
  }
  if (ax == kInf) {
    if (x > 0) return y < 0 ? 0.0 : kInf;
    if (y < 0) return yOdd ? -0.0 : 0.0;
    return yOdd ? -kInf : kInf;
  }
  if (x < 0 && !isInteger(y)) return std::numeric_limits<double>::quiet_NaN();
  if (ax == 1) return yOdd && x < 0 ? -1.0 : 1.0;
  const double r = powPositive(ax, y);
  return x < 0 && yOdd ? -r : r;
}

double exactSin(double x) { return sinCos(x, false); }
double exactCos(double x) { return sinCos(x, true); }

}  // namespace lumivex

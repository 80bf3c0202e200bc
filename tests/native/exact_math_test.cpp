// The correctly rounded pow, sin and cos against values computed with
// mpmath at 1200 bits (tests/fixtures/exact_math_cases.txt, made by
// tools/gen_exact_math_cases.py), the special cases of C99, and the fast
// paths against the multi-precision ones. Built and run natively, for x64
// and for x86: every build must give the same bits.
#include "engine/exactmath/exact_math.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/exactmath/double_bits.h"
#include "engine/exactmath/exact_math_slow.h"
#include "engine/exactmath/sin_cos_estimates.h"
#include "engine/simd/kernel_dispatch.h"

namespace lumivex {
namespace {

std::string hexOf(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

struct ReferenceCase {
  std::string function;
  double x, y, expected;
};

std::vector<ReferenceCase> readCases() {
  std::ifstream in(std::string(LUMIVEX_SOURCE_DIR) + "/tests/fixtures/exact_math_cases.txt");
  std::vector<ReferenceCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    ReferenceCase c;
    uint64_t x, y = 0, r;
    fields >> c.function >> std::hex >> x;
    if (c.function == "pow") fields >> y;
    fields >> r;
    c.x = fromBits(x);
    c.y = fromBits(y);
    c.expected = fromBits(r);
    cases.push_back(c);
  }
  return cases;
}

double evaluate(const ReferenceCase& c) {
  if (c.function == "pow") return exactPow(c.x, c.y);
  if (c.function == "sin") return exactSin(c.x);
  return exactCos(c.x);
}

TEST(ExactMath, MatchesHighPrecisionReference) {
  const std::vector<ReferenceCase> cases = readCases();
  ASSERT_GT(cases.size(), 1000u) << "reference cases missing";
  int wrong = 0;
  for (const ReferenceCase& c : cases) {
    const double got = evaluate(c);
    if (bitsOf(got) == bitsOf(c.expected)) continue;
    if (++wrong <= 20) {
      ADD_FAILURE() << c.function << "(" << hexOf(c.x) << (c.function == "pow" ? ", " + hexOf(c.y) : "")
                    << ") = " << hexOf(got) << ", expected " << hexOf(c.expected);
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << cases.size() << " cases";
}

TEST(ExactMath, SpecialCasesOfPow) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x, y, expected;
  } cases[] = {
      {nan, 0.0, 1.0},   {nan, -0.0, 1.0},  {1.0, nan, 1.0},   {1.0, -inf, 1.0},  {-1.0, inf, 1.0},
      {-1.0, -inf, 1.0}, {0.0, -3.0, inf},  {-0.0, -3.0, -inf}, {0.0, -2.0, inf}, {-0.0, -2.5, inf},
      {-0.0, -inf, inf}, {0.0, 3.0, 0.0},   {-0.0, 3.0, -0.0}, {-0.0, 2.0, 0.0},  {-0.0, 0.5, 0.0},
      {0.5, -inf, inf},  {-0.5, -inf, inf}, {2.0, -inf, 0.0},  {0.5, inf, 0.0},   {-2.0, inf, inf},
      {-inf, -3.0, -0.0}, {-inf, -2.0, 0.0}, {-inf, 3.0, -inf}, {-inf, 2.5, inf}, {inf, -1.0, 0.0},
      {inf, 0.5, inf},   {-2.0, 3.0, -8.0}, {-2.0, -1.0, -0.5}, {-3.0, 2.0, 9.0}, {-1.0, 0x1p60, 1.0},
      {-1.0, 3.0, -1.0}, {-8.0, 1.0 / 3, nan}, {-0.5, 2.5, nan}, {nan, 1.0, nan}, {2.0, nan, nan},
      {10.0, 400.0, inf}, {10.0, -400.0, 0.0}, {-10.0, 401.0, -inf}, {-10.0, -401.0, -0.0},
  };
  for (const Case& c : cases) {
    const double got = exactPow(c.x, c.y);
    if (c.expected != c.expected) {
      EXPECT_NE(got, got) << "pow(" << c.x << ", " << c.y << ")";
    } else {
      EXPECT_EQ(bitsOf(got), bitsOf(c.expected)) << "pow(" << c.x << ", " << c.y << ") = " << got;
    }
  }
}

TEST(ExactMath, SpecialCasesOfSinAndCos) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(bitsOf(exactSin(0.0)), bitsOf(0.0));
  EXPECT_EQ(bitsOf(exactSin(-0.0)), bitsOf(-0.0));
  EXPECT_EQ(exactCos(-0.0), 1.0);
  for (const double x : {inf, -inf, nan}) {
    EXPECT_NE(exactSin(x), exactSin(x)) << x;
    EXPECT_NE(exactCos(x), exactCos(x)) << x;
  }
}

// A fixed sequence of doubles, the same on every build.
struct Xorshift {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  double unit() { return double(next() >> 11) * 0x1p-53; }
};

// Where the fast paths decide, they must agree with the multi-precision
// paths; a difference means a fast path's error bound is wrong.
TEST(ExactMath, FastPathsAgreeWithMultiPrecision) {
  Xorshift random;
  int wrong = 0;
  for (int i = 0; i < 3000; ++i) {
    const double x = 2 * random.unit() + 1e-3;
    const double y = i % 3 == 0 ? 2.5 : (i % 3 == 1 ? (random.unit() - 0.5) * 120 : 1.5);
    double expected;
    if (!powExactCase(x, y, expected)) expected = powSlow(x, y);
    if (bitsOf(exactPow(x, y)) != bitsOf(expected) && ++wrong <= 10)
      ADD_FAILURE() << "pow(" << hexOf(x) << ", " << hexOf(y) << ")";
    const double a = (random.unit() - 0.3) * 40;
    if (a > 0x1p-26 || a < -0x1p-26) {
      if (bitsOf(exactSin(a)) != bitsOf(sinSlow(a)) && ++wrong <= 10) ADD_FAILURE() << "sin(" << hexOf(a) << ")";
      if (bitsOf(exactCos(a)) != bitsOf(cosSlow(a)) && ++wrong <= 10) ADD_FAILURE() << "cos(" << hexOf(a) << ")";
    }
  }
  EXPECT_EQ(wrong, 0);
}

// pow(x, 1.5) and pow(x, 2.5) take their exact products from fused
// multiply-adds on processors of the AVX2 forms and from Dekker's products
// elsewhere: the same bits over the whole fast range, and the bits of the
// multi-precision path.
TEST(ExactMath, HalfIntegerPowersAreTheSameWithAndWithoutFusedProducts) {
  Xorshift random;
  int wrong = 0;
  for (int i = 0; i < 200000 && wrong < 10; ++i) {
    const int exponent = static_cast<int>(random.next() % 599) - 299;
    const double x = std::ldexp(1 + random.unit(), exponent);
    const double y = i % 2 ? 2.5 : 1.5;
    setKernelForm(KernelForm::portable);
    const double plain = exactPow(x, y);
    setKernelForm(KernelForm::avx512vnni);
    const double fused = exactPow(x, y);
    if (bitsOf(plain) != bitsOf(fused)) ADD_FAILURE() << "pow(" << hexOf(x) << ", " << y << ")", ++wrong;
    if (i % 100 == 0) {
      double expected;
      if (!powExactCase(x, y, expected)) expected = powSlow(x, y);
      if (bitsOf(fused) != bitsOf(expected)) ADD_FAILURE() << "slow pow(" << hexOf(x) << ", " << y << ")", ++wrong;
    }
  }
  resetKernelForm();
  EXPECT_EQ(wrong, 0);
}

// Arguments of sin and cos, `count` random ones per kind: the textures'
// (ratios of integers, some of them k/8, times 4 pi; (a 0.2 / Hs + 0.5) 3 pi),
// random ones over +-8 pi, +-2^16 and magnitudes from 2^-28 to 2^22, the
// doubles next to multiples of pi/128 (every table entry, every zero of sin
// and cos, up to k = 2^22), the ends of the ranges, huge ones.
std::vector<double> sinCosArguments(int count) {
  Xorshift random;
  std::vector<double> xs;
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < count; ++i) {
    const int64_t hs = 1 + int64_t(random.next() % 98301);
    const int64_t d = i % 8 == 0 ? hs / 8 * int64_t(random.next() % 9) : int64_t(random.next() % uint64_t(hs + 1));
    xs.push_back(static_cast<double>(d) / static_cast<double>(hs) * (4 * pi));
    const double a = (random.unit() - 0.5) * 20 * double(hs);
    xs.push_back((a * 0.2 / double(hs) + 0.5) * (3 * pi));
    xs.push_back((random.unit() - 0.5) * 16 * pi);
    xs.push_back((random.unit() - 0.5) * 0x1p17);
    xs.push_back(std::ldexp(1 + random.unit(), int(random.next() % 50) - 28) * (random.next() & 1 ? 1 : -1));
  }
  for (int i = 0; i < count / 4; ++i) {
    const uint64_t k = i < 4096 ? uint64_t(i) : random.next() % (uint64_t{1} << 22);
    const double c = double(k) * (pi / 128);
    const double step = std::ldexp(1.0, std::ilogb(c == 0 ? 1.0 : c) - 52);
    for (int d = -2; d <= 2; ++d) xs.push_back(c + d * step);
  }
  for (const double edge : {0x1p-27, 0x1p-26, 0x1p16, 0x1p20}) {
    for (int d = -3; d <= 3; ++d) xs.push_back(edge + d * std::ldexp(1.0, std::ilogb(edge) - 53));
  }
  for (const double huge : {1e22, 0x1p1023, std::numeric_limits<double>::max(), 0x1.921fb54442d18p+3}) xs.push_back(huge);
  for (int i = 0; i < 20; ++i) xs.push_back(std::ldexp(1 + random.unit(), 21 + int(random.next() % 1000)));
  const size_t n = xs.size();
  for (size_t i = 0; i < n; ++i) xs.push_back(-xs[i]);
  return xs;
}

// How many of each kind: a few million arguments in all, a tenth on the
// emulated 32-bit build.
#if defined(__i386__)
constexpr int kSinCosCount = 40000;
#else
constexpr int kSinCosCount = 400000;
#endif

// What the functions gave before the quick estimate: the double-double
// estimate when its interval (widened a hair for the sums' own rounding)
// rounds one way, the multi-precision path otherwise.
double accurateSinCos(double x, bool cosine) {
  SinCosEstimate e;
  if (preciseSinCos(x, cosine, e)) {
    const double low = e.v.hi + (e.v.lo - e.err * 1.01), high = e.v.hi + (e.v.lo + e.err * 1.01);
    if (low == high) return low;
  }
  return cosine ? cosSlow(x) : sinSlow(x);
}

TEST(ExactMath, SinAndCosGiveTheBitsOfTheAccuratePaths) {
  const std::vector<double> xs = sinCosArguments(kSinCosCount);
  int wrong = 0;
  for (size_t i = 0; i < xs.size() && wrong < 20; ++i) {
    const double x = xs[i];
    if (!(x >= 0x1p-27 || x <= -0x1p-27)) continue;  // tiny: the next test
    for (const bool cosine : {false, true}) {
      const double got = cosine ? exactCos(x) : exactSin(x);
      const double expected = accurateSinCos(x, cosine);
      // Every 64th also straight against the multi-precision path.
      const double slow = i % 64 ? expected : (cosine ? cosSlow(x) : sinSlow(x));
      if (bitsOf(got) != bitsOf(expected) || bitsOf(got) != bitsOf(slow)) {
        ADD_FAILURE() << (cosine ? "cos(" : "sin(") << hexOf(x) << ") = " << hexOf(got) << ", expected "
                      << hexOf(expected) << " / " << hexOf(slow);
        ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The tiny, subnormal and special arguments, which never reach an estimate.
TEST(ExactMath, SinAndCosOfTinyAndSpecialArguments) {
  Xorshift random;
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> tiny = {0.0, 0x1p-1074, 0x1p-1022, 0x1.fffffffffffffp-28, 0x1.fffffffffffffp-27};
  for (int i = 0; i < 1000; ++i) tiny.push_back(std::ldexp(random.unit(), -27 - int(random.next() % 1050)));
  for (const double t : tiny) {
    for (const double x : {t, -t}) {
      EXPECT_EQ(bitsOf(exactSin(x)), bitsOf(x)) << hexOf(x);
      if (x > -0x1p-27 && x < 0x1p-27) {
        EXPECT_EQ(exactCos(x), 1.0) << hexOf(x);
      }
    }
  }
  EXPECT_EQ(bitsOf(exactCos(0x1p-27)), bitsOf(cosSlow(0x1p-27)));
  for (const double x : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
    SinCosEstimate e;
    EXPECT_FALSE(quickSinCos(x, true, e));
    EXPECT_NE(exactSin(x), exactSin(x));
    EXPECT_NE(exactCos(x), exactCos(x));
  }
}

// The quick estimate's claimed error, checked against the double-double
// estimate (bound about 2^-90 relative, the quick one's about 2^-64) on the
// same arguments and on the reference cases' sin and cos arguments. A bound
// too small or a wrong table entry shows here long before it changes a
// rounded result.
TEST(ExactMath, QuickSinCosStaysWithinItsBound) {
  std::vector<double> xs = sinCosArguments(kSinCosCount / 4);
  for (const ReferenceCase& c : readCases()) {
    if (c.function != "pow") xs.push_back(c.x);
  }
  int wrong = 0, checked = 0;
  for (size_t i = 0; i < xs.size() && wrong < 20; ++i) {
    const double x = xs[i];
    if (!(x >= 0x1p-27 || x <= -0x1p-27)) continue;
    for (const bool cosine : {false, true}) {
      SinCosEstimate quick, precise;
      const bool inRange = quickSinCos(x, cosine, quick);
      EXPECT_EQ(inRange, x > -0x1p16 && x < 0x1p16) << hexOf(x);
      if (!inRange || !preciseSinCos(x, cosine, precise)) continue;
      ++checked;
      const double difference = (quick.v.hi - precise.v.hi) + (quick.v.lo - precise.v.lo);
      if (std::fabs(difference) > quick.err + precise.err) {
        ADD_FAILURE() << (cosine ? "cos(" : "sin(") << hexOf(x) << "): off by " << hexOf(difference)
                      << ", bound " << hexOf(quick.err);
        ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(checked, kSinCosCount);
}

}  // namespace
}  // namespace lumivex

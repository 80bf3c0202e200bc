// The correctly rounded pow, sin and cos against values computed with
// mpmath at 1200 bits (tests/fixtures/exact_math_cases.txt, made by
// tools/gen_exact_math_cases.py), the special cases of C99, and the fast
// paths against the multi-precision ones. Built and run natively, for x64
// and for x86: every build must give the same bits.
#include "engine/exact_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/exact_math_slow.h"
#include "engine/kernel_dispatch.h"

namespace lumivex {
namespace {

double fromBits(uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

uint64_t bitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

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

}  // namespace
}  // namespace lumivex

/*
 * Checks the WeightDivisor functor against plain 64-bit truncating division. For each divisor,
 * fixed or random, it builds one functor and runs it over numerators chosen around that divisor,
 * stopping at the first mismatch. The fixed seed makes every run repeat the same cases.
 */
#include "engine/ops/weight_divisor.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

int64_t truncatingQuotient(int64_t v, int32_t d) {
  if (d == 0) return 0;
  // INT64_MIN / -1 overflows, so the expected result there is the numerator unchanged.
  if (d == -1) return v == INT64_MIN ? v : -v;
  return v / d;
}

// Numerators where a multiply-and-shift quotient goes wrong first: around
// multiples of d, at the ends of the fast range and beyond it.
std::vector<int64_t> numeratorsFor(int32_t d, std::mt19937_64& random) {
  std::vector<int64_t> v = {0, 1, -1, INT64_MAX, INT64_MIN, INT64_MIN + 1};
  for (int64_t edge : {int64_t{1} << 31, (int64_t{1} << 31) - 1, (int64_t{1} << 31) + 1, int64_t{1} << 40}) {
    v.push_back(edge);
    v.push_back(-edge);
  }
  // Widened before negating, because -INT32_MIN does not fit in 32 bits.
  const int64_t ad = d < 0 ? -int64_t{d} : d;
  for (int i = 0; i < 64; ++i) {
    // Keeps q * ad at or below 2^31; for d = 7, q is at most 306783378. The max avoids dividing by
    // zero when d is 0.
    const int64_t q = static_cast<int64_t>(random() % ((int64_t{1} << 31) / std::max<int64_t>(ad, 1) + 1));
    for (int64_t r : {int64_t{-1}, int64_t{0}, int64_t{1}, ad - 1}) {
      v.push_back(q * ad + r);
      v.push_back(-(q * ad + r));
    }
    v.push_back(static_cast<int64_t>(random() >> 33));
    v.push_back(-static_cast<int64_t>(random() >> 33));
  }
  return v;
}

TEST(WeightDivisor, QuotientsEqualTruncatingDivision) {
  std::mt19937_64 random(11);
  std::vector<int32_t> divisors = {1, 2, 3, 5, 7, 10, 16, 100, 641, 1000, 4097, 65535, 65536, 65537,
                                   (1 << 20) + 1, (1 << 30) - 1, 1 << 30, INT32_MAX, 0, -1, -7, INT32_MIN};
  for (int i = 0; i < 300; ++i) divisors.push_back(static_cast<int32_t>(random() % INT32_MAX) + 1);
  for (int i = 0; i < 300; ++i) divisors.push_back(static_cast<int32_t>(random() % 70000) + 1);
  for (const int32_t d : divisors) {
    const WeightDivisor divide(d);
    for (const int64_t v : numeratorsFor(d, random)) ASSERT_EQ(divide(v), truncatingQuotient(v, d)) << v << " / " << d;
  }
}

}  // namespace
}  // namespace lumivex

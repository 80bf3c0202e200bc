#pragma once
// Division by a kernel's total weight, the same for every pixel of a render:
// the quotient of C's truncating division (0 for a weight of 0), computed as
// a multiply and a shift for operands below 2^31 in magnitude.
//
// For 0 <= n < 2^31 and d >= 1, with l = ceil(log2 d), k = 31 + l and
// m = ceil(2^k / d): m d = 2^k + e with 0 <= e < d <= 2^l, so
// n m / 2^k = n / d + n e / (d 2^k), and the second term is below 1/d; as
// n / d = q + r / d with r <= d - 1, floor(n m / 2^k) = q. m <= 2^32 keeps
// n m below 2^63.
#include <cstdint>

namespace lumivex {

class WeightDivisor {
 public:
  explicit WeightDivisor(int32_t d) : d_(d) {
    if (d < 1) return;
    int32_t l = 0;
    while ((int64_t{1} << l) < d) ++l;
    shift_ = 31 + l;
    magic_ = ((uint64_t{1} << shift_) + static_cast<uint64_t>(d) - 1) / static_cast<uint64_t>(d);
  }

  int64_t operator()(int64_t v) const {
    constexpr int64_t kLimit = int64_t{1} << 31;
    if (magic_ != 0 && v > -kLimit && v < kLimit) {
      const uint64_t n = static_cast<uint64_t>(v < 0 ? -v : v);
      const int64_t q = static_cast<int64_t>((n * magic_) >> shift_);
      return v < 0 ? -q : q;
    }
    if (d_ == 0) return 0;
    if (d_ == -1) return v == INT64_MIN ? v : -v;  // the one quotient beyond int64
    return v / d_;
  }

 private:
  int32_t d_;
  int32_t shift_ = 0;
  uint64_t magic_ = 0;
};

}  // namespace lumivex

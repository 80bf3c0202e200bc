// Processor time per call of the correctly rounded pow, sin and cos on the
// engine's argument ranges, beside the C library's functions.
#include <cmath>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <vector>

#include "engine/exactmath/exact_math.h"

namespace {

template <typename F>
double nanosecondsPerCall(const std::vector<double>& xs, const std::vector<double>& ys, F f, double& sink) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const std::clock_t start = std::clock();
    double s = 0;
    for (size_t i = 0; i < xs.size(); ++i) s += f(xs[i], ys[i]);
    const double ns = double(std::clock() - start) * 1e9 / CLOCKS_PER_SEC / double(xs.size());
    sink += s;
    if (ns < best) best = ns;
  }
  return best;
}

}  // namespace

int main() {
  const size_t n = 200000;
  std::vector<double> blend(n), fixed(n), level(n), exponent(n), angle(n);
  uint64_t s = 12345;
  auto unit = [&s] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return double(s >> 11) * 0x1p-53;
  };
  for (size_t i = 0; i < n; ++i) {
    blend[i] = unit() * 3;
    fixed[i] = 2.5;
    level[i] = double(1 + (s % 32767)) / 32767;
    exponent[i] = (unit() - 0.5) * 6;
    angle[i] = unit() * 4 * 3.141592653589793;
  }
  double sink = 0;
  struct Row {
    const char* name;
    const std::vector<double>&x, &y;
    double (*ours)(double, double);
    double (*library)(double, double);
  } rows[] = {
      {"pow(x, 2.5), x in 0..3 (line blend)", blend, fixed, [](double x, double y) { return lumivex::exactPow(x, y); },
       [](double x, double y) { return std::pow(x, y); }},
      {"pow(y, e), y level, e in -3..3 (tone curve)", level, exponent,
       [](double x, double y) { return lumivex::exactPow(x, y); }, [](double x, double y) { return std::pow(x, y); }},
      {"cos(x), x in 0..4 pi (texture)", angle, fixed, [](double x, double) { return lumivex::exactCos(x); },
       [](double x, double) { return std::cos(x); }},
      {"sin(x), x in 0..4 pi", angle, fixed, [](double x, double) { return lumivex::exactSin(x); },
       [](double x, double) { return std::sin(x); }},
  };
  std::printf("%-46s %10s %10s\n", "processor ns per call", "ours", "C library");
  for (const Row& r : rows) {
    const double ours = nanosecondsPerCall(r.x, r.y, r.ours, sink);
    const double library = nanosecondsPerCall(r.x, r.y, r.library, sink);
    std::printf("%-46s %10.1f %10.1f\n", r.name, ours, library);
  }
  return sink == 0.123 ? 1 : 0;
}

#pragma once
// The approximations behind exactSin and exactCos (exact_math.cpp), each
// with a proven bound on its error; the rounding test decides from the
// bound whether the nearest double is known. Declared here so that the tests
// can check the bounds against a more precise estimate.
#include "engine/exactmath/double_double.h"

namespace lumivex {

// |exact - (v.hi + v.lo)| <= err.
struct SinCosEstimate {
  DoubleDouble v;
  double err;
};

// sin x or cos x (cosine) for |x| >= 2^-27 from a table of sin(j pi/128)
// and short series in doubles: relative error about 2^-64. False (and no
// estimate) for |x| >= 2^16 or not finite.
bool quickSinCos(double x, bool cosine, SinCosEstimate& e);

// The same in double-double arithmetic: relative error about 2^-90 plus an
// absolute error below 2^-100. False for |x| > 2^20 or not finite.
bool preciseSinCos(double x, bool cosine, SinCosEstimate& e);

}  // namespace lumivex

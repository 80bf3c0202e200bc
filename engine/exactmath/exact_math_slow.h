#pragma once
// The slow, multi-precision paths of the correctly rounded functions. The
// fast paths of exact_math.cpp fall back to these when their rounding test
// cannot decide; the tests also call them directly.
#include <cstdint>

namespace lumivex {

// x^y for x > 0 finite and y finite with |y log x| < 1000 (the caller
// settles larger ones as overflow or underflow).
double powSlow(double x, double y);

// When x^y (x > 0 finite, y finite) is a dyadic number N 2^e with N < 2^64,
// sets result to its nearest double and returns true. Every other x^y has
// more than 64 significant bits or is not dyadic: it is then neither a
// double nor the midpoint of two, so Ziv's loop of powSlow ends.
bool powExactCase(double x, double y, double& result);

// sin and cos of a finite x with |x| >= 2^-27.
double sinSlow(double x);
double cosSlow(double x);

}  // namespace lumivex

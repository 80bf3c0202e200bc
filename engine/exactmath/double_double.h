#pragma once
// Double-double arithmetic: a value carried as hi + lo with |lo| <= ulp(hi)/2,
// about 106 bits. Error-free transformations of plain IEEE doubles, so they
// need no fused multiply-add (the builds forbid contraction) and give the
// same bits on every build that computes in SSE2 doubles.
namespace lumivex {

struct DoubleDouble {
  double hi;
  double lo;
};

// a + b exactly as s + e.
inline DoubleDouble twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly as s + e, when |a| >= |b| or a is 0.
inline DoubleDouble fastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Veltkamp's split into two halves of 26 bits (|a| < 2^995).
inline void split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;
  hi = c - (c - a);
  lo = a - hi;
}

// a * b exactly as p + e (Dekker), barring overflow and underflow.
inline DoubleDouble twoProd(double a, double b) {
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  const double p = a * b;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

// Relative error below 2^-104 for the operations below.
inline DoubleDouble ddAdd(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = twoSum(a.hi, b.hi);
  const DoubleDouble t = twoSum(a.lo, b.lo);
  DoubleDouble r = fastTwoSum(s.hi, s.lo + t.hi);
  return fastTwoSum(r.hi, r.lo + t.lo);
}

inline DoubleDouble ddAddDouble(DoubleDouble a, double b) {
  const DoubleDouble s = twoSum(a.hi, b);
  return fastTwoSum(s.hi, s.lo + a.lo);
}

inline DoubleDouble ddMul(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = twoProd(a.hi, b.hi);
  return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DoubleDouble ddMulDouble(DoubleDouble a, double b) {
  const DoubleDouble p = twoProd(a.hi, b);
  return fastTwoSum(p.hi, p.lo + a.lo * b);
}

}  // namespace lumivex

#pragma once
// pow, sin and cos of our own, correctly rounded: each returns the exact
// mathematical value rounded to the nearest double (ties to even), with the
// special cases of C99 Annex F, computed with plain IEEE double and integer
// arithmetic only. The native program, the x64 and the x86 module therefore
// agree bit for bit, which C libraries' functions do not.
namespace lumivex {

double exactPow(double x, double y);
double exactSin(double x);
double exactCos(double x);

}  // namespace lumivex

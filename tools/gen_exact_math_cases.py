#!/usr/bin/env python3
"""Writes the reference cases of the correctly rounded pow, sin and cos:
random arguments over the ranges the engine uses and hard cases (exact
results, midpoints between doubles, results within a hair of a midpoint,
huge arguments of sin and cos, special values), each with its correctly
rounded result computed with mpmath at 1200 bits.

    python3 tools/gen_exact_math_cases.py > tests/fixtures/exact_math_cases.txt   (needs python3-mpmath)

Line format: `pow X Y R`, `sin X R` or `cos X R`, every number the 16 hex
digits of an IEEE double's bits. A result is rounded from mpmath's value
with Python's exact rational arithmetic; when x^y is rational it is computed
exactly, so exact results and midpoints round (ties to even) without doubt.
"""
import math
import random
import struct
import sys
from fractions import Fraction

import mpmath
from mpmath import mpf

mpmath.mp.prec = 1200
INF = float("inf")


def bits(v):
    return struct.unpack("<Q", struct.pack("<d", v))[0]


def to_fraction(v):
    """v exactly; magnitudes far outside the doubles' range become 2^+-1200."""
    man, exp = v.man_exp
    if man and exp + abs(man).bit_length() > 1100:
        man, exp = (1 if v > 0 else -1), 1200
    elif man and exp + abs(man).bit_length() < -1200:
        man, exp = (1 if v > 0 else -1), -1300
    exact = Fraction(abs(man)) * Fraction(2) ** exp
    return -exact if v < 0 else exact


def rn(q):
    """Nearest double to the rational q (ties to even, subnormals, infinity)."""
    try:
        return float(q)  # int / int division in CPython rounds correctly
    except OverflowError:
        return INF if q > 0 else -INF


def iroot(n, k):
    """The integer k-th root of n when n is a perfect k-th power, else None."""
    lo, hi = 0, 1 << (n.bit_length() // k + 1)
    while lo < hi:
        mid = (lo + hi) // 2
        if mid ** k < n:
            lo = mid + 1
        else:
            hi = mid
    return lo if lo ** k == n else None


def exact_power(x, y):
    """x^y as a Fraction when it is rational and not astronomically long (x > 0), else None."""
    fx, fy = Fraction(x), Fraction(y)
    num, den = fy.numerator, fy.denominator  # den is a power of two
    if fx.numerator == 1 or fx.denominator == 1 and fx.numerator & (fx.numerator - 1) == 0:
        e = fx.denominator.bit_length() - 1 if fx.numerator == 1 else -(fx.numerator.bit_length() - 1)
        e = -e  # x = 2^e
        if (e * num) % den:
            return None
        n = e * num // den
        return Fraction(2) ** max(-3000, min(3000, n))
    if den > 64 or abs(num) > 300:
        return None
    rnum, rden = iroot(fx.numerator, den), iroot(fx.denominator, den)
    if rnum is None or rden is None:
        return None
    return Fraction(rnum, rden) ** num


def ref_pow(x, y):
    if x > 0 and math.isfinite(x) and math.isfinite(y):
        q = exact_power(x, y)
        if q is not None:
            return rn(q)
        v = mpmath.power(mpf(x), mpf(y))
        return rn(to_fraction(v))
    raise ValueError("special")


def ref_sin(x):
    return rn(to_fraction(mpmath.sin(mpf(x)))) if x != 0 else x


def ref_cos(x):
    return rn(to_fraction(mpmath.cos(mpf(x))))


def distance_to_midpoint(v):
    """How close the exact v lies to a midpoint, in ulps (0 .. 0.5)."""
    q = to_fraction(v)
    d = rn(q)
    if not math.isfinite(d) or d == 0:
        return 1.0
    ulp = Fraction(math.ulp(d))
    frac = abs(q - Fraction(d)) / ulp  # 0 .. 0.5
    return float(Fraction(1, 2) - frac)


def hardest(fn, args, count):
    scored = sorted(((distance_to_midpoint(fn(*a)), a) for a in args), key=lambda t: t[0])
    return [a for _, a in scored[:count]]


def main():
    rng = random.Random(20261213)
    out = []

    def pow_case(x, y):
        out.append(f"pow {bits(x):016x} {bits(y):016x} {bits(ref_pow(x, y)):016x}")

    def sin_case(x):
        out.append(f"sin {bits(x):016x} {bits(ref_sin(x)):016x}")

    def cos_case(x):
        out.append(f"cos {bits(x):016x} {bits(ref_cos(x)):016x}")

    # The line blend: (mean brightness differences / 1000)^2.5, 0 .. 33.
    for _ in range(400):
        pow_case(rng.uniform(0, 33), 2.5)
    for _ in range(100):
        pow_case(rng.randrange(1, 99000) / 3000.0, 2.5)
    # The radial profile, twist, texture amount, sharpening gain: x^1.5, 0 .. 1.
    for _ in range(200):
        pow_case(rng.random(), 1.5)
    for m in range(0, 200, 7):
        t = 200.0
        v = 0.5 * (t - m) / t
        pow_case((1 - v) * (4 * v), 1.5)
    # The step ends: base^k.
    for k in range(0, 64):
        pow_case(1.9, float(k))
    for _ in range(100):
        pow_case(rng.uniform(1.0, 3.0), float(rng.randrange(0, 80)))
    # The tone curves: y^e for y in 0..1 (levels of 32767) and e from the depth knobs.
    for _ in range(500):
        y = rng.randrange(1, 32768) / 32767.0
        e = rng.choice([rng.uniform(-3, 3), rng.uniform(-60, 60), rng.uniform(0, 21)])
        pow_case(y, e)
    # Anywhere: random magnitudes, including subnormals and results near
    # overflow and underflow.
    for _ in range(300):
        x = rng.uniform(1, 2) * 2.0 ** rng.randrange(-1074, 1024)
        if x == 0 or not math.isfinite(x):
            continue
        lx = math.log(x)
        y = rng.uniform(-700, 700) / lx if lx != 0 else 1.0
        if rng.random() < 0.3:
            y = rng.uniform(-4, 4)
        pow_case(x, y)
    for _ in range(100):
        x = rng.uniform(0.5, 2)
        pow_case(x, rng.uniform(-1100, 1100) / math.log(x) if x != 1 else 1.0)
    # Exact results and midpoints: s^5 and s^3 of 54 bits, 3^34, 5^23, powers of two.
    for s in (1699, 1701, 1703, 1705, 1711, 1725):
        pow_case(float(s * s), 2.5)
    for s in (262141, 262143, 262139):
        pow_case(float(s * s), 1.5)
    for s in (3, 5, 7, 9, 11, 13, 1023, 4097):
        pow_case(float(s * s), 2.5)
        pow_case(float(s * s) / 1024, 1.5)
    pow_case(3.0, 34.0)
    pow_case(5.0, 23.0)
    pow_case(7.0, 19.0)
    pow_case(3.0, 35.0)
    pow_case(9.0, 17.0)
    pow_case(81.0, 8.5)
    pow_case(6561.0, 4.25)
    pow_case(43046721.0, 4.125)
    pow_case(2.0, -1075.0)
    pow_case(2.0, -1074.0)
    pow_case(4.0, -537.5)
    pow_case(0.25, 537.5)
    pow_case(2.0, 1023.0)
    pow_case(2.0, 1024.0)
    pow_case(0.5, 0.5)
    pow_case(1.0000000000000002, 4503599627370496.0)
    pow_case(0.9999999999999999, -9007199254740992.0)
    pow_case(1.0000000000000002, 1e300)
    pow_case(1.0000000000000002, -1e300)
    pow_case(1e-300, 1e-300)
    pow_case(5e-324, 0.5)
    pow_case(5e-324, 1.5)
    pow_case(1.7976931348623157e308, 1.0000000000000002)
    # Results within a hair of a midpoint, found among many random arguments.
    pool = [(rng.uniform(0, 33), 2.5) for _ in range(20000)]
    for x, y in hardest(lambda x, y: mpmath.power(mpf(x), mpf(y)), pool, 15):
        pow_case(x, y)
    pool = [(rng.randrange(1, 32768) / 32767.0, rng.uniform(-30, 30)) for _ in range(20000)]
    for x, y in hardest(lambda x, y: mpmath.power(mpf(x), mpf(y)), pool, 15):
        pow_case(x, y)

    # The texture's cosine: D / Hs 4 pi and (a 0.2 / Hs + 0.5) 3 pi.
    for _ in range(300):
        hs = rng.randrange(1, 98302)
        cos_case(rng.randrange(0, hs + 1) / hs * (4 * math.pi))
    for _ in range(300):
        hs = rng.randrange(1, 98302)
        a = rng.randrange(-400000, 600000)
        cos_case((a * 0.2 / hs + 0.5) * (3 * math.pi))
    # The rays' directions: sin and cos of -(a + 0.5 - k twist / R) pi / 16.
    for _ in range(200):
        theta = (rng.randrange(16) + 0.5 - rng.randrange(0, 400) * rng.uniform(-10, 10) / rng.randrange(3, 400)) * -math.pi * 0.0625
        sin_case(theta)
        cos_case(theta)
    # Anywhere: small, moderate, large and huge arguments.
    for _ in range(200):
        x = rng.uniform(-1, 1) * 2.0 ** rng.randrange(-40, 30)
        sin_case(x)
        cos_case(x)
    for _ in range(100):
        x = rng.uniform(1, 2) * 2.0 ** rng.randrange(20, 1024)
        x = -x if rng.random() < 0.5 else x
        sin_case(x)
        cos_case(x)
    for x in (0.0, -0.0, 1e-310, -5e-324, 2.0 ** -26, 2.0 ** -27, 1.4901161193847656e-08,
              math.pi / 2, math.pi, 2 * math.pi, 1e22, 1.7976931348623157e308,
              6381956970095103.0 * 2.0 ** 797, 5319372648326399.0 * 2.0 ** -27):
        sin_case(x)
        cos_case(x)
    pool = [rng.uniform(0, 4 * math.pi) for _ in range(20000)]
    for (x,) in hardest(lambda x: mpmath.cos(mpf(x)), [(x,) for x in pool], 15):
        cos_case(x)
    for (x,) in hardest(lambda x: mpmath.sin(mpf(x)), [(x,) for x in pool], 15):
        sin_case(x)
    # Multiples of pi/2 nearest to doubles in the fast path's range.
    for n in range(1, 4000, 37):
        x = float(mpf(n) * mpmath.pi / 2)
        sin_case(x)
        cos_case(x)

    print("# Generated by tools/gen_exact_math_cases.py (mpmath, 1200 bits). Do not edit.")
    print("\n".join(out))


if __name__ == "__main__":
    sys.exit(main())

#include "numerics/special.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

using numerics::cplx;

TEST(BesselJ, ValuesOfTheSeries) {
  struct Case {
    int n;
    cplx z;
    cplx expected;
    double tol;
  };
  // Reference values to 30 digits from an arbitrary-precision library.
  const Case cases[] = {
      {0, {1.0, 0.0}, {0.765197686557966551449717526103, 0.0}, 2e-16},
      {1, {2.5, 0.0}, {0.497094102464274038010816276264, 0.0}, 1e-15},
      {5, {3.0, 0.0}, {0.043028434877047583924911260463, 0.0}, 1e-16},
      {0, {0.0, 1.0}, {1.2660658777520082, 0.0}, 1e-15},
      {1, {0.0, 1.0}, {0.0, 0.56515910399248502720769602761}, 1e-16},
      {3, {1.5, 2.0}, {-0.274861239351095269881080084229, 0.243888442311525252948147324853}, 1e-15},
      {2, {-0.7, 0.3}, {0.0501233691708478976347120273504, -0.049041564696907491041014334966}, 1e-16},
      // Where the series cancels (a large real part) another method takes over.
      {0, {20.0, 0.0}, {0.167024664340583154727320544701, 0.0}, 1e-15},
  };
  for (const Case& c : cases) {
    const cplx v = numerics::bessel_j(false, c.n, c.z);
    EXPECT_NEAR(v.real(), c.expected.real(), c.tol) << "J_" << c.n << c.z;
    EXPECT_NEAR(v.imag(), c.expected.imag(), c.tol) << "J_" << c.n << c.z;
  }
  const cplx tiny(1e-10, -2e-10);
  const cplx j1 = numerics::bessel_j(false, 1, tiny);
  EXPECT_NEAR(std::abs(j1 - tiny / 2.0), 0.0, 1e-30);
}

using ld = long double;
using lcplx = std::complex<long double>;

// J_m(z) by the trapezoidal rule on (1/2 pi) * integral over one period of
// exp(i (z sin t - m t)), in long double. With N points the error is the aliased
// J_(m+N) and J_(N-m), negligible for N > 2 (|z| + m) + 200; the rounding is about 1e-18
// of e^|Im z|, so the reference holds where |J_m| is not far below that.
lcplx trapezoid_reference(int m, cplx z) {
  const ld pi = 3.141592653589793238462643383279502884L;
  const long count = 2 * static_cast<long>(std::abs(z) + m) + 200;
  const lcplx zl(z.real(), z.imag());
  lcplx sum(0.0L, 0.0L);
  for (long j = 0; j < count; ++j) {
    const ld t = 2.0L * pi * static_cast<ld>(j) / static_cast<ld>(count);
    sum += std::exp(lcplx(0.0L, 1.0L) * (zl * std::sin(t) - static_cast<ld>(m) * t));
  }
  return sum / static_cast<ld>(count);
}

// J_m(z) by the power series in long double (and its wide exponent range), the terms
// by a running product: for z near the imaginary axis they hardly cancel.
lcplx series_reference(int m, cplx z) {
  const lcplx h = lcplx(z.real(), z.imag()) / 2.0L;
  lcplx t(1.0L, 0.0L);
  for (int k = 1; k <= m; ++k) t *= h / static_cast<ld>(k);
  const lcplx w = h * h;
  lcplx sum = t;
  for (int k = 1; k < 100000; ++k) {
    t *= -w / (static_cast<ld>(k) * static_cast<ld>(m + k));
    sum += t;
    if (std::abs(t) < 1e-24L * std::abs(sum)) break;
  }
  return sum;
}

ld distance(cplx v, lcplx ref) { return std::abs(lcplx(v.real(), v.imag()) - ref); }

TEST(BesselJ, LargeOrdersAndArgumentsNearTheImaginaryAxis) {
  struct Case {
    int n;
    cplx z;
  };
  // The arguments of cosine interfaces: evanescent orders give y0 (kz_1 + kz_2) near the
  // imaginary axis, up to 50i at orders -120..120 of a shallow cosine.
  const Case cases[] = {
      {240, {0.0, 50.0}},    {171, {0.0, 130.0}}, {0, {0.0, 50.0}},    {120, {0.8, 50.0}},
      {-200, {-0.8, -50.0}}, {300, {0.0, 200.0}}, {171, {0.5, 60.0}},  {200, {0.0, 300.0}},
      {500, {3.0, 600.0}},   {0, {0.0, 705.0}},   {35, {2.0, -690.0}}, {1, {0.5, 30.0}},
      {60, {-0.3, 45.0}},
  };
  for (const Case& c : cases) {
    const cplx v = numerics::bessel_j(false, c.n, c.z);
    lcplx ref = series_reference(std::abs(c.n), c.z);
    if (c.n < 0 && (c.n & 1)) ref = -ref;
    EXPECT_LE(distance(v, ref), 1e-13L * std::abs(ref)) << "J_" << c.n << c.z << " = " << v;
  }
  // Known values: J_240(50i) = 1.0389e-132, J_171(130i) = -8.6857e10 i.
  EXPECT_NEAR(numerics::bessel_j(false, 240, {0.0, 50.0}).real() / 1e-132, 1.0389, 1e-4);
  EXPECT_NEAR(numerics::bessel_j(false, 171, {0.0, 130.0}).imag() / 1e10, -8.6857, 1e-4);
}

TEST(BesselJ, LargeRealAndComplexArguments) {
  struct Case {
    int n;
    cplx z;
  };
  // Real arguments from 30 to 10000 and complex ones with a large real part, where the
  // series cancels; orders on both sides of |z| and of sqrt|z|.
  const Case cases[] = {
      {0, {30.0, 0.0}},     {0, {50.0, 0.0}},      {1, {50.0, 0.0}},       {200, {300.0, 0.0}},
      {0, {1000.0, 0.0}},   {30, {1000.0, 0.0}},   {33, {1000.0, 0.0}},    {-5, {-1000.0, 0.0}},
      {7, {1e4, 0.0}},      {150, {100.0, 0.0}},   {0, {63.9, 0.0}},       {0, {64.1, 0.0}},
      {3, {30.0, 20.0}},    {10, {-30.0, -20.0}},  {-11, {-26.3, 8.2}},    {20, {40.0, 5.0}},
      {60, {100.0, 10.0}},  {8, {200.0, -60.0}},   {45, {-70.0, 3.0}},     {2, {500.0, 300.0}},
  };
  for (const Case& c : cases) {
    const cplx v = numerics::bessel_j(false, c.n, c.z);
    const lcplx ref = trapezoid_reference(c.n, c.z);
    // Relative to the size of J near z (|J| itself may be near a zero).
    const ld scale = std::max<ld>(std::abs(ref), std::exp(std::fabs(c.z.imag())) /
                                                     std::sqrt(std::abs(c.z)) * 1e-3L);
    EXPECT_LE(distance(v, ref), 1e-13L * scale) << "J_" << c.n << c.z << " = " << v;
  }
  // Known value: J_200(300) = -0.0193699.
  EXPECT_NEAR(numerics::bessel_j(false, 200, {300.0, 0.0}).real(), -0.0193699, 1e-7);
}

TEST(BesselJ, RecurrenceOverOrdersAndSumRule) {
  // J_(k-1) + J_(k+1) = (2k/z) J_k across the orders where the methods change.
  for (const cplx z : {cplx(30.0, 0.0), cplx(0.0, 50.0), cplx(30.0, 20.0), cplx(1000.0, 0.0),
                       cplx(0.8, 50.0), cplx(-150.0, 40.0)}) {
    SCOPED_TRACE(::testing::Message() << z);
    std::vector<cplx> j;
    for (int k = 0; k <= 260; ++k) j.push_back(numerics::bessel_j(false, k, z));
    for (int k = 1; k < 260; ++k) {
      const double size = std::max({std::abs(j[k - 1]), std::abs(j[k + 1]),
                                    std::abs(2.0 * k / z * j[k])});
      EXPECT_LE(std::abs(j[k - 1] + j[k + 1] - 2.0 * static_cast<double>(k) / z * j[k]),
                1e-12 * size)
          << "k=" << k;
    }
  }
  // J_0(x)^2 + 2 sum J_k(x)^2 = 1 for real x.
  for (double x : {300.0, 1000.0}) {
    double sum = std::norm(numerics::bessel_j(false, 0, {x, 0.0}));
    for (int k = 1; k <= static_cast<int>(x) + 200; ++k)
      sum += 2.0 * std::norm(numerics::bessel_j(false, k, {x, 0.0}));
    EXPECT_NEAR(sum, 1.0, 1e-12) << x;
  }
}

TEST(BesselJ, RealAndImaginaryAxesAndTheDoubleRange) {
  // Real z gives a real J, imaginary z i^m times a real.
  EXPECT_EQ(numerics::bessel_j(false, 4, {300.0, 0.0}).imag(), 0.0);
  EXPECT_EQ(numerics::bessel_j(false, 3, {0.0, 705.0}).real(), 0.0);
  // J_m(800i) = i^m I_m(800) is beyond the double range: infinite, never NaN.
  for (int m : {0, 1, 2, 3, 40}) {
    const cplx v = numerics::bessel_j(false, m, {0.0, 800.0});
    const cplx u = numerics::bessel_j(false, m, {3.0, -800.0});
    SCOPED_TRACE(m);
    EXPECT_FALSE(std::isnan(v.real()) || std::isnan(v.imag()) || std::isnan(u.real()) ||
                 std::isnan(u.imag()));
    EXPECT_TRUE(std::isinf(std::abs(v)));
    EXPECT_TRUE(std::isinf(std::abs(u)));
  }
  EXPECT_EQ(numerics::bessel_j(false, 0, {0.0, 800.0}),
            cplx(std::numeric_limits<double>::infinity(), 0.0));
  // Far above |z| the value underflows to 0.
  EXPECT_EQ(numerics::bessel_j(false, 1000, {300.0, 0.0}), cplx(0.0, 0.0));
  EXPECT_EQ(numerics::bessel_j(false, 400, {0.5, 0.5}), cplx(0.0, 0.0));
  // A NaN or infinite argument gives NaN.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const cplx z : {cplx(nan, 0.0), cplx(1.0, nan), cplx(inf, 0.0), cplx(0.0, -inf)}) {
    const cplx v = numerics::bessel_j(false, 2, z);
    EXPECT_TRUE(std::isnan(v.real()) && std::isnan(v.imag())) << z;
  }
}

TEST(BesselJ, ZeroArgumentAndNegativeOrders) {
  EXPECT_EQ(numerics::bessel_j(false, 0, {0.0, 0.0}), cplx(1.0, 0.0));
  EXPECT_EQ(numerics::bessel_j(false, 0, {-0.0, -0.0}), cplx(1.0, 0.0));
  EXPECT_EQ(numerics::bessel_j(false, 3, {0.0, 0.0}), cplx(0.0, 0.0));
  const cplx m3 = numerics::bessel_j(false, -3, {0.0, 0.0});
  EXPECT_EQ(m3, cplx(0.0, 0.0));
  EXPECT_TRUE(std::signbit(m3.real()));

  const cplx z(1.3, -0.4);
  for (int m = 1; m <= 6; ++m) {
    const cplx jm = numerics::bessel_j(false, m, z);
    const cplx jn = numerics::bessel_j(false, -m, z);
    EXPECT_EQ(jn, m % 2 ? -jm : jm) << "m=" << m;
  }
}

TEST(BesselJ, SavedTableIsZero) {
  EXPECT_EQ(numerics::bessel_j(true, 0, {1.0, 0.0}), cplx(0.0, 0.0));
  EXPECT_EQ(numerics::bessel_j(true, -7, {2.0, 1.0}), cplx(0.0, 0.0));
  EXPECT_EQ(numerics::bessel_j(true, 250, {2.0, 1.0}), cplx(0.0, 0.0));
}

TEST(PhaseAndModulus, Values) {
  struct Case {
    cplx z;
    double phase;
  };
  const Case cases[] = {
      {{0.0, 1.0}, 90.0},  {{1.0, 1.0}, 45.0},    {{-1.0, 0.0}, 180.0},
      {{-1.0, -0.0}, -180.0}, {{0.0, 0.0}, 0.0}, {{0.0, -2.0}, -90.0},
  };
  for (const Case& c : cases) EXPECT_EQ(numerics::phase_deg(c.z), c.phase) << c.z;

  EXPECT_EQ(numerics::modulus({3.0, 4.0}), 5.0);
  EXPECT_EQ(numerics::modulus({0.0, 0.0}), 0.0);
  EXPECT_EQ(numerics::modulus({-3.0, -4.0}), 5.0);
  // Formed without scaling: the squares overflow.
  EXPECT_TRUE(std::isinf(numerics::modulus({1e200, 1e200})));
}

}  // namespace

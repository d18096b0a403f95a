#include "numerics/special.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
      // The plain series loses digits at large |z|: about nine remain at 20.
      {0, {20.0, 0.0}, {0.167024664340583154727320544701, 0.0}, 1e-8},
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

TEST(BesselJ, SavedTableIsZeroAndNanPropagates) {
  EXPECT_EQ(numerics::bessel_j(true, 0, {1.0, 0.0}), cplx(0.0, 0.0));
  EXPECT_EQ(numerics::bessel_j(true, -7, {2.0, 1.0}), cplx(0.0, 0.0));
  EXPECT_EQ(numerics::bessel_j(true, 250, {2.0, 1.0}), cplx(0.0, 0.0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const cplx v = numerics::bessel_j(false, 2, {nan, 0.0});
  EXPECT_TRUE(std::isnan(v.real()));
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

/*
 * Checks how the normal wavevector component kz of each order is formed from the radicand k0sq_eps
 * - k2[idx[i]], and how propagating orders are counted. Tables of exact cases fix the floor for
 * tiny radicands and the choice of root, and random media then test the general invariants.
 * calc_kz_rot is compared with calc_kz at zero tilt and with hand-computed projections at other
 * angles. The counting tests start from marker values to show which outputs are written.
 */
#include "numerics/wavevectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using numerics::cplx;

// kz of one order with k2 = 0, so the radicand is k0sq_eps itself.
cplx kz1(cplx radicand, bool lsign) {
  // The output has its full length before the call.
  numerics::CVector kz(1);
  numerics::calc_kz(1, lsign, radicand, {0}, {0.0}, kz);
  return kz[0];
}

TEST(CalcKz, FloorAndSignRule) {
  struct Case {
    const char* what;
    cplx radicand;
    bool lsign;
    cplx expected;
  };
  // A real part strictly between -1e-8 and 1e-8 is raised to 1e-8 when the imaginary part is also
  // below 1e-8 in size, so kz is at least about 1e-4. With lsign set, a root with Re + Im < 0 is
  // negated: -3-4i has the root 1-2i with sum -1, which becomes -1+2i, while 3-4i keeps 2-i with
  // sum 1.
  const Case cases[] = {
      {"exact zero is lifted", {0.0, 0.0}, true, {1e-4, 0.0}},
      {"small negative is lifted", {-5e-9, 0.0}, true, {1e-4, 0.0}},
      {"-1e-8 is not lifted (strict)", {-1e-8, 0.0}, true, {0.0, 1e-4}},
      {"lift keeps the imaginary part", {2e-9, 6e-9}, true, std::sqrt(cplx(1e-8, 6e-9))},
      {"imaginary part not below 1e-8", {3e-9, -2e-8}, true, std::sqrt(cplx(3e-9, -2e-8))},
      {"lossless propagating", {9.0, 0.0}, true, {3.0, 0.0}},
      {"lossless evanescent", {-4.0, 0.0}, true, {0.0, 2.0}},
      {"negative zero, sign rule", {-4.0, -0.0}, true, {-0.0, 2.0}},
      {"negative zero, no sign rule", {-4.0, -0.0}, false, {0.0, -2.0}},
      {"gain medium turned", {-3.0, -4.0}, true, {-1.0, 2.0}},
      {"gain medium kept", {3.0, -4.0}, true, {2.0, -1.0}},
      {"passive medium", {-3.0, 4.0}, true, {1.0, 2.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const cplx kz = kz1(c.radicand, c.lsign);
    EXPECT_NEAR(kz.real(), c.expected.real(), 1e-15 * (1.0 + std::abs(c.expected.real())));
    EXPECT_NEAR(kz.imag(), c.expected.imag(), 1e-15 * (1.0 + std::abs(c.expected.imag())));
    // EXPECT_NEAR cannot tell -0.0 from 0.0. The sign bit shows that the root of (-4, -0.0) was
    // negated as a whole, giving a real part of -0.0.
    EXPECT_EQ(std::signbit(kz.real()), std::signbit(c.expected.real()));
  }
  // The (3e-9, -2e-8) radicand really kept its real part.
  EXPECT_LT(kz1({3e-9, -2e-8}, true).imag(), 0.0);
}

TEST(CalcKz, SubtractsK2ThroughIdx) {
  // Positions read k2 through idx: position 0 reads order 2, and so on.
  const numerics::IVector idx = {2, 0, 1};
  // The radicands are 9-9, 9-1 and 9-4. Reading k2 directly by position would give 8, 5 and 0
  // instead.
  const numerics::RVector k2 = {1.0, 4.0, 9.0};
  numerics::CVector kz(3);
  numerics::calc_kz(3, true, cplx(9.0, 0.0), idx, k2, kz);
  EXPECT_DOUBLE_EQ(kz[0].real(), 1e-4);  // 9 - 9 = 0, lifted
  EXPECT_DOUBLE_EQ(kz[1].real(), std::sqrt(8.0));
  EXPECT_DOUBLE_EQ(kz[2].real(), std::sqrt(5.0));
  for (const cplx& z : kz) EXPECT_EQ(z.imag(), 0.0);
}

TEST(CalcKz, InvariantsOnRandomMedia) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-5.0, 5.0);
  for (int trial = 0; trial < 2000; ++trial) {
    // The imaginary part is exactly zero when trial is a multiple of 3 or 5, and otherwise at most
    // about 0.02 in size, so lossless, lossy and gain media all occur.
    const cplx eps(u(gen), trial % 3 == 0 ? 0.0 : u(gen) * 1e-3 * (trial % 5));
    // Position 1 has a real radicand of exactly zero and position 2 one of about -1e-9, so both
    // fall in the range of the floor whenever the imaginary part is small enough.
    const numerics::RVector k2 = {u(gen) + 5.0, eps.real(), eps.real() + 1e-9};
    numerics::CVector kz(3);
    numerics::calc_kz(3, true, eps, {0, 1, 2}, k2, kz);
    for (const cplx& z : kz) {
      EXPECT_GE(z.real() + z.imag(), 0.0);
      // The factor leaves room for rounding in the square root of a radicand lifted to 1e-8.
      EXPECT_GE(std::abs(z), 1e-4 * (1.0 - 1e-15));
    }
  }
}

TEST(CalcKz, NanRadicandStaysNan) {
  // The floor must not replace a NaN by 1e-4, which would make a bad input look like a valid
  // order.
  const cplx kz = kz1({std::numeric_limits<double>::quiet_NaN(), 0.0}, true);
  EXPECT_TRUE(std::isnan(kz.real()) || std::isnan(kz.imag()));
}

TEST(CalcKzRot, ProjectsOntoTiltedDirection) {
  const numerics::IVector idx = {1, 0};
  const numerics::RVector k2 = {1.0, 4.0};
  const numerics::RVector kx = {1.0, 2.0};
  const cplx eps(8.0, 0.0);  // kz = 2 at position 0 (k2 = 4), sqrt(7) at position 1

  numerics::CVector kz(2), out(2);
  numerics::calc_kz(2, true, eps, idx, k2, kz);
  // At zero tilt the projection must reproduce calc_kz exactly, not just closely.
  numerics::calc_kz_rot(2, true, eps, idx, k2, kx, out, 0.0);
  EXPECT_EQ(out[0], kz[0]);
  EXPECT_EQ(out[1], kz[1]);

  numerics::calc_kz_rot(2, true, eps, idx, k2, kx, out, 90.0);
  // A tolerance is needed because the cosine of 90 degrees does not come out as exactly zero in
  // floating point.
  EXPECT_NEAR(out[0].real(), 2.0, 1e-15);  // kx(idx(0)) = kx(1) = 2
  EXPECT_NEAR(out[1].real(), 1.0, 1e-15);

  numerics::calc_kz_rot(2, true, eps, idx, k2, kx, out, 30.0);
  // The projection is kx sin t + kz cos t, with kx read through idx just like k2; here both are 2,
  // giving 1 + sqrt(3).
  EXPECT_NEAR(out[0].real(), 2.0 * 0.5 + 2.0 * std::sqrt(3.0) / 2.0, 1e-14);

  // Evanescent order: the imaginary part is scaled by cos t only; floor applies.
  numerics::calc_kz_rot(2, true, cplx(0.0, 0.0), idx, {4.0, 4.0}, kx, out, 60.0);
  // The radicand is 0 - 4, so kz = 2i. The real part comes from kx sin t alone, and the imaginary
  // part is 2 cos 60 = 1.
  EXPECT_NEAR(out[0].real(), 2.0 * std::sqrt(3.0) / 2.0, 1e-14);
  EXPECT_NEAR(out[0].imag(), 2.0 * 0.5, 1e-14);
  numerics::calc_kz_rot(1, true, cplx(4.0, 0.0), {0}, {4.0}, {0.0}, out, 0.0);
  EXPECT_DOUBLE_EQ(out[0].real(), 1e-4);
}

TEST(CsqrtSign, SignOfImaginaryPartFromS) {
  struct Case {
    cplx z;
    double s;
    cplx expected;
  };
  // The real part of the result is not negative and s sets the sign of the imaginary part, even
  // where the result is then no root of z: 2-i squares to 3-4i, not to 3+4i.
  const Case cases[] = {
      {{3.0, 4.0}, -1.0, {2.0, -1.0}},  // a root of the conjugate
      {{3.0, -4.0}, -1.0, {2.0, -1.0}},
      {{3.0, 4.0}, 1.0, {2.0, 1.0}},
      {{-4.0, 0.0}, 1.0, {0.0, 2.0}},
      {{-4.0, 0.0}, -1.0, {0.0, -2.0}},
      {{9.0, 0.0}, -1.0, {3.0, -0.0}},
  };
  for (const Case& c : cases) {
    const cplx r = numerics::csqrt_sign(c.z, c.s);
    EXPECT_EQ(r, c.expected) << c.z << " s=" << c.s;
  }
}

TEST(PropagatingOrders, CountFirstAndMask) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Position 0 reads k2(3) = 5 (not propagating at x = 4), position 1 reads k2(0) = 4
  // (equality counts), position 2 a NaN, position 3 k2(1) = 1.
  const numerics::IVector idx = {3, 0, 2, 1};
  const numerics::RVector k2 = {4.0, 1.0, nan, 5.0};
  // Neither start value is a possible result for four orders, so both outputs must have been
  // written.
  int nprop = -1, ifirst = 99;
  numerics::count_prop_orders(4, 4.0, k2, idx, nprop, ifirst);
  // A comparison with NaN is false, so position 2 does not count, which leaves positions 1 and 3.
  EXPECT_EQ(nprop, 2);
  EXPECT_EQ(ifirst, 1);

  // Filling with 7 shows that non-propagating positions are set to 0 and not just skipped.
  numerics::IVector mask(4, 7);
  numerics::mask_prop_orders(4, 4.0, k2, idx, nprop, mask);
  EXPECT_EQ(nprop, 2);
  EXPECT_EQ(mask, (numerics::IVector{0, 1, 0, 1}));

  // No propagating order: ifirst keeps its value.
  ifirst = 42;
  // The smallest k2 is 1, above 0.5, so a caller must look at nprop before using ifirst.
  numerics::count_prop_orders(4, 0.5, k2, idx, nprop, ifirst);
  EXPECT_EQ(nprop, 0);
  EXPECT_EQ(ifirst, 42);

  // n = 0: nothing but nprop is written.
  nprop = 5;
  numerics::count_prop_orders(0, 4.0, k2, idx, nprop, ifirst);
  EXPECT_EQ(nprop, 0);
  EXPECT_EQ(ifirst, 42);
  mask.assign(4, 7);
  nprop = 5;
  numerics::mask_prop_orders(0, 4.0, k2, idx, nprop, mask);
  EXPECT_EQ(nprop, 0);
  EXPECT_EQ(mask, numerics::IVector(4, 7));

  // A radicand lifted by calc_kz's floor still does not count as propagating.
  numerics::count_prop_orders(1, 4.0 - 5e-9, {4.0}, {0}, nprop, ifirst);
  // The test is k2 <= x on the unlifted values: 4 <= 4 - 5e-9 is false, although calc_kz would
  // return 1e-4 for this order.
  EXPECT_EQ(nprop, 0);
}

}  // namespace

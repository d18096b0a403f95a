// Profiled interfaces: the coupling matrices and their single-coefficient operations,
// and the interface joined to the stack through the driver steps.
#include "planar/profiled.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "numerics/wavevectors.h"
#include "planar/stack_driver.h"
#include "planar/tests/stack_fixture.h"

namespace {

using namespace planar_test;

const cplx I1(0.0, 1.0);

// Simpson's rule over [a, b] with 4000 intervals.
cplx integrate(const std::function<cplx(double)>& f, double a, double b) {
  const int m = 4000;
  const double h = (b - a) / m;
  cplx s = f(a) + f(b);
  for (int k = 1; k < m; ++k) s += (k % 2 ? 4.0 : 2.0) * f(a + k * h);
  return s * h / 3.0;
}

// The kz vectors and scaled permittivities of two media for a small order set.
struct Interface {
  int n;
  double perd = 1.2;
  RVector kx, k2;
  numerics::IVector idx;
  cplx eps_1, eps_2;
  CVector kz_1, kz_2;
  // Medium 1 above (n1), medium 2 below (n2); wavelength 1, incidence kx0.
  Interface(int n_orders, cplx n1, cplx n2, double kx0 = 1.3) : n(n_orders) {
    const double k0 = 2.0 * kPi, K = 2.0 * kPi / perd;
    for (int j = 0; j < n; ++j) {
      kx.push_back((j - n / 2) * K + kx0);
      k2.push_back(kx.back() * kx.back());
      idx.push_back(j);
    }
    eps_1 = k0 * k0 * n1 * n1;
    eps_2 = k0 * k0 * n2 * n2;
    kz_1.resize(n);
    kz_2.resize(n);
    numerics::calc_kz(n, true, eps_1, idx, k2, kz_1);
    numerics::calc_kz(n, true, eps_2, idx, k2, kz_2);
  }
  struct Blocks {
    CMatrix rf_11, rf_12, rf_21, rf_22;
  };
  Blocks polygon(bool lte, const RVector& xs, const RVector& ys) const {
    return solve(lte, true, 0.0, 0.0, xs, ys);
  }
  Blocks cosine(bool lte, double x0, double y0) const { return solve(lte, false, x0, y0, {}, {}); }
  Blocks solve(bool lte, bool lpoly, double x0, double y0, const RVector& xs,
               const RVector& ys) const {
    Blocks b{CMatrix(n), CMatrix(n), CMatrix(n), CMatrix(n)};
    planar::rf_layer_matrices(false, lte, lpoly, kz_2, kz_1, kx, eps_2, eps_1, perd, b.rf_11,
                              b.rf_12, b.rf_21, b.rf_22, n, x0, y0, xs, ys,
                              static_cast<int>(xs.size()));
    return b;
  }
};

void expect_identity_blocks(const Interface::Blocks& b, double tol) {
  CMatrix I(b.rf_11.order()), Z(b.rf_11.order());
  I.set_identity();
  EXPECT_LT(max_diff(b.rf_11, I), tol);
  EXPECT_LT(max_diff(b.rf_22, I), tol);
  EXPECT_LT(max_diff(b.rf_12, Z), tol);
  EXPECT_LT(max_diff(b.rf_21, Z), tol);
}

TEST(ProfiledMatrices, FlatProfileBetweenDifferentMediaCouplesNothing) {
  const Interface s(7, {1.0, 0.0}, {1.5, 0.02});
  for (bool lte : {true, false}) {
    SCOPED_TRACE(lte ? "TE" : "TM");
    expect_identity_blocks(s.polygon(lte, {0.0, s.perd}, {0.0, 0.0}), 1e-12);
    expect_identity_blocks(s.polygon(lte, {0.0, 0.5, 0.7, s.perd}, {0.0, 0.0, 0.0, 0.0}), 1e-12);
    expect_identity_blocks(s.cosine(lte, 0.3, 0.0), 1e-12);
  }
}

// Equal media on both sides: phase constants of exactly 0 on the diagonal, and the
// profile couples nothing whatever its shape.
TEST(ProfiledMatrices, ProfileBetweenEqualMediaCouplesNothing) {
  const Interface s(7, {1.5, 0.0}, {1.5, 0.0});
  for (bool lte : {true, false}) {
    SCOPED_TRACE(lte ? "TE" : "TM");
    expect_identity_blocks(s.polygon(lte, {0.0, 0.4, 0.9, s.perd}, {0.0, 0.15, -0.05, 0.0}),
                           1e-12);
    expect_identity_blocks(s.cosine(lte, 0.2, 0.1), 1e-12);
  }
}

// A profile of constant height h, order by order: P_1(-h) P_2(h) with the transfer
// matrix P(z) = [[cos(kz z), i sin(kz z)/Y], [i Y sin(kz z), cos(kz z)]]; nothing off the
// diagonal. The order set holds propagating and evanescent orders.
TEST(ProfiledMatrices, ConstantHeightIsTheTransferOverThatHeight) {
  const Interface s(9, {1.0, 0.0}, {2.0, 0.1});
  const double h = 0.07;
  for (bool lte : {true, false}) {
    SCOPED_TRACE(lte ? "TE" : "TM");
    const auto b = s.polygon(lte, {0.0, s.perd}, {h, h});
    for (int i = 0; i < s.n; ++i) {
      const cplx Y1 = lte ? s.kz_1[i] : s.kz_1[i] / (-s.eps_1);
      const cplx Y2 = lte ? s.kz_2[i] : s.kz_2[i] / (-s.eps_2);
      const cplx c1 = std::cos(-s.kz_1[i] * h), s1 = std::sin(-s.kz_1[i] * h);
      const cplx c2 = std::cos(s.kz_2[i] * h), s2 = std::sin(s.kz_2[i] * h);
      const cplx p11 = c1 * c2 + (I1 * s1 / Y1) * (I1 * Y2 * s2);
      const cplx p12 = c1 * (I1 * s2 / Y2) + (I1 * s1 / Y1) * c2;
      const cplx p21 = (I1 * Y1 * s1) * c2 + c1 * (I1 * Y2 * s2);
      const cplx p22 = (I1 * Y1 * s1) * (I1 * s2 / Y2) + c1 * c2;
      const double scale = 1.0 + std::abs(p12) + std::abs(p21);
      EXPECT_LT(std::abs(b.rf_11(i, i) - p11), 1e-12 * scale) << i;
      EXPECT_LT(std::abs(b.rf_12(i, i) - p12), 1e-12 * scale) << i;
      EXPECT_LT(std::abs(b.rf_21(i, i) - p21), 1e-12 * scale) << i;
      EXPECT_LT(std::abs(b.rf_22(i, i) - p22), 1e-12 * scale) << i;
      for (int j = 0; j < s.n; ++j) {
        if (j == i) continue;
        EXPECT_LT(std::abs(b.rf_11(i, j)) + std::abs(b.rf_12(i, j)) + std::abs(b.rf_21(i, j)) +
                      std::abs(b.rf_22(i, j)),
                  1e-12 * scale);
      }
    }
  }
}

TEST(ProfiledMatrices, FewerThanTwoPointsGiveZeroMatrices) {
  const Interface s(3, {1.0, 0.0}, {1.5, 0.0});
  const CMatrix Z(3);
  for (const RVector& pts : {RVector{}, RVector{0.4}}) {
    const auto b = s.polygon(true, pts, pts);
    EXPECT_EQ(max_diff(b.rf_11, Z) + max_diff(b.rf_12, Z) + max_diff(b.rf_21, Z) +
                  max_diff(b.rf_22, Z),
              0.0);
  }
}

// A phase constant of exactly 0 off the diagonal between different media (kz_2(j) equal
// to kz_1(i)) takes the limit of its neighbourhood, for the polygon and the cosine.
TEST(ProfiledMatrices, ZeroPhaseConstantOffTheDiagonalIsTheLimit) {
  Interface s(5, {1.0, 0.0}, {1.6, 0.0});
  s.kz_2[3] = s.kz_1[1];  // g1 = g4 = 0 at element (1, 3)
  Interface near = s;
  near.kz_2[3] *= 1.0 + 1e-7;
  const RVector xs{0.0, 0.3, 0.8, s.perd}, ys{0.0, 0.1, -0.04, 0.0};
  for (bool lte : {true, false}) {
    for (bool lpoly : {true, false}) {
      SCOPED_TRACE(testing::Message() << (lte ? "TE " : "TM ") << (lpoly ? "polygon" : "cosine"));
      const auto a = s.solve(lte, lpoly, 0.1, 0.06, xs, ys);
      const auto b = near.solve(lte, lpoly, 0.1, 0.06, xs, ys);
      const CMatrix* ma[] = {&a.rf_11, &a.rf_12, &a.rf_21, &a.rf_22};
      const CMatrix* mb[] = {&b.rf_11, &b.rf_12, &b.rf_21, &b.rf_22};
      for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(std::isfinite(std::abs((*ma[k])(1, 3))));
        EXPECT_LT(std::abs((*ma[k])(1, 3) - (*mb[k])(1, 3)),
                  1e-5 * (1.0 + std::abs((*ma[k])(1, 3))));
      }
      EXPECT_GT(std::abs(a.rf_11(1, 3)), 1e-4);  // the element does couple
    }
  }
}

// Segment and cosine coefficients against quadrature of their integrals.
TEST(ProfiledCoefficients, SegmentAndCosineTermsAreTheirIntegrals) {
  const double perd = 1.2;
  const cplx q(5.1, 0.2), r(3.7, 0.0);
  const double dk = 2.0 * kPi / perd * 2.0 + 0.3;
  const double xa = 0.1, xb = 0.65, ya = 0.05, yb = -0.12;
  auto y = [&](double x) { return ya + (yb - ya) * (x - xa) / (xb - xa); };
  const cplx gs[] = {q - r, -(q + r), q + r, r - q};  // icase 1 .. 4
  for (int icase = 1; icase <= 4; ++icase) {
    SCOPED_TRACE(icase);
    const cplx g = gs[icase - 1];
    const cplx want =
        integrate([&](double x) { return std::exp(I1 * g * y(x)) * std::exp(I1 * dk * x); },
                  xa, xb) / perd;
    cplx seg, back, vertical, both;
    planar::rf_coef_segment(seg, icase, true, perd, yb, ya, xb, xa, q, r, dk);
    planar::rf_coef_segment(back, icase, true, perd, ya, yb, xa, xb, q, r, dk);
    planar::rf_coef_segment(vertical, icase, true, perd, yb, ya, xa, xa, q, r, dk);
    planar::rf_coef_polygon(both, icase, true, perd, yb, ya, xb, xa, q, r, -dk);
    EXPECT_LT(std::abs(seg - want), 1e-12);
    EXPECT_LT(std::abs(back + want), 1e-12);  // traversed toward smaller x: subtracted
    EXPECT_EQ(vertical, cplx(0.0, 0.0));
    EXPECT_LT(std::abs(both - want), 1e-12);  // the term of exp(-i dk x) with -dk

    // Cosine y0 cos(2 pi (x - x0)/perd), coefficient of orders m = i - j apart.
    const double x0 = 0.25, y0 = 0.08;
    for (int m : {-3, -1, 0, 2}) {
      const double dkm = -m * 2.0 * kPi / perd;
      const cplx cwant = integrate(
                             [&](double x) {
                               return std::exp(I1 * g * (y0 * std::cos(2.0 * kPi * (x - x0) / perd))) *
                                      std::exp(I1 * dkm * x);
                             },
                             0.0, perd) /
                         perd;
      cplx got;
      planar::rf_coef_sine(got, false, icase, 0, y0, x0, q, r, dkm, m);
      EXPECT_LT(std::abs(got - cwant), 1e-12) << m;
    }
  }
}

// The polygon coefficient, whose segments share their points' terms, against the sum of
// its segment terms: with a vertical, a backward and a flat segment, and dk = 0 so that
// the flat segment's exponent is exactly 0.
TEST(ProfiledCoefficients, PolygonIsTheSumOfItsSegmentTerms) {
  const double perd = 1.2;
  const RVector xs{0.0, 0.3, 0.3, 0.55, 0.45, 0.9, 1.2}, ys{0.0, 0.04, 0.09, 0.09, 0.02, -0.05, 0.0};
  const cplx q(5.1, 0.2), r(3.7, 0.0);
  for (double dk : {0.0, 2.0 * kPi / perd + 0.3, -3.0 * 2.0 * kPi / perd}) {
    for (int icase = 1; icase <= 4; ++icase) {
      SCOPED_TRACE(testing::Message() << "dk " << dk << " case " << icase);
      const cplx gs[] = {q - r, -(q + r), q + r, r - q};
      cplx want(0.0, 0.0);
      for (std::size_t u = 0; u + 1 < xs.size(); ++u) {
        cplx term;
        planar::rf_coef_segment(term, icase, true, perd, ys[u + 1], ys[u], xs[u + 1], xs[u], q, r,
                                dk);
        want += term;
      }
      const cplx got = planar::polygon_coefficient(gs[icase - 1], dk, perd, xs, ys,
                                                   static_cast<int>(xs.size()));
      EXPECT_LT(std::abs(got - want), 1e-13 * (1.0 + std::abs(want)));
    }
  }
  EXPECT_EQ(planar::polygon_coefficient(q, 0.5, perd, xs, ys, 1), cplx(0.0, 0.0));
}

// Through the driver: a profiled interface after a grating layer, so that the state is
// a full matrix.
struct ProfiledStack : testing::Test {
  Geometry g;
  const cplx n_above{1.3, 0.0}, n_below{1.9, 0.0};
  ProfiledStack() {
    g.theta_deg = 20.0;
    g.perd = 1.2;
    g.iomin = -6;
    g.iomax = 6;
  }
  void start(planar::PlanarRun& run) {
    begin(run, g);
    join_steps(run, {cplx(2.2, 0.0), cplx(1.0, 0.0)}, {0.5, 1.2}, 0.3);
  }
};

TEST_F(ProfiledStack, FlatInterfaceLeavesTheStateUnchanged) {
  for (bool lpoly : {true, false}) {
    planar::PlanarRun run;
    start(run);
    const CMatrix C_te = run.C_te, D_te = run.D_te, C_tm = run.C_tm, D_tm = run.D_tm;
    planar::join_profiled_interface(run, scaled_eps(run, n_above), scaled_eps(run, n_below),
                                    lpoly, {0.0, 0.4, g.perd}, {0.0, 0.0, 0.0}, 0.3, 0.0);
    EXPECT_FALSE(run.diag_state);
    const double scale = 1.0 + std::abs(C_te(3, 3)) + std::abs(C_tm(3, 3));
    EXPECT_LT(max_diff(run.C_te, C_te), 1e-12 * scale);
    EXPECT_LT(max_diff(run.D_te, D_te), 1e-12);
    EXPECT_LT(max_diff(run.C_tm, C_tm), 1e-12 * scale);
    EXPECT_LT(max_diff(run.D_tm, D_tm), 1e-12);
  }
}

// An interface at constant height h below its reference plane between films of
// thicknesses t (below) and u (above) is the flat interface between films t - h and u + h.
TEST_F(ProfiledStack, ConstantHeightEqualsShiftingTheInterface) {
  const double t = 0.2, u = 0.15, h = 0.06;
  planar::PlanarRun shifted, profiled;
  start(shifted);
  start(profiled);
  planar::join_homogeneous_layer(shifted, scaled_eps(shifted, n_below), t - h);
  planar::join_homogeneous_layer(shifted, scaled_eps(shifted, n_above), u + h);
  planar::join_homogeneous_layer(profiled, scaled_eps(profiled, n_below), t);
  planar::join_profiled_interface(profiled, scaled_eps(profiled, n_above),
                                  scaled_eps(profiled, n_below), true, {0.0, g.perd}, {h, h}, 0.0,
                                  0.0);
  planar::join_homogeneous_layer(profiled, scaled_eps(profiled, n_above), u);
  planar::join_superstrate(shifted);
  planar::join_superstrate(profiled);
  expect_same_states(shifted, profiled, 1e-10);
}

// A cosine profile and polygons through its points: the efficiencies agree better and
// better as the polygon is refined (error of the chords ~ 1/points^2).
TEST_F(ProfiledStack, PolygonOfACosineConvergesToTheCosine) {
  const double x0 = 0.2, y0 = 0.06;
  auto solve = [&](bool lpoly, int points) {
    planar::PlanarRun run;
    begin(run, g);
    RVector xs, ys;
    for (int k = 0; k < points; ++k) {
      const double x = g.perd * k / (points - 1);
      xs.push_back(x);
      ys.push_back(y0 * std::cos(2.0 * kPi * (x - x0) / g.perd));
    }
    planar::join_profiled_interface(run, scaled_eps(run, n_above), scaled_eps(run, n_below),
                                    lpoly, xs, ys, x0, y0);
    planar::join_superstrate(run);
    return std::make_pair(efficiencies(run, true), efficiencies(run, false));
  };
  const auto ref = solve(false, 2);
  double last = 1.0;
  for (int points : {17, 65, 257}) {
    const auto p = solve(true, points);
    const double diff = worse(max_diff(p.first, ref.first), max_diff(p.second, ref.second));
    EXPECT_LT(diff, 0.1 * last) << points;
    last = diff;
  }
  EXPECT_LT(last, 2e-5);
}

}  // namespace

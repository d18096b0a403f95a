/*
 * Checks the building blocks of the conical recursion against closed forms, without running a
 * whole stack. The half-inverse blocks, the Fourier matrices of a stepped permittivity, the field
 * blocks of a grating layer and the coupling at a profiled interface are each called directly on
 * inputs small enough to solve by hand. The tests that depend on the period write it to the shared
 * period_block before the call. Index layout differs between routines: the layer blocks list one
 * family and then the other, the profile coupling alternates them within each order.
 */
#include "conical/conical_layers.h"

#include <gtest/gtest.h>

#include "conical/period_block.h"
#include "conical/tests/conical_fixture.h"
#include "numerics/wavevectors.h"

namespace {

using namespace conical_test;

TEST(HalfInverseBlocks, AdmittanceHalvesOnTheDiagonals) {
  const CVector kz = {cplx(2.0, 0.0)};
  CMatrix H1(2), H2(2), H3(2), H4(2);
  H1.fill(cplx(9.0, 9.0));  // every element is written
  conical::half_inverse_blocks_conical(kz, cplx(4.0, 0.0), H1, H2, H3, H4, 1, 2);
  // With y = kz for TE and y = -kz/eps for TM, the diagonals are y/2, 1/2, -y/2 and 1/2. Here kz =
  // 2 and eps = 4 give y/2 = 1 and -0.25, which are exact in binary, so the comparison needs no
  // tolerance.
  const cplx expect[4][2] = {{1.0, -0.25}, {0.5, 0.5}, {-1.0, 0.25}, {0.5, 0.5}};
  const CMatrix* H[4] = {&H1, &H2, &H3, &H4};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ((*H[k])(0, 0), expect[k][0]);
    EXPECT_EQ((*H[k])(1, 1), expect[k][1]);
    EXPECT_EQ((*H[k])(0, 1), cplx(0.0, 0.0));
    EXPECT_EQ((*H[k])(1, 0), cplx(0.0, 0.0));
  }
}

TEST(FourierEpsPiecewise, TwoSegmentsGiveTheClosedForm) {
  // The period is not an argument of the builder, so it must be set here and agree with the local
  // perd used by the closed form.
  conical::period_block.perd = 2.0;
  const double perd = 2.0, K = kPi;
  const cplx v1(2.25, 0.1), v2(1.0, 0.0);
  const double xa = 0.3, xb = 1.1;
  CVector v = {v1, v2};
  const RVector xs = {xa, xb};
  const int n = 4;
  CMatrix E(n), A(n);
  conical::fourier_eps_piecewise_conical(2, v, xs, n, E, A);
  // The builder replaces v by its reciprocals in place, so the expected values below come from v1
  // and v2, not from v.
  EXPECT_NEAR(std::abs(v[0] - 1.0 / v1), 0.0, 1e-16);
  EXPECT_NEAR(std::abs(v[1] - 1.0 / v2), 0.0, 1e-16);
  // Segment 1 covers the period outside (xa, xb), segment 2 lies in (xa, xb).
  auto coef = [&](cplx a, cplx b, int m) -> cplx {
    // The mean over the period: segment 2 fills 0.8 of 2.0, so E has 0.6 v1 + 0.4 v2 = 1.75 +
    // 0.06i on its diagonal.
    if (m == 0) return a + (b - a) * (xb - xa) / perd;
    // The constant background a integrates to zero for m other than 0, which leaves only the step
    // b - a between xa and xb.
    return (b - a) * cplx(0, 1) *
           (std::exp(cplx(0, -m * K * xb)) - std::exp(cplx(0, -m * K * xa))) / (2 * kPi * m);
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(std::abs(E(i, j) - coef(v1, v2, i - j)), 0.0, 1e-14);
      EXPECT_NEAR(std::abs(A(i, j) - coef(1.0 / v1, 1.0 / v2, i - j)), 0.0, 1e-14);
    }
}

TEST(FieldBlocksGrating, HomogeneousModesAndTheKyCoupling) {
  // A homogeneous layer: V = I, W = -(kz^2 + ky^2), q = kz for both families.
  const int n = 2;
  const cplx eps(4.0, 0.2);
  const RVector kx = {-0.7, 0.4};
  for (double ky : {0.0, 0.6}) {
    SCOPED_TRACE(ky);
    CVector kz(n), W(n);
    for (int i = 0; i < n; ++i) {
      kz[i] = std::sqrt(eps - kx[i] * kx[i] - ky * ky);
      // Since kz^2 + ky^2 = eps - kx^2, W does not depend on ky: kx = 0.4 gives -3.84 - 0.2i in
      // both passes.
      W[i] = -(kz[i] * kz[i] + ky * ky);
    }
    CMatrix V_te(n), V_tm(n), A(n), Einv(n), Ainv(n), w1(n), w2(n);
    V_te.set_identity();
    V_tm.set_identity();
    // Only the diagonals are set; the other elements have to be zero from construction.
    for (int i = 0; i < n; ++i) {
      A(i, i) = 1.0 / eps;
      Einv(i, i) = 1.0 / eps;
      Ainv(i, i) = eps;
    }
    CMatrix M1(2 * n), M2(2 * n), M3(2 * n), M4(2 * n);
    conical::field_blocks_grating_conical(n, 2 * n, V_te, V_tm, W, W, A, Einv, Ainv, ky, kx, w1,
                                          w2, kz, kz, M1, M2, M3, M4);
    // Equal, up to each mode's normalisation, to the film blocks of the fixed frame:
    // TE column scaled by W, TM column by eps W.
    CMatrix H1(2 * n), H2(2 * n), H3(2 * n), H4(2 * n);
    conical::homogeneous_blocks_conical(n, 2 * n, eps, ky, kx, kz, H1, H2, H3, H4);
    for (int j = 0; j < 2 * n; ++j) {
      const cplx scale = j < n ? W[j] : eps * W[j - n];
      // One factor per column has to fit all four blocks; a factor for each block would hide a
      // wrong ratio between them.
      for (int i = 0; i < 2 * n; ++i) {
        EXPECT_NEAR(std::abs(M1(i, j) * scale - H1(i, j)), 0.0, 1e-13) << i << " " << j;
        EXPECT_NEAR(std::abs(M2(i, j) * scale - H2(i, j)), 0.0, 1e-13) << i << " " << j;
        EXPECT_NEAR(std::abs(M3(i, j) * scale - H3(i, j)), 0.0, 1e-13) << i << " " << j;
        EXPECT_NEAR(std::abs(M4(i, j) * scale - H4(i, j)), 0.0, 1e-13) << i << " " << j;
      }
    }
  }
}

TEST(CouplingProfile, FlatProfileGivesThePlaneBoundaryPerOrderAndFamily) {
  conical::period_block.perd = 1.0;
  const int n = 5;
  const double K = 2.0 * kPi, ky = 1.3;
  RVector kx(n), k2(n);
  numerics::IVector idx(n);
  for (int i = 0; i < n; ++i) {
    kx[i] = (i - 2) * K + 0.8;
    k2[i] = kx[i] * kx[i] + ky * ky;
    idx[i] = i;
  }
  // The orders cover each regime: k2 is about 2.3 for the middle one (below both media), 31.8 and
  // 51.9 for its neighbours (between 30 and 60) and above 60 for the outer two.
  const cplx eps_1(30.0, 0.0), eps_2(60.0, 4.0);
  CVector kz_1(n), kz_2(n);
  numerics::calc_kz(n, true, eps_1, idx, k2, kz_1);
  numerics::calc_kz(n, true, eps_2, idx, k2, kz_2);
  struct Case {
    const char* name;
    bool lpoly;
  };
  for (const Case& c : {Case{"cosine", false}, Case{"polygon", true}}) {
    SCOPED_TRACE(c.name);
    CMatrix M1(2 * n), M2(2 * n), M3(2 * n), M4(2 * n);
    conical::coupling_profile_conical(false, c.lpoly, kz_1, kz_2, ky, 0.0, kx, eps_1, eps_2, 1.0,
                                      M1, M2, M3, M4, n, 2 * n, 0.3, 0.0, {0.0, 0.6, 1.0},
                                      {0.0, 0.0, 0.0}, 3);
    for (int j = 0; j < 2 * n; ++j)
      for (int i = 0; i < 2 * n; ++i) {
        cplx e1 = 0.0, e2 = 0.0;
        if (i == j) {
          // Rows alternate TE and TM within an order, so index 5 is the TM element of order index
          // 2.
          const int o = i / 2;
          const bool te = i % 2 == 0;
          const cplx y1 = te ? kz_1[o] : kz_1[o] / (-eps_1);
          const cplx y2 = te ? kz_2[o] : kz_2[o] / (-eps_2);
          // e1 + e2 = 1, and equal admittances give e1 = 1 and e2 = 0, the identity that the next
          // test expects.
          e1 = (y1 + y2) / (2.0 * y2);
          e2 = (y2 - y1) / (2.0 * y2);
        }
        EXPECT_NEAR(std::abs(M1(i, j) - e1), 0.0, 1e-12) << i << " " << j;
        EXPECT_NEAR(std::abs(M4(i, j) - e1), 0.0, 1e-12) << i << " " << j;
        EXPECT_NEAR(std::abs(M2(i, j) - e2), 0.0, 1e-12) << i << " " << j;
        EXPECT_NEAR(std::abs(M3(i, j) - e2), 0.0, 1e-12) << i << " " << j;
      }
  }
}

TEST(CouplingProfile, OrderAtRestTakesTheAzimuthBasisAndEqualMediaCoupleNothing) {
  // Normal incidence: order 0 has kx = ky = 0; any profile between equal media is the
  // identity, without 0/0.
  const int n = 3;
  const RVector kx = {-2.0 * kPi, 0.0, 2.0 * kPi};
  // 40 lies just above (2 pi)^2 = 39.48, so kz of the outer orders is real and not zero.
  const cplx eps(40.0, 0.0);
  CVector kz(n);
  for (int i = 0; i < n; ++i) kz[i] = std::sqrt(eps - kx[i] * kx[i]);
  CMatrix M1(2 * n), M2(2 * n), M3(2 * n), M4(2 * n);
  conical::coupling_profile_conical(false, false, kz, kz, 0.0, 0.4, kx, eps, eps, 1.0, M1, M2, M3,
                                    M4, n, 2 * n, 0.1, 0.2, {}, {}, 0);
  CMatrix I(2 * n), Z(2 * n);
  I.set_identity();
  EXPECT_LT(max_abs_diff(M1, I), 1e-13);
  EXPECT_LT(max_abs_diff(M4, I), 1e-13);
  EXPECT_LT(max_abs_diff(M2, Z), 1e-13);
  EXPECT_LT(max_abs_diff(M3, Z), 1e-13);
}

}  // namespace

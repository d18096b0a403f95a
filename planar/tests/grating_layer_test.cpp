// Grating-layer eigen-matrices, the two-sided propagation, the state through a layer of
// no thickness, and the trace labels of the coupling layers.
#include "planar/grating_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "planar/stack_driver.h"
#include "planar/tests/stack_fixture.h"

namespace {

using namespace planar_test;

TEST(EigenMatrices, OneOrderForms) {
  CMatrix E(1), P(1), Q(1), S(1), M(1);
  E(0, 0) = cplx(5.0, 0.25);
  const RVector kx{1.5};
  planar::eig_matrix_te(1, E, kx, M);
  EXPECT_EQ(M(0, 0), cplx(2.25 - 5.0, -0.25));
  P(0, 0) = cplx(0.2, -0.01);
  Q(0, 0) = cplx(4.0, 0.3);
  planar::eig_matrix_tm(1, P, Q, kx, S, M);
  EXPECT_LT(std::abs(S(0, 0) - (2.25 * P(0, 0) - 1.0)), 1e-15);
  EXPECT_LT(std::abs(M(0, 0) - Q(0, 0) * (2.25 * P(0, 0) - 1.0)), 1e-15);
}

TEST(EigenMatrices, TmIsQTimesKxPKxMinusIdentity) {
  const int n = 3;
  const RVector kx{-1.0, 0.5, 2.0};
  CMatrix P(n), Q(n), S(n), M(n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      P(i, j) = cplx(0.1 * (i + 1), 0.05 * j);
      Q(i, j) = cplx(1.0 + i - j, 0.2 * i);
    }
  planar::eig_matrix_tm(n, P, Q, kx, S, M);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      cplx want(0.0, 0.0);
      for (int k = 0; k < n; ++k)
        want += Q(i, k) * (kx[k] * kx[j] * P(k, j) - (k == j ? 1.0 : 0.0));
      EXPECT_LT(std::abs(M(i, j) - want), 1e-14);
    }
}

TEST(PropagateSlanted, ScalesRowsAndColumnsByTheirTwoConstants) {
  const int n = 2;
  const double d = 0.3;
  const CVector q1{{2.0, 0.1}, {-1.0, 0.5}}, q2{{-3.0, -0.2}, {0.5, -1.0}};
  CMatrix C(n), D(n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      C(i, j) = cplx(1.0 + i, j);
      D(i, j) = cplx(j, 2.0 - i);
    }
  const CMatrix C0 = C, D0 = D;
  planar::propagate_slanted(d, q1, q2, C, D, n);
  const cplx I1(0.0, 1.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      EXPECT_LT(std::abs(C(i, j) - C0(i, j) * std::exp(I1 * d * q1[i]) * std::exp(-I1 * d * q2[j])),
                1e-14);
      EXPECT_LT(std::abs(D(i, j) - D0(i, j) * std::exp(-I1 * d * q2[j])), 1e-14);
    }
}

// A grating layer of no thickness, unslanted or slanted, leaves the field-form state
// as it was (its inverse and forward steps undo each other, and the lateral shift of
// a slanted layer vanishes with the thickness).
TEST(GratingLayer, NoThicknessLeavesTheStateUnchanged) {
  for (double slant : {0.0, 35.0}) {
    SCOPED_TRACE(slant);
    Geometry g;
    g.iomin = -5;
    g.iomax = 5;
    planar::PlanarRun run;
    begin(run, g);
    join_steps(run, {cplx(2.0, 0.0), cplx(1.0, 0.0)}, {0.75, 1.5}, 0.2);
    const CMatrix C_te = run.C_te, D_te = run.D_te, C_tm = run.C_tm, D_tm = run.D_tm;
    join_steps(run, {cplx(1.4, 0.0), cplx(2.4, 0.0)}, {0.3, 1.1}, 0.0, slant);
    EXPECT_LT(max_diff(run.C_te, C_te), 1e-9 * (1.0 + std::abs(C_te(5, 5))));
    EXPECT_LT(max_diff(run.D_te, D_te), 1e-9);
    EXPECT_LT(max_diff(run.C_tm, C_tm), 1e-9 * (1.0 + std::abs(C_tm(5, 5))));
    EXPECT_LT(max_diff(run.D_tm, D_tm), 1e-9);
  }
}

// The labels of the coupling layers with l_info, in the order of the steps, none of
// them ending the line; nothing without l_info.
TEST(CouplingLabels, EachLayerWritesItsLabelsInStepOrder) {
  struct Case {
    const char* name;
    bool te, tm;
    int kind;  // 0 unslanted grating, 1 slanted grating, 2 profiled interface
    const char* labels;
  };
  const Case cases[] = {
      {"grating TE+TM", true, true, 0,
       "rti_link: g45_tert _link: g45_terti_link: g45_tmrt _link: g45_tm"},
      {"grating TM", false, true, 0, "rti_link: g45_tmrt _link: g45_tm"},
      {"slanted TE+TM", true, true, 1, "rt _link: j23_tert _link: j23_tm"},
      {"profile TE+TM", true, true, 2, "rt _link: j23_tert _link: j23_tm"},
      {"profile TE", true, false, 2, "rt _link: j23_te"},
  };
  for (const Case& c : cases) {
    for (bool l_info : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (l_info ? " with l_info" : ""));
      planar::PlanarRun run;
      Geometry g;
      g.iomin = -2;
      g.iomax = 2;
      begin(run, g, c.te, c.tm, l_info);
      CMatrix E, A;
      step_matrices(run, {cplx(2.0, 0.0), cplx(1.0, 0.0)}, {0.75, 1.5}, E, A);
      testing::internal::CaptureStdout();
      if (c.kind == 2)
        planar::join_profiled_interface(run, run.eps_sup, run.eps_sub, false, {}, {}, 0.1, 0.05);
      else
        planar::join_grating_layer(run, E, A, 0.3, c.kind == 1 ? 20.0 : 0.0);
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(out, l_info ? c.labels : "");
      EXPECT_FALSE(run.diag_state);
    }
  }
}

}  // namespace

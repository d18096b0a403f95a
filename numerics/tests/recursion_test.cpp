/*
 * Checks the forward and inverse recursion steps that carry a pair of matrices C and D across a
 * layer, mostly by comparing two routes to the same result. Round trips show that a forward step
 * and its inverse cancel, and the special forms (layer, homogeneous, diagonal, admittance,
 * grating) are run beside a more general form on equal input. The steps overwrite C and D in
 * place, so the tests work on copies and keep the fixture's own matrices as the reference. Seeds
 * are fixed, so a failure repeats with the same data.
 */
#include "numerics/recursion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "numerics/tests/matrix_fixtures.h"

namespace {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics_testing::identity;
using numerics_testing::max_diff;
using numerics_testing::random_matrix;

// Only the diagonal is written; the rest relies on a newly built CMatrix being zero.
CMatrix diag_matrix(const CVector& v) {
  CMatrix m(static_cast<int>(v.size()));
  for (int i = 0; i < m.order(); ++i) m(i, i) = v[i];
  return m;
}

CMatrix negated(const CMatrix& a) {
  CMatrix m = a;
  for (std::size_t k = 0; k < m.size(); ++k) m.data()[k] = -m.data()[k];
  return m;
}

// A layer of n orders with well-conditioned random mode matrices, a random stack state
// and the kz vector of a lossy medium.
struct Fixture {
  explicit Fixture(int order, unsigned seed) : n(order), gen(seed) {
    // All members draw from the one generator in this order, so adding, removing or moving a draw
    // changes every later matrix for the same seed. B2 and B1 get diagonal shifts of opposite sign
    // while A2 and A1 share theirs, which resembles the pattern A, A, B, -B of a plain layer.
    A2 = random_matrix(n, gen, 2.0);
    A1 = random_matrix(n, gen, 2.0);
    B2 = random_matrix(n, gen, 1.5);
    B1 = random_matrix(n, gen, -1.5);
    A = random_matrix(n, gen, 2.0);
    B = random_matrix(n, gen, 1.5);
    C = random_matrix(n, gen);
    D = random_matrix(n, gen, 1.0);
    std::uniform_real_distribution<double> u(0.5, 2.0);
    kz.resize(n);
    // Real parts lie in 0.5 to 2 and imaginary parts in 0.05 to 0.2, so no kz is near zero and the
    // reciprocals of the admittances stay bounded.
    for (cplx& z : kz) z = cplx(u(gen), 0.1 * u(gen));
  }
  int n;
  std::mt19937 gen;
  CMatrix A2, A1, B2, B1, A, B, C, D;
  CVector kz;
  const cplx eps{-2.25, -0.1};
};

// Absolute bound on the largest elementwise difference, for results that pass through whole matrix
// steps.
constexpr double kTol = 1e-11;

TEST(RecursionSteps, InverseUndoesForward) {
  for (int n : {1, 3, 6}) {
    SCOPED_TRACE(testing::Message() << "n=" << n);
    Fixture f(n, 10u + n);
    CMatrix C = f.C, D = f.D;
    numerics::rt_link_gen(f.A2, f.A1, f.B2, f.B1, C, D, n);
    // Without this a pair of steps that did nothing would pass the round trip.
    EXPECT_GT(max_diff(C, f.C), 0.1);
    numerics::rti_link_gen(f.A2, f.A1, f.B2, f.B1, C, D, n);
    EXPECT_LT(max_diff(C, f.C), kTol);
    EXPECT_LT(max_diff(D, f.D), kTol);

    // Field form to amplitude form and back.
    numerics::rti_link_gen(f.A2, f.A1, f.B2, f.B1, C, D, n);
    // Here the inverse ran first, so the pair is checked in both orders. C and D still carry the
    // rounding of the first round trip but are measured against the untouched fixture.
    numerics::rt_link_gen(f.A2, f.A1, f.B2, f.B1, C, D, n);
    EXPECT_LT(max_diff(C, f.C), kTol);
    EXPECT_LT(max_diff(D, f.D), kTol);

    C = f.C, D = f.D;
    numerics::rt_link_layer(f.A, f.B, C, D, n);
    numerics::rti_link_layer(f.A, f.B, C, D, n);
    EXPECT_LT(max_diff(C, f.C), kTol);
    EXPECT_LT(max_diff(D, f.D), kTol);

    CMatrix W1(n), W2(n);
    CVector Y(n), h(n);
    for (bool l_te : {true, false}) {
      C = f.C, D = f.D;
      numerics::rt_link_homog(false, l_te, f.kz, f.eps, Y, C, D, W1, W2, n);
      numerics::rti_link_homog(false, l_te, f.kz, f.eps, h, C, D, W1, W2, n);
      EXPECT_LT(max_diff(C, f.C), kTol);
      EXPECT_LT(max_diff(D, f.D), kTol);
    }
  }
}

TEST(RecursionSteps, LayerFormEqualsGeneralForm) {
  const int n = 5;
  Fixture f(n, 21u);
  // The general step takes separate matrices for its two sides; with A2 = A1 = A, B2 = B and B1 =
  // -B it must reduce to the layer step.
  const CMatrix minus_b = negated(f.B);
  CMatrix Cg = f.C, Dg = f.D, Cl = f.C, Dl = f.D;
  numerics::rt_link_gen(f.A, f.A, f.B, minus_b, Cg, Dg, n);
  numerics::rt_link_layer(f.A, f.B, Cl, Dl, n);
  EXPECT_LT(max_diff(Cg, Cl), kTol);
  EXPECT_LT(max_diff(Dg, Dl), kTol);

  // Both forms restart from the fixture state, so the inverse steps are compared on identical
  // input and not on the forward results.
  Cg = f.C, Dg = f.D, Cl = f.C, Dl = f.D;
  numerics::rti_link_gen(f.A, f.A, f.B, minus_b, Cg, Dg, n);
  numerics::rti_link_layer(f.A, f.B, Cl, Dl, n);
  EXPECT_LT(max_diff(Cg, Cl), kTol);
  EXPECT_LT(max_diff(Dg, Dl), kTol);
}

TEST(RecursionSteps, HomogeneousFormEqualsLayerForm) {
  const int n = 5;
  Fixture f(n, 33u);
  CMatrix W1(n), W2(n);
  for (bool l_te : {true, false}) {
    SCOPED_TRACE(l_te ? "TE" : "TM");
    CVector y(n);
    // The admittance is kz for TE and kz / (-eps) for TM. With eps = -2.25 - 0.1i, a kz of 1 would
    // give about 0.4436 - 0.0197i.
    for (int i = 0; i < n; ++i) y[i] = l_te ? f.kz[i] : f.kz[i] / (-f.eps);
    const CMatrix I = identity(n), B = diag_matrix(y);

    CVector Y(n), h(n);
    CMatrix Ch = f.C, Dh = f.D, Cl = f.C, Dl = f.D;
    numerics::rt_link_homog(true, l_te, f.kz, f.eps, Y, Ch, Dh, W1, W2, n);
    numerics::rt_link_layer(I, B, Cl, Dl, n);
    EXPECT_LT(max_diff(Ch, Cl), kTol);
    EXPECT_LT(max_diff(Dh, Dl), kTol);
    for (int i = 0; i < n; ++i) EXPECT_LT(std::abs(Y[i] - y[i]), 1e-15);

    Ch = f.C, Dh = f.D, Cl = f.C, Dl = f.D;
    numerics::rti_link_homog(true, l_te, f.kz, f.eps, h, Ch, Dh, W1, W2, n);
    numerics::rti_link_layer(I, B, Cl, Dl, n);
    EXPECT_LT(max_diff(Ch, Cl), kTol);
    EXPECT_LT(max_diff(Dh, Dl), kTol);
    // h holds 1 / (2y), for example 1 when y = 0.5. Testing the product against 1 makes the bound
    // relative to the size of h.
    for (int i = 0; i < n; ++i) EXPECT_LT(std::abs(h[i] * 2.0 * y[i] - 1.0), 1e-15);
  }
}

TEST(RecursionSteps, DiagonalFormsEqualFullFormsOnDiagonalStates) {
  const int n = 4;
  Fixture f(n, 44u);
  CVector c0(n), d0(n);
  for (int i = 0; i < n; ++i) {
    c0[i] = f.C(i, i);
    d0[i] = f.D(i, i);
  }
  CMatrix W1(n), W2(n);
  CVector Y(n), h(n);
  for (bool l_te : {true, false}) {
    SCOPED_TRACE(l_te ? "TE" : "TM");
    // The off-diagonal elements start at zero and the full step must keep them so, since max_diff
    // compares whole matrices.
    CMatrix Cf = diag_matrix(c0), Df = diag_matrix(d0), Cd = Cf, Dd = Df;
    numerics::rt_link_homog(false, l_te, f.kz, f.eps, Y, Cf, Df, W1, W2, n);
    numerics::rt_link_homog_diag(l_te, f.kz, f.eps, Cd, Dd, n);
    EXPECT_LT(max_diff(Cf, Cd), kTol);
    EXPECT_LT(max_diff(Df, Dd), kTol);

    numerics::rti_link_homog(false, l_te, f.kz, f.eps, h, Cf, Df, W1, W2, n);
    numerics::rti_link_homog_diag(l_te, f.kz, f.eps, Cd, Dd, n);
    EXPECT_LT(max_diff(Cf, Cd), kTol);
    EXPECT_LT(max_diff(Df, Dd), kTol);
    EXPECT_LT(max_diff(Cd, diag_matrix(c0)), kTol);  // the inverse restored the state
    EXPECT_LT(max_diff(Dd, diag_matrix(d0)), kTol);
  }
}

TEST(RecursionSteps, DiagonalFormsTouchOnlyTheDiagonal) {
  const int n = 3;
  Fixture f(n, 55u);
  CMatrix C = f.C, D = f.D;
  // The state has random off-diagonal elements here, and the exact comparisons below require them
  // to be left as they were. The two polarisations differ, so the diagonals are not expected to
  // return.
  numerics::rt_link_homog_diag(true, f.kz, f.eps, C, D, n);
  numerics::rti_link_homog_diag(false, f.kz, f.eps, C, D, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (i != j) {
        EXPECT_EQ(C(i, j), f.C(i, j));
        EXPECT_EQ(D(i, j), f.D(i, j));
      }
}

TEST(RecursionSteps, SubstrateStartAndTmWithUnitPermittivity) {
  // C = 0, D = I joined by a forward step gives C = diag(Y), D = I; the inverse step with
  // the same medium returns to C = 0. With eps = -1 the TM admittance equals kz.
  const int n = 3;
  Fixture f(n, 66u);
  // One expected matrix serves both passes, because the TM pass uses eps = -1 and kz / (-eps) is
  // then kz.
  const CMatrix Y = diag_matrix(f.kz);
  CMatrix W1(n), W2(n);
  CVector y(n);
  for (bool l_te : {true, false}) {
    const cplx eps = l_te ? f.eps : cplx(-1.0, 0.0);
    CMatrix C(n), D = identity(n);
    numerics::rt_link_homog_diag(l_te, f.kz, eps, C, D, n);
    EXPECT_LT(max_diff(C, Y), 1e-15);
    EXPECT_LT(max_diff(D, identity(n)), 1e-15);
    numerics::rti_link_homog_diag(l_te, f.kz, eps, C, D, n);
    EXPECT_LT(max_diff(C, CMatrix(n)), 1e-15);
    EXPECT_LT(max_diff(D, identity(n)), 1e-15);

    CMatrix Cf(n), Df = identity(n);
    numerics::rt_link_homog(false, l_te, f.kz, eps, y, Cf, Df, W1, W2, n);
    EXPECT_LT(max_diff(Cf, Y), 1e-15);
    EXPECT_LT(max_diff(Df, identity(n)), 1e-15);
  }
}

// The steps of a medium given by its admittances equal the layer steps with A = I and
// B = diag(Y); the inverse step asked for some columns forms those columns of the full
// step and NaN elsewhere.
TEST(RecursionSteps, AdmittanceFormsEqualLayerForms) {
  const int n = 6;
  Fixture f(n, 88u);
  CVector y(n);
  for (int i = 0; i < n; ++i) y[i] = f.kz[i] / (-f.eps);
  const CMatrix I = identity(n), B = diag_matrix(y);
  // The same workspace serves all the calls below, so contents left by one step must not influence
  // the next.
  numerics::Workspace ws;

  CMatrix Ca = f.C, Da = f.D, Cl = f.C, Dl = f.D;
  numerics::rt_link_admittance(y, Ca, Da, n, &ws);
  numerics::rt_link_layer(I, B, Cl, Dl, n);
  EXPECT_LT(max_diff(Ca, Cl), kTol);
  EXPECT_LT(max_diff(Da, Dl), kTol);

  // After this inverse step Ca and Da stay unchanged and are the full-step reference for the
  // column checks below.
  Ca = f.C, Da = f.D, Cl = f.C, Dl = f.D;
  numerics::rti_link_admittance(y, Ca, Da, n, &ws);
  numerics::rti_link_layer(I, B, Cl, Dl, n);
  EXPECT_LT(max_diff(Ca, Cl), kTol);
  EXPECT_LT(max_diff(Da, Dl), kTol);

  // One interior column, then the first and last together, which are not adjacent.
  for (const numerics::IVector& cols : {numerics::IVector{2}, numerics::IVector{0, n - 1}}) {
    SCOPED_TRACE(testing::Message() << cols.size() << " columns");
    CMatrix C = f.C, D = f.D;
    numerics::rti_link_admittance(y, C, D, n, &ws, &cols);
    for (int j = 0; j < n; ++j) {
      const bool asked = std::find(cols.begin(), cols.end(), j) != cols.end();
      for (int i = 0; i < n; ++i) {
        if (asked) {
          // A NaN in a requested column fails too, since a comparison with NaN is false.
          EXPECT_LT(std::abs(C(i, j) - Ca(i, j)), kTol);
          EXPECT_LT(std::abs(D(i, j) - Da(i, j)), kTol);
        } else {
          EXPECT_TRUE(std::isnan(C(i, j).real()) && std::isnan(D(i, j).real()));
        }
      }
    }
  }
}

// The steps of an unslanted conical grating layer equal the general steps with its mode
// matrices, on random data of their structure: A2 = M1, A1 = M2 = -J M1 J, B2 = B1 = M3 with
// zero off-diagonal blocks.
TEST(RecursionSteps, GratingFormsEqualGeneralForms) {
  const int n = 6, m = 2 * n;
  std::mt19937 gen(21);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const CMatrix M1 = random_matrix(m, gen, 3.0, 1.0), C0 = random_matrix(m, gen, 0.0, 1.0),
                D0 = random_matrix(m, gen, 0.0, 1.0);
  CMatrix M2(m), M3(m);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) {
      // Indices below n form one family and the rest the other. With n = 6, element (1, 2) lies
      // within a family and M2 takes -M1 there, while (1, 7) crosses families and M2 takes +M1.
      const bool same_family = (i < n) == (j < n);
      M2(i, j) = same_family ? -M1(i, j) : M1(i, j);
      if (same_family) M3(i, j) = cplx(u(gen), u(gen)) + (i == j ? 2.0 : 0.0);
    }
  // The distance to a zero matrix is the largest modulus. Parts lie in [-1, 1], so each modulus is
  // at most about 1.42 and scale stays between 1 and about 3.83.
  const double scale = 1.0 + max_diff(C0, CMatrix(m)) + max_diff(D0, CMatrix(m));
  for (bool forward : {false, true}) {
    SCOPED_TRACE(forward ? "rt_link_grating" : "rti_link_grating");
    CMatrix C = C0, D = D0, Cg = C0, Dg = D0;
    numerics::Workspace ws;
    if (forward) {
      // The grating step takes the family size n although its matrices have order 2n; the general
      // step below takes the full order m.
      numerics::rt_link_grating(M1, M2, M3, C, D, n, &ws);
      numerics::rt_link_gen(M1, M2, M3, M3, Cg, Dg, m);
    } else {
      numerics::rti_link_grating(M1, M2, M3, C, D, n, &ws);
      numerics::rti_link_gen(M1, M2, M3, M3, Cg, Dg, m);
    }
    EXPECT_LT(max_diff(C, Cg), 1e-12 * scale);
    EXPECT_LT(max_diff(D, Dg), 1e-12 * scale);
  }
}

TEST(RecursionSteps, NoOrdersChangeNothing) {
  Fixture f(2, 77u);
  CMatrix C = f.C, D = f.D, W1(2), W2(2);
  // The value 9 marks the vectors, so a write by a homogeneous step shows up in the final
  // comparison.
  CVector Y(2, 9.0), h(2, 9.0);
  numerics::rt_link_gen(f.A2, f.A1, f.B2, f.B1, C, D, 0);
  numerics::rti_link_gen(f.A2, f.A1, f.B2, f.B1, C, D, 0);
  numerics::rt_link_layer(f.A, f.B, C, D, 0);
  numerics::rti_link_layer(f.A, f.B, C, D, -1);
  numerics::rt_link_homog(false, true, f.kz, f.eps, Y, C, D, W1, W2, 0);
  numerics::rti_link_homog(false, true, f.kz, f.eps, h, C, D, W1, W2, -2);
  numerics::rt_link_homog_diag(true, f.kz, f.eps, C, D, -1);
  numerics::rti_link_homog_diag(true, f.kz, f.eps, C, D, 0);
  // C and D pass through all the calls above without a reset, so a change made by one of them
  // shows here unless a later call undoes it exactly.
  EXPECT_EQ(max_diff(C, f.C), 0.0);
  EXPECT_EQ(max_diff(D, f.D), 0.0);
  EXPECT_EQ(Y, CVector(2, 9.0));
  EXPECT_EQ(h, CVector(2, 9.0));
}

}  // namespace

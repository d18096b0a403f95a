#include "planar/toeplitz.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics::RVector;

constexpr double kPi = 3.141592653589793;

void expect_scaled_identity(const CMatrix& M, cplx v, double tol) {
  for (int j = 0; j < M.order(); ++j)
    for (int i = 0; i < M.order(); ++i)
      EXPECT_LT(std::abs(M(i, j) - (i == j ? v : cplx(0.0, 0.0))), tol) << i << "," << j;
}

TEST(ToeplitzSteps, SingleSegmentGivesScaledIdentityWhereverItsBoundaryLies) {
  const cplx v1(12.5, 0.75);
  for (double xs1 : {0.3, 1.0, 2.0}) {
    SCOPED_TRACE(xs1);
    CVector v{v1};
    CMatrix E(5), A(5), Ealt(5);
    planar::toeplitz_eps_steps(1, v, RVector{xs1}, 2.0, 5, E, A);
    expect_scaled_identity(E, v1, 1e-14);
    expect_scaled_identity(A, 1.0 / v1, 1e-14);
    EXPECT_EQ(v[0], 1.0 / v1);  // left holding the reciprocal
    const CVector w{v1};
    planar::toeplitz_eps_steps_alt(1, w, RVector{xs1}, 2.0, 5, Ealt);
    expect_scaled_identity(Ealt, v1, 1e-14);
  }
}

// c(m) = (v2 - v1) i (exp(-i m K xs2) - exp(-i m K xs1)) / (2 pi m), m != 0;
// c(0) = v1 + (v2 - v1)(xs2 - xs1)/perd.
cplx two_segment_coefficient(cplx v1, cplx v2, double xs1, double xs2, double perd, int m) {
  if (m == 0) return v1 + (v2 - v1) * (xs2 - xs1) / perd;
  const double K = 2.0 * kPi / perd;
  const cplx i1(0.0, 1.0);
  return (v2 - v1) * i1 * (std::exp(-i1 * (m * K * xs2)) - std::exp(-i1 * (m * K * xs1))) /
         (2.0 * kPi * m);
}

TEST(ToeplitzSteps, TwoSegmentsMatchTheirClosedFormInEveryElement) {
  const double perd = 1.7;
  const int n = 7;
  struct Case {
    cplx v1, v2;
    double xs1, xs2;
  };
  const Case cases[] = {
      {{4.0, 0.0}, {1.0, 0.0}, 0.5, 1.7},   // ridge at the start of the period
      {{2.25, 0.1}, {-9.0, 1.2}, 0.2, 1.1},  // asymmetric, absorbing and metallic
  };
  for (const Case& c : cases) {
    CVector v{c.v1, c.v2};
    const RVector xs{c.xs1, c.xs2};
    CMatrix E(n), A(n), Ealt(n);
    planar::toeplitz_eps_steps_alt(2, v, xs, perd, n, Ealt);
    planar::toeplitz_eps_steps(2, v, xs, perd, n, E, A);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const cplx ce = two_segment_coefficient(c.v1, c.v2, c.xs1, c.xs2, perd, i - j);
        const cplx ca =
            two_segment_coefficient(1.0 / c.v1, 1.0 / c.v2, c.xs1, c.xs2, perd, i - j);
        EXPECT_LT(std::abs(E(i, j) - ce), 1e-13 * std::abs(c.v1 - c.v2) + 1e-14);
        EXPECT_EQ(E(i, j), Ealt(i, j));
        EXPECT_LT(std::abs(A(i, j) - ca), 1e-13);
      }
  }
}

TEST(ToeplitzSamples, EqualSamplesGiveScaledIdentity) {
  const cplx v1(6.0, -0.5);
  CVector v(8, v1), w(8, v1);
  CMatrix E(4), A(4), E2(4);
  planar::toeplitz_eps_samples(8, v, 4, E, A);
  planar::toeplitz_from_samples(8, w, 4, E2);
  expect_scaled_identity(E, v1, 1e-14);
  expect_scaled_identity(A, 1.0 / v1, 1e-14);
  expect_scaled_identity(E2, v1, 1e-14);
}

// Samples at x_l = -l perd/N, each standing for the cell of width perd/N around it, and
// the step profile of the same cells: the step coefficients are those of the samples
// times the cell factor sinc(pi m / N), for every m (also |m| up to N - 1, N = n). The
// transform's single-precision angle step limits the agreement to about 1e-8.
TEST(ToeplitzSamples, SamplesAtDecreasingXMatchTheStepsOfTheSameCells) {
  const int N = 8;
  const double perd = 2.0, h = perd / N;
  const CVector cells{{4.0, 0.1}, {2.0, 0.0}, {2.0, 0.0}, {9.0, 1.0},
                      {1.0, 0.0}, {1.0, 0.0}, {3.0, -0.2}, {5.0, 0.0}};
  // Step segment k covers ((k - 1/2) h, (k + 1/2) h): the cell around x = k h = -(N - k) h.
  CVector seg(N);
  RVector xs(N);
  for (int k = 0; k < N; ++k) {
    seg[k] = cells[(N - k) % N];
    xs[k] = (k + 0.5) * h;
  }
  for (int n : {5, N}) {
    SCOPED_TRACE(n);
    CVector v = cells, vs = seg;
    CMatrix Es(n), As(n), Ef(n), Af(n);
    planar::toeplitz_eps_steps(N, vs, xs, perd, n, Es, As);
    planar::toeplitz_eps_samples(N, v, n, Ef, Af);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const int m = i - j;
        const double sinc = m == 0 ? 1.0 : std::sin(kPi * m / N) / (kPi * m / N);
        EXPECT_LT(std::abs(Es(i, j) - Ef(i, j) * sinc), 1e-7) << i << "," << j;
        EXPECT_LT(std::abs(As(i, j) - Af(i, j) * sinc), 1e-7) << i << "," << j;
      }
  }
}

}  // namespace

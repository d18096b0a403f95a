/*
 * Checks the eigen-solve that turns a matrix into propagation constants q with q^2 = -(W + ky^2),
 * and the step that puts modes into paired order. Where eigenvalues matter, the matrices are
 * diagonal or triangular, so W is known beforehand and the vectors are judged by the residual. The
 * ordering tests skip the solver: sort_modes gets chosen eigenvalues with tagged columns, and
 * pair_order is tested alone as a permutation of indices.
 */
#include "numerics/eigenmodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numerics/mode_orderings.h"
#include "numerics/tests/tagged_modes.h"

namespace {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics::IVector;
using numerics_test::expect_columns_follow;
using numerics_test::tagged_columns;

// 1e-10 rounded to single precision and widened to double. Expected values are compared exactly,
// so plain 1e-10 here would fail the floor cases.
const double kFloor = 1.000000013351432e-10;

// Upper-triangular matrix with the given diagonal and random entries above it, so its
// eigenvalues are known exactly while its eigenvectors are not trivial.
CMatrix triangular(const CVector& diag, double upper, unsigned seed) {
  const int n = static_cast<int>(diag.size());
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // Elements below the diagonal are not written: the triangular shape relies on a new CMatrix
  // being zero.
  CMatrix M(n);
  for (int j = 0; j < n; ++j) {
    M(j, j) = diag[j];
    for (int i = 0; i < j; ++i) M(i, j) = upper * cplx(u(gen), u(gen));
  }
  return M;
}

// Largest |M VR - VR diag(W)| relative to the largest |M|.
double residual(const CMatrix& M, const CMatrix& VR, const CVector& W) {
  const int n = M.order();
  CMatrix R;
  numerics::eig_residual(n, M, VR, W, R);
  double r = 0.0, m = 0.0;
  for (std::size_t k = 0; k < R.size(); ++k) {
    r = std::max(r, std::abs(R.data()[k]));
    m = std::max(m, std::abs(M.data()[k]));
  }
  return r / m;
}

TEST(EigModes, PropagationConstantsOfKnownEigenvalues) {
  struct Case {
    const char* what;
    cplx w;
    double ky;
    cplx q;
  };
  // With ky = 1, -5 gives q^2 = 4 and q = 2. For w = -3 + 4i the roots of 3 - 4i are 2 - i and -2
  // + i, and the one with Im q >= 0 is expected. The value 1.00000001e-10 lies between 1e-10 and
  // kFloor, so a comparison with kFloor would wrongly replace it.
  const Case cases[] = {
      {"negative real", {-4, 0}, 0.0, {2, 0}},
      {"positive real", {4, 0}, 0.0, {0, 2}},
      {"zero takes the floor", {0, 0}, 0.0, {kFloor, 0}},
      {"below the floor", {-1e-22, 0}, 0.0, {kFloor, 0}},
      // The bound is the double 1e-10 (inclusive), not the widened single constant.
      {"at the bound", {-1e-10 * 1e-10, 0}, 0.0, {kFloor, 0}},
      {"just above the bound", {-1.00000001e-10 * 1.00000001e-10, 0}, 0.0, {1.00000001e-10, 0}},
      {"ky added to the real part", {-5, 0}, 1.0, {2, 0}},
      {"passive, Im w < 0", {-3, -4}, 0.0, {2, 1}},
      {"Im w > 0 keeps q^2 = -w", {-3, 4}, 0.0, {-2, 1}},
  };
  for (const Case& c : cases) {
    CMatrix M(1);
    M(0, 0) = c.w;
    CVector q, W;
    CMatrix VR;
    numerics::eig_modes(1, M, c.ky, q, W, VR);
    EXPECT_EQ(q[0], c.q) << c.what;
  }

  // Several modes at once, from a diagonal eigen-matrix.
  CMatrix M(3);
  M(0, 0) = -4.0;
  M(1, 1) = 4.0;
  CVector q, W;
  CMatrix VR;
  numerics::eig_modes(3, M, 0.0, q, W, VR);
  // Stops the test on a mismatch, because the q values below are listed in this order of W.
  ASSERT_EQ(W, (CVector{-4.0, 4.0, 0.0}));
  EXPECT_EQ(q, (CVector{{2, 0}, {0, 2}, {kFloor, 0}}));

  // Just above the floor nothing is replaced.
  M.resize(1);
  M(0, 0) = -4e-20;
  numerics::eig_modes(1, M, 0.0, q, W, VR);
  EXPECT_NEAR(q[0].real(), 2e-10, 1e-24);
  EXPECT_EQ(q[0].imag(), 0.0);
}

// Eigenvalues in all four quadrants: every q is a root of -(W + ky^2) with Im q >= 0,
// and Re q >= 0 too wherever Im W <= 0.
TEST(EigModes, RootsInEveryQuadrant) {
  const CVector diag = {{1, 2}, {-3, 1}, {-2, -4}, {5, -1}, {-0.5, 3}, {2, -0.25}};
  const int n = static_cast<int>(diag.size());
  const double ky = 0.75;
  const CMatrix M0 = triangular(diag, 0.8, 7);
  CMatrix M = M0;
  CVector q, W;
  CMatrix VR;
  numerics::eig_modes(n, M, ky, q, W, VR);

  EXPECT_LT(residual(M0, VR, W), 1e-14);
  for (const cplx& d : diag)
    EXPECT_TRUE(std::any_of(W.begin(), W.end(), [&](cplx w) { return std::abs(w - d) < 1e-12; }))
        << d;
  bool positive_im = false;
  for (int j = 0; j < n; ++j) {
    const cplx w = W[j] + ky * ky;
    EXPECT_LT(std::abs(q[j] * q[j] + w), 1e-13 * std::abs(w)) << "mode " << j;
    EXPECT_GE(q[j].imag(), 0.0) << "mode " << j;
    // With Im w > 0, q^2 = -w has a negative imaginary part, so Im q >= 0 forces Re q < 0 and only
    // the other half plane can be checked.
    if (w.imag() <= 0.0) {
      EXPECT_GE(q[j].real(), 0.0) << "mode " << j;
    }
    positive_im = positive_im || w.imag() > 0.0;
  }
  EXPECT_TRUE(positive_im);
}

TEST(EigModes, SolverFailureWarnsAndGoesOn) {
  CMatrix M(3);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) M(i, j) = cplx(i + j, i - j);
  M(1, 1) = std::numeric_limits<double>::quiet_NaN();
  CVector q, W;
  CMatrix VR;
  testing::internal::CaptureStdout();
  numerics::eig_modes(3, M, 0.0, q, W, VR);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  error during eigenroutine\r\n");
  EXPECT_EQ(q.size(), 3u);
}

TEST(EigGenSorted, SolvesAndOrders) {
  const CVector diag = {{1, 2}, {3, 0}, {1, -2}, {-3, 0}};
  const CMatrix M0 = triangular(diag, 0.5, 3);
  CMatrix M = M0;
  CVector W;
  CMatrix VR;
  numerics::eig_gen_sorted(0, 4, M, W, VR);
  const CVector expected = {{1, -2}, {-3, 0}, {1, 2}, {3, 0}};
  for (int j = 0; j < 4; ++j) EXPECT_LT(std::abs(W[j] - expected[j]), 1e-12) << j;
  EXPECT_LT(residual(M0, VR, W), 1e-14);
}

TEST(SortModes, Orderings) {
  // Both values exceed the 1e-10 bound, so they count as complex. f does so by only about 1.3e-18,
  // and its row comes out ordered by Im W rather than by real part.
  const double e = 1.0000001e-10;
  const double f = kFloor;
  struct Case {
    const char* what;
    CVector in, out;
  };
  // The first row, with complex modes by rising Im W and then real ones by rising value, is 1-2i,
  // 1+2i, -3, 3. Taking positions 0, 2, 1, 3 of that list gives the expected output.
  const Case cases[] = {
      {"pairing without fix-up", {{1, 2}, 3, {1, -2}, -3}, {{1, -2}, -3, {1, 2}, 3}},
      {"fix-up exchanges the first two", {{2, 1}, {7, -1}, 1, -1}, {-1, {7, -1}, {2, 1}, 1}},
      {"a tie in the fix-up exchanges nothing", {{1, 1}, {3, -1}, 4, -1},
       {{3, -1}, -1, {1, 1}, 4}},
      {"no real modes, no fix-up", {{9, 2}, {0, -2}, {8, -1}, {2, 1}},
       {{0, -2}, {8, -1}, {9, 2}, {2, 1}}},
      {"|Im W| = 1e-10 is real, a little more complex", {{1, 1e-10}, {2, e}, {5, 3}, 4},
       {{2, e}, {1, 1e-10}, {5, 3}, 4}},
      {"equal real parts end in reverse solver order", {2, {2, 1e-11}}, {{2, 1e-11}, 2}},
      {"nearly real by the single-precision floor", {{1, f}, {2, -f}}, {{2, -f}, {1, f}}},
      // Odd groups: the middle complex mode goes to the end of the first half, the
      // middle real one to the end; here the fix-up then moves the complex one.
      {"three complex, one real", {{3, 5}, {1, -3}, 7, {2, 1}}, {{2, 1}, {1, -3}, {3, 5}, 7}},
      {"one complex, three real", {4, {1, 2}, -2, 0}, {-2, {1, 2}, 4, 0}},
      {"three and three", {{1, 1}, 6, {2, -1}, -1, {3, 2}, 2},
       {{2, -1}, -1, {1, 1}, {3, 2}, 6, 2}},
      {"odd N", {{1, 1}, 6, {2, -1}, -1, 2}, {{2, -1}, -1, {1, 1}, 6, 2}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.in.size());
    CVector W = c.in;
    // The tags must be made before sorting, since sort_modes reorders W in place.
    CMatrix VR = tagged_columns(W);
    numerics::sort_modes(n, W, VR);
    EXPECT_EQ(W, c.out) << c.what;
    expect_columns_follow(W, VR, c.what);
  }
}

TEST(SortModes, PairOrderPlacesEveryMode) {
  struct Case {
    int n, nc, nr;
    IVector p;
  };
  // p[i] is the mode placed at i, with complex modes numbered before real ones. For 8, 5, 3 the
  // halves are 0 1 5 2 and 4 3 7 6: the outermost complex modes 0 and 4 pair up, then 1 and 3,
  // then the real 5 and 7, and the two middle modes 2 and 6 pair with each other. With odd n the
  // leftover middle mode comes last.
  const Case cases[] = {
      {4, 2, 2, {0, 2, 1, 3}},
      {6, 4, 2, {0, 1, 4, 3, 2, 5}},
      {4, 3, 1, {0, 1, 2, 3}},
      {6, 3, 3, {0, 3, 1, 2, 5, 4}},
      {8, 5, 3, {0, 1, 5, 2, 4, 3, 7, 6}},
      {2, 1, 1, {0, 1}},
      {5, 3, 2, {0, 3, 2, 4, 1}},
      {3, 1, 2, {1, 2, 0}},
      {1, 0, 1, {0}},
  };
  for (const Case& c : cases) {
    IVector p;
    numerics::pair_order(c.n, c.nc, c.nr, p);
    EXPECT_EQ(p, c.p) << c.n << " " << c.nc << " " << c.nr;
    std::sort(p.begin(), p.end());
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(p[i], i);
  }
}

}  // namespace

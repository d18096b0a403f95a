// Eigen-matrices of slanted layers and the direction split of their modes.
#include "planar/slanted.h"

#include <gtest/gtest.h>

#include <cmath>

#include "numerics/eigenmodes.h"
#include "numerics/matrix_ops.h"
#include "planar/slanted_modes.h"

namespace {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics::RVector;

CMatrix random_matrix(int n, unsigned seed, cplx diag_shift) {
  CMatrix M(n);
  unsigned s = seed;
  auto next = [&s]() {
    s = s * 1103515245u + 12345u;
    return ((s >> 8) & 0xffff) / 65536.0 - 0.5;
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) M(i, j) = cplx(next(), next());
  for (int i = 0; i < n; ++i) M(i, i) += diag_shift;
  return M;
}

TEST(SlantedMatrices, SlantZeroTeIsTheUnslantedBlockForm) {
  const int n = 3;
  const CMatrix E = random_matrix(n, 7, cplx(20.0, 0.0));
  const RVector kx{-2.0, 0.5, 3.0};
  CMatrix M(2 * n);
  M.fill(cplx(9.0, 9.0));  // every element is written
  planar::slanted_matrix_te(n, E, 0.0, kx, M);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(M(i, j), cplx(0.0, 0.0));
      EXPECT_EQ(M(i, n + j), i == j ? cplx(-1.0, 0.0) : cplx(0.0, 0.0));
      EXPECT_EQ(M(n + i, j), (i == j ? kx[i] * kx[i] : 0.0) - E(i, j));
      EXPECT_EQ(M(n + i, n + j), cplx(0.0, 0.0));
    }
}

TEST(SlantedMatrices, OneOrderTeHasTheClosedFormAndItsEigenvalues) {
  const double slant = 0.4, k = 1.3;
  const cplx e(6.0, 0.3);
  CMatrix E(1);
  E(0, 0) = e;
  CMatrix M(2);
  planar::slanted_matrix_te(1, E, slant, RVector{k}, M);
  const double s = std::sin(slant), c = std::cos(slant);
  EXPECT_EQ(M(0, 0), cplx(s * k, 0.0));
  EXPECT_EQ(M(0, 1), cplx(-c, 0.0));
  EXPECT_LT(std::abs(M(1, 0) - c * (k * k - e)), 1e-15);
  EXPECT_EQ(M(1, 1), cplx(s * k, 0.0));
  // Eigenvalues s k +- c sqrt(e - k^2): trace and determinant of the 2 x 2 matrix.
  const cplx r = std::sqrt(e - k * k);
  EXPECT_LT(std::abs((M(0, 0) + M(1, 1)) - 2.0 * s * k), 1e-14);
  EXPECT_LT(std::abs((M(0, 0) * M(1, 1) - M(0, 1) * M(1, 0)) - (s * k * s * k - c * c * r * r)),
            1e-13);
}

// One material: E = eps I and Ainv = eps I give G = I/eps and per order the TE
// eigenvalues; the unread third argument changes nothing.
TEST(SlantedMatrices, TmOfOneMaterialHasTheHomogeneousForm) {
  const int n = 3;
  const cplx eps(7.0, 0.4);
  const double slant = -0.7, s = std::sin(slant), c = std::cos(slant);
  const RVector kx{-1.5, 0.2, 2.1};
  CMatrix E(n), Ainv(n);
  numerics::scalar_mat(n, E, eps);
  numerics::scalar_mat(n, Ainv, eps);
  CMatrix M(2 * n), M2(2 * n);
  planar::slanted_matrix_tm(n, E, CMatrix(n), Ainv, slant, kx, M);
  planar::slanted_matrix_tm(n, E, random_matrix(n, 3, 1.0), Ainv, slant, kx, M2);
  for (int j = 0; j < 2 * n; ++j)
    for (int i = 0; i < 2 * n; ++i) EXPECT_EQ(M(i, j), M2(i, j));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double d = i == j ? 1.0 : 0.0;
      EXPECT_LT(std::abs(M(i, j) - d * s * kx[i]), 1e-14);
      EXPECT_LT(std::abs(M(i, n + j) - d * c * eps), 1e-13);
      EXPECT_LT(std::abs(M(n + i, j) - d * c * (1.0 - kx[i] * kx[i] / eps)), 1e-14);
      EXPECT_LT(std::abs(M(n + i, n + j) - d * s * kx[i]), 1e-14);
    }
}

// The alternative form with P = G and Q = Ainv G E has the off-diagonal blocks of the
// TM matrix and s Kx on the diagonal blocks.
TEST(SlantedMatrices, AlternativeTmSharesTheOffDiagonalBlocks) {
  const int n = 4;
  const double slant = 0.3, s = std::sin(slant), c = std::cos(slant);
  const RVector kx{-2.0, -0.5, 1.0, 2.5};
  const CMatrix E = random_matrix(n, 11, cplx(9.0, 0.2));
  const CMatrix Ainv = random_matrix(n, 12, cplx(8.0, 0.1));
  CMatrix G(n), AG(n), Q(n), M(2 * n), Malt(2 * n);
  numerics::inv_comb_mat(n, c, s, E, Ainv, G);
  numerics::mul_mat(n, Ainv, G, AG);
  numerics::mul_mat(n, AG, E, Q);
  planar::slanted_matrix_tm(n, E, E, Ainv, slant, kx, M);
  planar::slanted_matrix_tm_alt(n, G, Q, slant, kx, Malt);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      EXPECT_LT(std::abs(M(i, n + j) - Malt(i, n + j)), 1e-12);
      EXPECT_LT(std::abs(M(n + i, j) - Malt(n + i, j)), 1e-12);
      EXPECT_EQ(Malt(i, j), i == j ? cplx(s * kx[i], 0.0) : cplx(0.0, 0.0));
      EXPECT_EQ(Malt(n + i, n + j), i == j ? cplx(s * kx[i], 0.0) : cplx(0.0, 0.0));
    }
}

// The modes of a slanted film of one material, n orders: per order the eigenvalues
// s kx -+ c kz with the field pairs (1, Y) toward and (1, -Y) away from the substrate.
struct FilmModes {
  int n;
  CVector W;
  CMatrix VR;
  std::vector<bool> toward;
  FilmModes(const RVector& kx, cplx eps, double slant, bool l_te) : n(static_cast<int>(kx.size())) {
    const double s = std::sin(slant), c = std::cos(slant);
    W.resize(2 * n);
    VR.resize(2 * n);
    for (int m = 0; m < n; ++m) {
      cplx kz = std::sqrt(eps - kx[m] * kx[m]);
      if (kz.imag() < 0.0) kz = -kz;
      const cplx Y = l_te ? kz : kz / (-eps);
      // Column 2m toward, 2m + 1 away: interleaved, unlike any ordering by value.
      W[2 * m] = s * kx[m] - c * kz;
      W[2 * m + 1] = s * kx[m] + c * kz;
      VR(m, 2 * m) = 1.0;
      VR(n + m, 2 * m) = Y;
      VR(m, 2 * m + 1) = 1.0;
      VR(n + m, 2 * m + 1) = -Y;
      toward.push_back(true);
      toward.push_back(false);
    }
  }
};

// After the split, every mode of the first half travels toward the substrate, also for
// orders whose angle in the layer and the slant add past 90 degrees (real eigenvalues
// out of order) and for evanescent orders (Im W); the set of modes is unchanged.
TEST(SlantedModes, SplitPutsEachModeIntoTheHalfOfItsDirection) {
  const double k0 = 6.283185307179586;
  const RVector kx{-14.0, -9.5, -4.0, 0.5, 6.0, 10.8, 15.0};  // |kx| > k0 n: evanescent
  struct Case {
    double slant;
    double nr, ni;
    bool l_te;
  };
  const Case cases[] = {{0.785, 1.8, 0.0, true},   {0.785, 1.8, 0.0, false},
                        {-1.05, 1.5, 0.0, true},   {1.05, 1.5, 0.0, false},
                        {0.785, 1.8, 0.05, true},  {0.785, 1.8, 0.05, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slant " << c.slant << " k " << c.ni << (c.l_te ? " TE" : " TM"));
    const cplx nk(c.nr, c.ni);
    FilmModes f(kx, k0 * k0 * nk * nk, c.slant, c.l_te);
    const int N = 2 * f.n;
    CVector W = f.W;
    CMatrix VR = f.VR;
    numerics::sort_modes(N, W, VR);
    planar::split_modes_by_direction(N, W, VR, planar::planar_flux_terms(f.n, c.l_te));
    std::vector<int> seen(N, 0);
    for (int p = 0; p < N; ++p) {
      int orig = -1;
      for (int j = 0; j < N; ++j)
        if (W[p] == f.W[j]) orig = j;  // the eigenvalues of the fixture are distinct
      ASSERT_GE(orig, 0) << p;
      ++seen[orig];
      for (int i = 0; i < N; ++i) EXPECT_EQ(VR(i, p), f.VR(i, orig));  // moved with W
      EXPECT_EQ(f.toward[orig], p < f.n) << "position " << p << " holds mode " << orig;
    }
    for (int j = 0; j < N; ++j) EXPECT_EQ(seen[j], 1) << j;
  }
}

// Partners that sort_modes set opposite and that travel opposite stay at their
// positions; a split that is already right moves nothing.
TEST(SlantedModes, RightSplitIsLeftAlone) {
  const RVector kx{-1.0, 0.5, 2.0};
  FilmModes f(kx, cplx(40.0, 0.0), 0.2, true);
  CVector W(6);
  CMatrix VR(6);
  const int order[] = {0, 2, 4, 1, 3, 5};  // toward modes first, away partners opposite
  for (int p = 0; p < 6; ++p) {
    W[p] = f.W[order[p]];
    for (int i = 0; i < 6; ++i) VR(i, p) = f.VR(i, order[p]);
  }
  const CVector W0 = W;
  planar::split_modes_by_direction(6, W, VR, planar::planar_flux_terms(3, true));
  for (int p = 0; p < 6; ++p) EXPECT_EQ(W[p], W0[p]);
}

}  // namespace

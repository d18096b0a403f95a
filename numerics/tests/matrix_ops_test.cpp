#include "numerics/matrix_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "numerics/lapack.h"
#include "numerics/tests/matrix_fixtures.h"

namespace {

using numerics::CMatrix;
using numerics::cplx;
using numerics_testing::identity;
using numerics_testing::max_diff;

CMatrix random_matrix(int n, unsigned seed, double diag = 0.0) {
  std::mt19937 gen(seed);
  return numerics_testing::random_matrix(n, gen, diag, 1.0);
}

CMatrix product(const CMatrix& a, const CMatrix& b) {
  CMatrix c(a.order());
  numerics::lapack::gemm(a, b, c);
  return c;
}

TEST(InvMat, IdentityDiagonalAndRandom) {
  CMatrix a = identity(3);
  int info = -7;
  numerics::inv_mat(3, a, info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(max_diff(a, identity(3)), 0.0);

  CMatrix d(2);
  d(0, 0) = 2.0;
  d(1, 1) = cplx(0.0, 4.0);
  numerics::inv_mat(2, d, info);
  EXPECT_EQ(info, 0);
  EXPECT_NEAR(std::abs(d(0, 0) - 0.5), 0.0, 1e-16);
  EXPECT_NEAR(std::abs(d(1, 1) - cplx(0.0, -0.25)), 0.0, 1e-16);
  EXPECT_EQ(d(0, 1), cplx(0.0, 0.0));
  EXPECT_EQ(d(1, 0), cplx(0.0, 0.0));

  // A pivoting case: the first pivot is zero.
  for (int n : {2, 5, 12}) {
    CMatrix m = random_matrix(n, 100u + n);
    m(0, 0) = 0.0;
    const CMatrix m0 = m;
    numerics::inv_mat(n, m, info);
    EXPECT_EQ(info, 0);
    EXPECT_LT(max_diff(product(m0, m), identity(n)), 1e-12) << "n=" << n;
  }
}

TEST(InvMat, SingularMatrixIsNotReported) {
  // The factorisation's status is replaced by the solve's: info 0, elements not finite.
  CMatrix z(3);
  int info = -7;
  numerics::inv_mat(3, z, info);
  EXPECT_EQ(info, 0);
  bool all_finite = true;
  for (std::size_t k = 0; k < z.size(); ++k)
    all_finite = all_finite && std::isfinite(z.data()[k].real()) && std::isfinite(z.data()[k].imag());
  EXPECT_FALSE(all_finite);
}

TEST(InvMat, OrderZeroAndNegative) {
  CMatrix a;
  int info = -7;
  numerics::inv_mat(0, a, info);
  EXPECT_EQ(info, 0);
  CMatrix b = identity(2);
  numerics::inv_mat(-1, b, info);
  EXPECT_LT(info, 0);
  EXPECT_EQ(max_diff(b, identity(2)), 0.0);
}

TEST(InvCombMat, InverseOfWeightedSum) {
  const int n = 4;
  const CMatrix p = random_matrix(n, 1u, 3.0);
  const CMatrix q = random_matrix(n, 2u, 3.0);
  CMatrix pinv = p, qinv = q;
  int info = 0;
  numerics::inv_mat(n, pinv, info);
  numerics::inv_mat(n, qinv, info);

  CMatrix m(n);
  numerics::inv_comb_mat(n, 1.0, 0.0, p, q, m);
  EXPECT_LT(max_diff(m, pinv), 1e-14);
  numerics::inv_comb_mat(n, 0.0, -1.0, p, q, m);
  EXPECT_LT(max_diff(m, qinv), 1e-14);

  const double c = std::cos(0.3), s = std::sin(0.3);
  numerics::inv_comb_mat(n, c, s, p, q, m);
  CMatrix sum(n);
  numerics::lin_comb_mat(n, c * c, s * s, p, q, sum);
  EXPECT_LT(max_diff(product(sum, m), identity(n)), 1e-13);
}

TEST(MulMat, AgreesWithBlasAndOverwrites) {
  const int n = 7;
  const CMatrix a = random_matrix(n, 3u), b = random_matrix(n, 4u);
  CMatrix c = random_matrix(n, 5u);  // old contents must not be accumulated
  numerics::mul_mat(n, a, b, c);
  EXPECT_LT(max_diff(c, product(a, b)), 1e-14);

  CMatrix a1(1), b1(1), c1(1);
  a1(0, 0) = cplx(1.0, 2.0);
  b1(0, 0) = cplx(3.0, -1.0);
  numerics::mul_mat(1, a1, b1, c1);
  EXPECT_EQ(c1(0, 0), cplx(5.0, 5.0));

  CMatrix keep = random_matrix(2, 6u);
  const CMatrix keep0 = keep;
  numerics::mul_mat(0, a, b, keep);
  EXPECT_EQ(max_diff(keep, keep0), 0.0);
}

// C(i, j) as the plain loop forms it: the products over k in increasing order, each
// (ar br - ai bi, ar bi + ai br) rounded as written and added to the running sum.
CMatrix plain_product(const CMatrix& a, const CMatrix& b) {
  const int n = a.order();
  CMatrix c(n);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      double sr = 0.0, si = 0.0;
      for (int k = 0; k < n; ++k) {
        const double ar = a(i, k).real(), ai = a(i, k).imag();
        const double br = b(k, j).real(), bi = b(k, j).imag();
        sr = sr + (ar * br - ai * bi);
        si = si + (ar * bi + ai * br);
      }
      c(i, j) = cplx(sr, si);
    }
  }
  return c;
}

// Every element's bits equal those of the plain loop: orders that leave every remainder
// of the row and column blocks, and orders past one block of the sum over k. Signed
// zeros and values of very different size, whose roundings expose any reordering.
TEST(MulMat, BitIdenticalToThePlainLoop) {
  for (int n : {1, 2, 3, 5, 8, 37, 70, 130}) {
    SCOPED_TRACE(n);
    CMatrix a = random_matrix(n, 11u + n), b = random_matrix(n, 23u + n);
    std::mt19937 gen(static_cast<unsigned>(n));
    std::uniform_int_distribution<int> pick(0, 9), expo(-30, 30);
    for (CMatrix* m : {&a, &b}) {
      for (std::size_t k = 0; k < m->size(); ++k) {
        cplx& z = m->data()[k];
        const int p = pick(gen);
        if (p == 0) z = cplx(-0.0, z.imag());
        if (p == 1) z = cplx(z.real(), -0.0);
        if (p >= 7) z *= std::ldexp(1.0, expo(gen));
      }
    }
    CMatrix c = random_matrix(n, 5u);  // old contents are overwritten
    numerics::mul_mat(n, a, b, c);
    const CMatrix want = plain_product(a, b);
    int differ = 0;
    for (std::size_t k = 0; k < want.size(); ++k) {
      const cplx x = c.data()[k], y = want.data()[k];
      if (std::memcmp(&x, &y, sizeof x) != 0) ++differ;
    }
    EXPECT_EQ(differ, 0);
  }
}

TEST(ElementwiseOps, SmallFixture) {
  // M = [[1+i, 2], [3, -4i]] (column-major: (0,0), (1,0), (0,1), (1,1)).
  CMatrix m(2);
  m(0, 0) = cplx(1.0, 1.0);
  m(1, 0) = 3.0;
  m(0, 1) = 2.0;
  m(1, 1) = cplx(0.0, -4.0);
  CMatrix out(2);

  numerics::shift_mat(false, 2, cplx(0.5, 1.0), m, out);
  EXPECT_EQ(out(0, 0), cplx(1.5, 2.0));
  EXPECT_EQ(out(1, 1), cplx(0.5, -3.0));
  EXPECT_EQ(out(1, 0), cplx(3.0, 0.0));
  numerics::shift_mat(true, 2, cplx(0.0, 0.0), m, out);
  EXPECT_EQ(out(0, 0), cplx(-1.0, -1.0));
  EXPECT_EQ(out(0, 1), cplx(-2.0, 0.0));

  numerics::add_sub_mat(false, 2, m, m, out);
  EXPECT_EQ(max_diff(out, CMatrix(2)), 0.0);
  numerics::add_sub_mat(true, 2, m, m, out);
  EXPECT_EQ(out(1, 1), cplx(0.0, -8.0));

  numerics::diag_mul_mat(2, {cplx(0.0, 1.0), 2.0}, m, out);  // rows scaled
  EXPECT_EQ(out(0, 0), cplx(-1.0, 1.0));
  EXPECT_EQ(out(0, 1), cplx(0.0, 2.0));
  EXPECT_EQ(out(1, 0), cplx(6.0, 0.0));

  numerics::lin_comb_mat(2, 2.0, -1.0, m, identity(2), out);
  EXPECT_EQ(out(0, 0), cplx(1.0, 2.0));
  EXPECT_EQ(out(1, 0), cplx(6.0, 0.0));

  numerics::scalar_mat(2, out, cplx(2.0, -1.0));
  EXPECT_EQ(out(0, 0), cplx(2.0, -1.0));
  EXPECT_EQ(out(1, 1), cplx(2.0, -1.0));
  EXPECT_EQ(out(0, 1), cplx(0.0, 0.0));

  CMatrix s = m;
  numerics::scale_mat(2, s, -0.5);
  EXPECT_EQ(s(0, 0), cplx(-0.5, -0.5));
  numerics::neg_mat(2, s);
  EXPECT_EQ(s(1, 1), cplx(0.0, -2.0));
  numerics::copy_mat(2, s, m);
  EXPECT_EQ(max_diff(s, m), 0.0);

  numerics::CVector v(3, 9.0);
  numerics::copy_vec(2, v, {1.0, 2.0, 3.0});
  EXPECT_EQ(v, (numerics::CVector{1.0, 2.0, 9.0}));
  cplx e;
  numerics::vec_elem(1, 12345, v, e);
  EXPECT_EQ(e, cplx(2.0, 0.0));

  // n = 0 writes nothing.
  const CMatrix m0 = m;
  numerics::scale_mat(0, m, 3.0);
  numerics::neg_mat(0, m);
  numerics::shift_mat(true, 0, 1.0, m0, m);
  EXPECT_EQ(max_diff(m, m0), 0.0);
}

TEST(InvFact, Values) {
  EXPECT_EQ(numerics::inv_fact(0), 1.0);
  EXPECT_EQ(numerics::inv_fact(-3), 1.0);
  EXPECT_DOUBLE_EQ(numerics::inv_fact(5), 1.0 / 120.0);
  EXPECT_DOUBLE_EQ(numerics::inv_fact(20), 1.0 / 2432902008176640000.0);
}

TEST(NormFrob, SinglePrecisionRunningSumInRowOrder) {
  CMatrix m(2);
  m(0, 0) = cplx(3.0, 4.0);
  EXPECT_EQ(numerics::norm_frob(2, m), 5.0f);
  EXPECT_EQ(numerics::norm_frob(0, m), 0.0f);

  // |.|^2 = 2^-24 three times and 1 once. Summed row by row in single precision, the
  // 1 comes second and each small term is lost (ties to even): the norm is exactly 1.
  // A double sum, or one taken column by column, gives the next float above 1.
  const double t = std::ldexp(1.0, -12);
  m(0, 0) = t;
  m(0, 1) = 1.0;
  m(1, 0) = t;
  m(1, 1) = cplx(0.0, t);
  EXPECT_EQ(numerics::norm_frob(2, m), 1.0f);
}

}  // namespace

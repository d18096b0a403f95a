#include "numerics/block_diag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "numerics/lapack.h"
#include "numerics/recursion.h"

namespace {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;

const double kFloor = 1.000000013351432e-10;

CVector random_blk(int n, std::mt19937& gen, cplx shift = 0.0) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  CVector V(4 * n);
  for (cplx& v : V) v = cplx(u(gen), u(gen));
  // A shift on d11 and d22 keeps the determinants away from zero.
  for (int i = 0; i < n; ++i) {
    V[i] += shift;
    V[3 * n + i] += shift;
  }
  return V;
}

CMatrix random_full(int m, std::mt19937& gen) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  CMatrix Q(m);
  for (std::size_t k = 0; k < Q.size(); ++k) Q.data()[k] = cplx(u(gen), u(gen));
  return Q;
}

// The full matrix of order 2n that a block-diagonal vector stands for.
CMatrix full(int n, const CVector& V) {
  CMatrix Q(2 * n);
  for (int i = 0; i < n; ++i) {
    Q(i, i) = V[i];
    Q(i, n + i) = V[n + i];
    Q(n + i, i) = V[2 * n + i];
    Q(n + i, n + i) = V[3 * n + i];
  }
  return Q;
}

CVector bd(int n, const CMatrix& Q) {
  CVector V(4 * n);
  for (int i = 0; i < n; ++i) {
    V[i] = Q(i, i);
    V[n + i] = Q(i, n + i);
    V[2 * n + i] = Q(n + i, i);
    V[3 * n + i] = Q(n + i, n + i);
  }
  return V;
}

bool in_blocks(int n, int i, int j) { return i % n == j % n; }

double max_diff(const CMatrix& A, const CMatrix& B) {
  double d = 0.0;
  for (std::size_t k = 0; k < A.size(); ++k) d = std::max(d, std::abs(A.data()[k] - B.data()[k]));
  return d;
}

CMatrix product(const CMatrix& A, const CMatrix& B) {
  CMatrix C(A.order());
  numerics::lapack::gemm(A, B, C);
  return C;
}

// One order per guard case.
TEST(BlockDiag, InverseAndDeterminantGuard) {
  const int n = 5;
  const cplx a(1e-10, 1e-10);
  // d11, d12, d21, d22 of each order
  const cplx blocks[n][4] = {
      {1, 0, 0, 1},      // identity: unchanged
      {1, 1, 1, 1},      // determinant 0: replaced
      {2e-10, 0, 0, 1},  // determinant 2e-10: used as it is
      {a, 0, 0, 1},      // determinant 1e-10 + 1e-10 i: replaced
      {1e-10, 0, 0, 1},  // determinant 1e-10: the bound is inclusive
  };
  CVector V(4 * n);
  for (int i = 0; i < n; ++i)
    for (int b = 0; b < 4; ++b) V[b * n + i] = blocks[i][b];
  int info = -1;
  numerics::blk_inv(n, V, info);
  EXPECT_EQ(info, 0);
  const cplx expected[n][4] = {
      {1, 0, 0, 1},
      {1 / kFloor, -1 / kFloor, -1 / kFloor, 1 / kFloor},
      {1 / 2e-10, 0, 0, 2e-10 / 2e-10},
      {1 / kFloor, 0, 0, a / kFloor},
      {1 / kFloor, 0, 0, 1e-10 / kFloor},
  };
  for (int i = 0; i < n; ++i)
    for (int b = 0; b < 4; ++b) {
      EXPECT_NEAR(V[b * n + i].real(), expected[i][b].real(), 1e-15 * std::abs(expected[i][b]))
          << "order " << i << " element " << b;
      EXPECT_NEAR(V[b * n + i].imag(), expected[i][b].imag(), 1e-15 * std::abs(expected[i][b]))
          << "order " << i << " element " << b;
    }

  // A regular vector times its inverse is the identity.
  std::mt19937 gen(1);
  const CVector P = random_blk(5, gen, 2.0);
  CVector Pi = P;
  numerics::blk_inv(5, Pi, info);
  CMatrix I;
  numerics::blk_mul_to_full(5, P, Pi, I);
  CMatrix E(10);
  E.set_identity();
  EXPECT_LT(max_diff(I, E), 1e-14);
}

// Every product equals the dense product of the matrices the vectors stand for.
TEST(BlockDiag, ProductsMatchDenseProducts) {
  const int n = 5;
  std::mt19937 gen(2);
  const CVector P = random_blk(n, gen), V = random_blk(n, gen);
  const CMatrix Q = random_full(2 * n, gen);
  const CMatrix FP = full(n, P), FV = full(n, V), FQ = full(n, bd(n, Q));
  // FQ keeps only bd(Q): the products must ignore the rest of Q.

  CVector sum;
  numerics::blk_add(n, P, V, sum);
  for (int k = 0; k < 4 * n; ++k) EXPECT_EQ(sum[k], P[k] + V[k]);

  CMatrix out = random_full(2 * n, gen);
  numerics::blk_mul_to_full(n, P, V, out);
  EXPECT_LT(max_diff(out, product(FP, FV)), 1e-15);

  CVector w;
  numerics::blk_mul_blk_full(n, V, Q, w);
  EXPECT_LT(max_diff(full(n, w), product(FV, FQ)), 1e-15);
  numerics::blk_mul_full_blk(n, Q, V, w);
  EXPECT_LT(max_diff(full(n, w), product(FQ, FV)), 1e-15);

  // blk_mul_full writes only the block-diagonal part of its output.
  const CMatrix before = random_full(2 * n, gen);
  out = before;
  numerics::blk_mul_full(n, Q, V, out);
  const CMatrix QV = product(FQ, FV);
  for (int j = 0; j < 2 * n; ++j)
    for (int i = 0; i < 2 * n; ++i)
      if (in_blocks(n, i, j))
        EXPECT_LT(std::abs(out(i, j) - QV(i, j)), 1e-15);
      else
        EXPECT_EQ(out(i, j), before(i, j));

  // With the identity vector the output takes bd(Q) and nothing else changes.
  CVector Id(4 * n);
  for (int i = 0; i < n; ++i) Id[i] = Id[3 * n + i] = 1.0;
  out = before;
  numerics::blk_mul_full(n, Q, Id, out);
  EXPECT_EQ(bd(n, out), bd(n, Q));
  numerics::blk_mul_to_full(n, Id, Id, out);
  CMatrix E(2 * n);
  E.set_identity();
  EXPECT_EQ(max_diff(out, E), 0.0);

  // 2 x 2 product, column by column, also into one of its operands.
  numerics::Mat2 M = {1.0, 2.0, 3.0, 4.0}, N = {5.0, 6.0, 7.0, 8.0}, R;
  numerics::mul_2x2(M, N, R);
  EXPECT_EQ(R, (numerics::Mat2{23.0, 34.0, 31.0, 46.0}));
  numerics::mul_2x2(M, N, M);
  EXPECT_EQ(M, R);
}

struct Modes {
  CVector A2, A1, B2, B1;
};

Modes random_modes(int n, std::mt19937& gen) {
  return {random_blk(n, gen, 2.0), random_blk(n, gen, 2.0), random_blk(n, gen),
          random_blk(n, gen, cplx(0.0, 3.0))};
}

TEST(BlockDiag, RecursionStepsMatchTheGeneralSteps) {
  const int n = 4, m = 2 * n;
  std::mt19937 gen(3);
  const Modes md = random_modes(n, gen);
  const CMatrix C0 = full(n, random_blk(n, gen)), D0 = full(n, random_blk(n, gen));

  CMatrix Cb = C0, Db = D0, Cf = C0, Df = D0;
  numerics::blk_stack_fwd_gen(md.A2, md.A1, md.B2, md.B1, Cb, Db, n);
  numerics::rt_link_gen(full(n, md.A2), full(n, md.A1), full(n, md.B2), full(n, md.B1), Cf, Df,
                        m);
  EXPECT_LT(max_diff(Cb, Cf), 1e-13);
  EXPECT_LT(max_diff(Db, Df), 1e-13);

  // The inverse step from the same field-form state, and back to where it started.
  CMatrix Cg = Cb, Dg = Db;
  numerics::blk_stack_bwd_gen(md.A2, md.A1, md.B2, md.B1, Cb, Db, n);
  numerics::rti_link_gen(full(n, md.A2), full(n, md.A1), full(n, md.B2), full(n, md.B1), Cg, Dg,
                         m);
  EXPECT_LT(max_diff(Cb, Cg), 1e-13);
  EXPECT_LT(max_diff(Db, Dg), 1e-13);
  EXPECT_LT(max_diff(Cb, C0), 1e-13);
  EXPECT_LT(max_diff(Db, D0), 1e-13);
}

// Elements outside the blocks: those of C are ignored and cleared, those of D kept.
TEST(BlockDiag, RecursionStepsLeaveTheRestOfTheState) {
  const int n = 3, m = 2 * n;
  std::mt19937 gen(4);
  const Modes md = random_modes(n, gen);
  const CVector c = random_blk(n, gen), d = random_blk(n, gen);
  const CMatrix noiseC = random_full(m, gen), noiseD = random_full(m, gen);
  CMatrix C = noiseC, D = noiseD;
  for (int i = 0; i < n; ++i)
    for (int b = 0; b < 4; ++b) {
      const int r = i + (b / 2) * n, s = i + (b % 2) * n;
      C(r, s) = c[b * n + i];
      D(r, s) = d[b * n + i];
    }
  CMatrix Cc = full(n, c), Dc = full(n, d);
  for (auto step : {numerics::blk_stack_fwd_gen, numerics::blk_stack_bwd_gen}) {
    CMatrix Cn = C, Dn = D, Cr = Cc, Dr = Dc;
    step(md.A2, md.A1, md.B2, md.B1, Cn, Dn, n);
    step(md.A2, md.A1, md.B2, md.B1, Cr, Dr, n);
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) {
        EXPECT_EQ(Cn(i, j), Cr(i, j));
        EXPECT_EQ(Dn(i, j), in_blocks(n, i, j) ? Dr(i, j) : noiseD(i, j));
      }
  }
}

// ---------------------------------------------------------------------------------
// The unguarded forms: equal to the general steps with the full matrices of the blocks.

struct GenStep {
  const char* name;
  bool forward;
};

void general_step(bool forward, int n, const Modes& md, CMatrix& C, CMatrix& D) {
  const CMatrix A2 = full(n, md.A2), A1 = full(n, md.A1), B2 = full(n, md.B2),
                B1 = full(n, md.B1);
  if (forward)
    numerics::rt_link_gen(A2, A1, B2, B1, C, D, 2 * n);
  else
    numerics::rti_link_gen(A2, A1, B2, B1, C, D, 2 * n);
}

TEST(BlockModeSteps, FullStateStepsEqualTheGeneralSteps) {
  const int n = 5, m = 2 * n;
  std::mt19937 gen(7);
  const Modes md = random_modes(n, gen);
  CMatrix C0 = random_full(m, gen);
  for (int i = 0; i < m; ++i) C0(i, i) += 1.5;
  const CMatrix D0 = random_full(m, gen);
  numerics::Workspace ws;
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "rt_link_blk" : "rti_link_blk");
    CMatrix C = C0, D = D0, Cg = C0, Dg = D0;
    if (forward)
      numerics::rt_link_blk(md.A2, md.A1, md.B2, md.B1, C, D, n, &ws);
    else
      numerics::rti_link_blk(md.A2, md.A1, md.B2, md.B1, C, D, n, &ws);
    general_step(forward, n, md, Cg, Dg);
    EXPECT_LT(max_diff(C, Cg), 1e-12);
    EXPECT_LT(max_diff(D, Dg), 1e-12);
  }
  // The inverse step undoes the forward step.
  CMatrix C = C0, D = D0;
  numerics::rt_link_blk(md.A2, md.A1, md.B2, md.B1, C, D, n, &ws);
  numerics::rti_link_blk(md.A2, md.A1, md.B2, md.B1, C, D, n, &ws);
  EXPECT_LT(max_diff(C, C0), 1e-12);
  EXPECT_LT(max_diff(D, D0), 1e-12);
}

TEST(BlockModeSteps, InverseStepFormsTheAskedColumnsAlone) {
  const int n = 4, m = 2 * n;
  std::mt19937 gen(8);
  const Modes md = random_modes(n, gen);
  CMatrix C0 = random_full(m, gen);
  for (int i = 0; i < m; ++i) C0(i, i) += 1.5;
  const CMatrix D0 = random_full(m, gen);
  CMatrix Cf = C0, Df = D0, C = C0, D = D0;
  numerics::rti_link_blk(md.A2, md.A1, md.B2, md.B1, Cf, Df, n);
  const numerics::IVector cols{1, n + 1};
  numerics::rti_link_blk(md.A2, md.A1, md.B2, md.B1, C, D, n, nullptr, &cols);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) {
      if (j == 1 || j == n + 1) {
        EXPECT_LT(std::abs(C(i, j) - Cf(i, j)), 1e-13);
        EXPECT_LT(std::abs(D(i, j) - Df(i, j)), 1e-13);
      } else {
        EXPECT_TRUE(std::isnan(C(i, j).real()) && std::isnan(D(i, j).imag()));
      }
    }
}

TEST(BlockModeSteps, BlockStateStepsEqualTheGeneralStepsAndKeepTheRest) {
  const int n = 4;
  std::mt19937 gen(9);
  const Modes md = random_modes(n, gen);
  const CMatrix C0 = full(n, random_blk(n, gen)), D0 = full(n, random_blk(n, gen));
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "rt_link_blk_diag" : "rti_link_blk_diag");
    CMatrix C = C0, D = D0, Cg = C0, Dg = D0;
    // Elements outside the blocks are neither read nor written.
    C(0, 1) = D(2, 0) = cplx(7.0, 7.0);
    if (forward)
      numerics::rt_link_blk_diag(md.A2, md.A1, md.B2, md.B1, C, D, n);
    else
      numerics::rti_link_blk_diag(md.A2, md.A1, md.B2, md.B1, C, D, n);
    general_step(forward, n, md, Cg, Dg);
    EXPECT_EQ(C(0, 1), cplx(7.0, 7.0));
    EXPECT_EQ(D(2, 0), cplx(7.0, 7.0));
    C(0, 1) = Cg(0, 1);
    D(2, 0) = Dg(2, 0);
    EXPECT_LT(max_diff(C, Cg), 1e-12);
    EXPECT_LT(max_diff(D, Dg), 1e-12);
  }
}

// No determinant guard: a block whose determinant is tiny but not zero is inverted as
// it is (the guarded form would replace it), a singular one gives non-finite values.
TEST(BlockModeSteps, BlockStateStepsInvertSmallDeterminantsAsTheyAre) {
  const int n = 1;
  // A1 C + A2 = diag(1e-6, 1e-6) with C = 0: determinant 1e-12.
  const CVector A2{1e-6, 0.0, 0.0, 1e-6}, A1{1.0, 0.0, 0.0, 1.0}, B2{1.0, 2.0, 3.0, 4.0},
      B1{1.0, 0.0, 0.0, 1.0};
  CMatrix C(2), D(2);
  D.set_identity();
  numerics::rt_link_blk_diag(A2, A1, B2, B1, C, D, n);
  EXPECT_NEAR(D(0, 0).real(), 1e6, 1e-4);
  EXPECT_NEAR(C(1, 0).real(), 3e6, 1e-3);
  const CVector Z{0.0, 0.0, 0.0, 0.0};
  CMatrix C2(2), D2(2);
  D2.set_identity();
  numerics::rt_link_blk_diag(Z, Z, B2, B1, C2, D2, n);
  EXPECT_FALSE(std::isfinite(D2(0, 0).real()) && std::isfinite(D2(0, 0).imag()));
}

TEST(BlockModeSteps, ProductsWithAFullMatrix) {
  const int n = 3, m = 2 * n;
  std::mt19937 gen(10);
  const CVector V = random_blk(n, gen);
  const CMatrix Q = random_full(m, gen);
  CMatrix out(m), ref;
  numerics::full_times_blk(n, Q, V, out);
  EXPECT_LT(max_diff(out, product(Q, full(n, V))), 1e-14);
  numerics::blk_times_full(n, V, Q, out);
  EXPECT_LT(max_diff(out, product(full(n, V), Q)), 1e-14);
  // Into the full operand itself.
  CMatrix R = Q;
  numerics::full_times_blk(n, R, V, R);
  EXPECT_LT(max_diff(R, product(Q, full(n, V))), 1e-14);
  R = Q;
  numerics::blk_times_full(n, V, R, R);
  EXPECT_LT(max_diff(R, product(full(n, V), Q)), 1e-14);
  numerics::blk_to_full(n, V, ref);
  EXPECT_EQ(max_diff(ref, full(n, V)), 0.0);
}

}  // namespace

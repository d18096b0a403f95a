/*
 * Checks routines that reorder eigenvalues W and must carry the eigenvector columns of VR along.
 * The worked examples run them through one Ordering signature, with by_abs, by_re_im and pair
 * adapting those that take extra arguments. Column j of VR is tagged with W[j] beforehand, so a
 * column left behind no longer matches afterwards. The index routines and the residual are checked
 * on small hand-computed inputs.
 */
#include "numerics/mode_orderings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "numerics/tests/tagged_modes.h"

namespace {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics::IVector;
using numerics::RVector;
using numerics_test::expect_columns_follow;
using numerics_test::tagged_columns;

using Ordering = std::function<void(int, CVector&, CMatrix&)>;

// a goes in empty and must come back holding the moduli in ascending order, although W is laid out
// from the middle: moduli 4, 1, 3, 2 end up as 4, 2, 1, 3.
void by_abs(int n, CVector& W, CMatrix& VR) {
  CVector Wt;
  RVector a;
  CMatrix VRt;
  numerics::sort_modes_abs(n, W, Wt, VR, a, VRt);
  for (int i = 1; i < n; ++i) EXPECT_LE(a[i - 1], a[i]);
}

// Runs sort_modes_re_im and checks that W2 (a tagged copy of W) moved the same way.
void by_re_im(int n, CVector& W, CMatrix& VR) {
  CVector W2(n), t1, t2;
  // Doubling is exact in binary floating point, so the check after the sort can demand equality.
  for (int i = 0; i < n; ++i) W2[i] = 2.0 * W[i];
  CMatrix VRt;
  RVector a;
  numerics::sort_modes_re_im(n, W2, t1, VR, W, t2, VRt, a);
  for (int i = 0; i < n; ++i) EXPECT_EQ(W2[i], 2.0 * W[i]);
}

// The sizes are captured by value because the lambda runs after pair has returned.
Ordering pair(int nc, int nr) {
  return [=](int n, CVector& W, CMatrix& VR) { numerics::pair_modes(n, nc, nr, W, VR); };
}

TEST(ModeOrderings, WorkedExamples) {
  const cplx X = 2.0, D1(0, 1), D2 = -1.0;
  const double f = 1.000000013351432e-10;
  struct Case {
    const char* what;
    Ordering order;
    CVector in, out;
  };
  // In the two and two pairing, the first half takes one member of each pair and the second half
  // the partners in the same order: 1-i and -1, then 1+i and 1.
  const Case cases[] = {
      {"imag: ascending, second half reversed", numerics::sort_modes_imag,
       {{1, 4}, {2, -1}, {3, 2}, 4}, {{2, -1}, 4, {1, 4}, {3, 2}}},
      {"imag: odd N exchanges N/2 and N-1", numerics::sort_modes_imag,
       {{0, 3}, {0, 1}, {0, 2}, {0, 5}, {0, 4}}, {{0, 1}, {0, 2}, {0, 5}, {0, 4}, {0, 3}}},
      {"swap halves", numerics::swap_halves, {1, 2, 3, 4}, {3, 4, 1, 2}},
      {"swap halves, odd N: the last stays", numerics::swap_halves, {1, 2, 3, 4, 5},
       {3, 4, 1, 2, 5}},
      {"abs: middle-out", by_abs, {4, {0, 1}, -3, {0, 2}}, {4, {0, 2}, {0, 1}, -3}},
      {"abs: ties, odd N", by_abs, {X, D1, D2}, {D1, D2, X}},
      {"re_im: Im-sorted tail", by_re_im, {1, 3, {-1, 2}, {-1, -5}}, {{-1, 2}, 1, 3, {-1, -5}}},
      {"re_im: Re at the floor is no tail", by_re_im, {2, {5, 1}, {f, -1}, {f, 3}},
       {{f, -1}, 2, {5, 1}, {f, 3}}},
      {"pair: two and two", pair(2, 2), {{1, -1}, {1, 1}, -1, 1}, {{1, -1}, -1, {1, 1}, 1}},
      {"pair: odd groups lose nothing", pair(3, 1), {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"pair: sizes not adding up to N", pair(3, 3), {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.in.size());
    CVector W = c.in;
    CMatrix VR = tagged_columns(W);
    c.order(n, W, VR);
    EXPECT_EQ(W, c.out) << c.what;
    EXPECT_EQ(VR.order(), n);
    expect_columns_follow(W, VR, c.what);
  }
}

TEST(ModeOrderings, IndexRoutines) {
  RVector y;
  IVector p;
  numerics::sort_real_idx(4, {3, 1, 2, 1}, y, p);
  EXPECT_EQ(y, (RVector{1, 1, 2, 3}));
  // p[i] is the input position of y[i]. Equal keys keep their input order, so the two 1s give 1,
  // then 3.
  EXPECT_EQ(p, (IVector{1, 3, 2, 0}));

  RVector x;
  numerics::split_re_im(4, {{1, 2}, {3, 4}}, x, p);
  EXPECT_EQ(x, (RVector{1, 3, 2, 4}));
  // p refers to the interleaved layout Re, Im, Re, Im: the real parts sit at 0 and 2, the
  // imaginary parts at 1 and 3.
  EXPECT_EQ(p, (IVector{0, 2, 1, 3}));
  // Odd count: the last entry is an empty slot that stays in place.
  x.assign(5, 9.0);
  // The stale 9s show that the last slot is really written, with 0 in x and its own index in p.
  p.assign(5, 9);
  numerics::split_re_im(5, {{1, 2}, {3, 4}}, x, p);
  EXPECT_EQ(x, (RVector{1, 3, 2, 4, 0}));
  EXPECT_EQ(p, (IVector{0, 2, 1, 3, 4}));
}

TEST(ModeOrderings, EigResidual) {
  CMatrix A(2), V(2), R;
  A(0, 0) = 2.0;
  A(0, 1) = cplx(1, 1);
  A(1, 1) = 3.0;
  V(0, 0) = 1.0;
  V(0, 1) = cplx(1, 1);
  V(1, 1) = 1.0;
  // Column 1 is v = (1+i, 1), and A v = (3+3i, 3) = 3v, so the residual vanishes exactly.
  numerics::eig_residual(2, A, V, {2.0, 3.0}, R);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) EXPECT_EQ(R(i, j), 0.0) << i << " " << j;
  // With 4 in place of 3, column 1 becomes A v - 4v = -v, which also fixes the sign of the
  // residual.
  numerics::eig_residual(2, A, V, {2.0, 4.0}, R);
  EXPECT_EQ(R(0, 1), cplx(-1, -1));
  EXPECT_EQ(R(1, 1), -1.0);
  EXPECT_EQ(R(0, 0), 0.0);
}

}  // namespace

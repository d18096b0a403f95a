/*
 * Reduces matrix algebra on pairs of orders to 2 x 2 arithmetic: the four numbers of one order are
 * gathered into a small struct, combined by value and scattered back. The recursion steps build
 * the matrix to be inverted from the incoming C before C is overwritten. Forward steps then apply
 * that inverse to both C and D, while inverse steps find the new C first and use it to update D.
 * The steps on a full state work on whole columns, solve with LU factors and keep their
 * intermediates in a workspace.
 */
#include "numerics/block_diag.h"

#include <cmath>
#include <cstddef>

#include "numerics/lapack.h"
#include "numerics/matrix_ops.h"
#include "numerics/recursion.h"

namespace numerics {

namespace {

// The 2 x 2 matrix of one order.
struct Blk {
  // Row by row, whereas Mat2 runs column by column; the brace initialisers below depend on this
  // order.
  cplx a11, a12, a21, a22;
};

// With n = 3 and i = 1 the elements are V[1], V[4], V[7] and V[10]. The result is a copy, which is
// what lets a later put write over the same vector.
Blk get(const CVector& V, int n, int i) {
  return {V[i], V[n + i], V[2 * n + i], V[3 * n + i]};
}

void put(CVector& V, int n, int i, const Blk& b) {
  V[i] = b.a11;
  V[n + i] = b.a12;
  V[2 * n + i] = b.a21;
  V[3 * n + i] = b.a22;
}

Blk get(const CMatrix& Q, int n, int i) {
  return {Q(i, i), Q(i, n + i), Q(n + i, i), Q(n + i, n + i)};
}

void put(CMatrix& Q, int n, int i, const Blk& b) {
  Q(i, i) = b.a11;
  Q(i, n + i) = b.a12;
  Q(n + i, i) = b.a21;
  Q(n + i, n + i) = b.a22;
}

Blk mul(const Blk& P, const Blk& Q) {
  return {P.a11 * Q.a11 + P.a12 * Q.a21, P.a11 * Q.a12 + P.a12 * Q.a22,
          P.a21 * Q.a11 + P.a22 * Q.a21, P.a21 * Q.a12 + P.a22 * Q.a22};
}

Blk add(const Blk& P, const Blk& Q) {
  return {P.a11 + Q.a11, P.a12 + Q.a12, P.a21 + Q.a21, P.a22 + Q.a22};
}

Blk sub(const Blk& P, const Blk& Q) {
  return {P.a11 - Q.a11, P.a12 - Q.a12, P.a21 - Q.a21, P.a22 - Q.a22};
}

// Inverse by the adjugate. A determinant with both parts within 1e-10 becomes the
// single-precision 1e-10 widened to double, so a singular order gives large finite
// elements instead of infinities.
Blk inv(const Blk& b) {
  cplx det = b.a11 * b.a22 - b.a21 * b.a12;
  // Both parts must be small: a determinant of 1e-9i is kept. For 1e-6 times the unit matrix the
  // determinant 1e-12 is replaced, so the diagonal of the result is about 1e4, not the true 1e6.
  if (std::abs(det.real()) <= 1e-10 && std::abs(det.imag()) <= 1e-10)
    det = cplx(static_cast<double>(1e-10f), 0.0);
  return {b.a22 / det, -b.a12 / det, -b.a21 / det, b.a11 / det};
}

// Inverse by the adjugate, the determinant used as it is.
Blk inv_exact(const Blk& b) {
  const cplx det = b.a11 * b.a22 - b.a21 * b.a12;
  return {b.a22 / det, -b.a12 / det, -b.a21 / det, b.a11 / det};
}

// The block with exact zeros as +0 (positive_zeros of numerics/matrix_ops.h).
Blk positive_zeros(const Blk& b) {
  // Adding +0 turns -0 into +0 and leaves other values as they are.
  const cplx z(0.0, 0.0);
  return {b.a11 + z, b.a12 + z, b.a21 + z, b.a22 + z};
}

// Q := Q + V on the block-diagonal elements.
void add_blk(int n, CMatrix& Q, const CVector& V) {
  for (int i = 0; i < n; ++i) put(Q, n, i, add(get(Q, n, i), get(V, n, i)));
}

// Callers write only the 4n block-diagonal elements afterwards, so whatever else the matrix held
// has to be gone by then.
void clear_full(int n, CMatrix& Q) {
  if (Q.order() != 2 * n)
    Q.resize(2 * n);
  else
    Q.fill(cplx(0.0, 0.0));
}

// Grows only: a longer vector keeps its length and its tail past 4n. A negative n would convert to
// a huge size, so callers return on n <= 0 first.
void fit(int n, CVector& V) {
  const std::size_t len = 4 * static_cast<std::size_t>(n);
  if (V.size() < len) V.resize(len);
}

}  // namespace

void blk_inv(int n, CVector& V, int& info) {
  info = 0;
  for (int i = 0; i < n; ++i) put(V, n, i, inv(get(V, n, i)));
}

void blk_add(int n, const CVector& V1, const CVector& V2, CVector& out) {
  if (n <= 0) return;
  fit(n, out);
  for (int i = 0; i < n; ++i) put(out, n, i, add(get(V1, n, i), get(V2, n, i)));
}

void blk_mul_to_full(int n, const CVector& V1, const CVector& V2, CMatrix& out) {
  if (n <= 0) return;
  clear_full(n, out);
  for (int i = 0; i < n; ++i) put(out, n, i, mul(get(V1, n, i), get(V2, n, i)));
}

// Neither sizes nor clears out, which must already have order 2n.
void blk_mul_full(int n, const CMatrix& Q, const CVector& V, CMatrix& out) {
  for (int i = 0; i < n; ++i) put(out, n, i, mul(get(Q, n, i), get(V, n, i)));
}

void blk_mul_blk_full(int n, const CVector& V, const CMatrix& Q, CVector& out) {
  if (n <= 0) return;
  fit(n, out);
  for (int i = 0; i < n; ++i) put(out, n, i, mul(get(V, n, i), get(Q, n, i)));
}

void blk_mul_full_blk(int n, const CMatrix& Q, const CVector& V, CVector& out) {
  if (n <= 0) return;
  fit(n, out);
  for (int i = 0; i < n; ++i) put(out, n, i, mul(get(Q, n, i), get(V, n, i)));
}

void mul_2x2(const Mat2& M, const Mat2& N, Mat2& out) {
  // The middle two indices swap because Mat2 stores m21 before m12. The product is complete in r
  // before out is assigned, so out can be M or N.
  const Blk r = mul({M[0], M[2], M[1], M[3]}, {N[0], N[2], N[1], N[3]});
  out = {r.a11, r.a21, r.a12, r.a22};
}

// Each order's new state depends only on that order's old one, so the new bd(C) is
// gathered first and written after C is cleared; bd(D) is updated in place.
void blk_stack_fwd_gen(const CVector& A2, const CVector& A1, const CVector& B2,
                       const CVector& B1, CMatrix& C, CMatrix& D, int n) {
  if (n <= 0) return;
  CVector Cn(4 * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const Blk c = get(C, n, i);
    const Blk w1 = inv(add(mul(get(A1, n, i), c), get(A2, n, i)));
    const Blk w2 = add(mul(get(B1, n, i), c), get(B2, n, i));
    put(Cn, n, i, mul(w2, w1));
    put(D, n, i, mul(get(D, n, i), w1));
  }
  // Clearing has to wait until the loop above has read each order of the old C.
  C.fill(cplx(0.0, 0.0));
  for (int i = 0; i < n; ++i) put(C, n, i, get(Cn, n, i));
}

void blk_stack_bwd_gen(const CVector& A2, const CVector& A1, const CVector& B2,
                       const CVector& B1, CMatrix& C, CMatrix& D, int n) {
  if (n <= 0) return;
  CVector Cn(4 * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const Blk c = get(C, n, i);
    const Blk w1 = inv(sub(get(B1, n, i), mul(c, get(A1, n, i))));
    const Blk w2 = sub(mul(c, get(A2, n, i)), get(B2, n, i));
    const Blk cn = mul(w1, w2);
    put(Cn, n, i, cn);
    // Uses cn, the new C of this order, because D's factor is defined with the updated state.
    put(D, n, i, mul(get(D, n, i), add(mul(get(A1, n, i), cn), get(A2, n, i))));
  }
  C.fill(cplx(0.0, 0.0));
  for (int i = 0; i < n; ++i) put(C, n, i, get(Cn, n, i));
}

void blk_to_full(int n, const CVector& V, CMatrix& M) {
  if (n <= 0) return;
  clear_full(n, M);
  for (int i = 0; i < n; ++i) put(M, n, i, get(V, n, i));
}

void full_times_blk(int n, const CMatrix& Q, const CVector& V, CMatrix& out) {
  const int m = 2 * n;
  for (int i = 0; i < n; ++i) {
    const Blk v = get(V, n, i);
    const cplx* qa = Q.col(i);
    const cplx* qb = Q.col(n + i);
    cplx* oa = out.col(i);
    cplx* ob = out.col(n + i);
    for (int r = 0; r < m; ++r) {
      // Both elements are copied before either is written, since oa and ob are the same columns as
      // qa and qb when out is Q. Columns i and n + i depend on no other column, so the order of
      // the outer loop is free.
      const cplx a = qa[r], b = qb[r];
      oa[r] = a * v.a11 + b * v.a21;
      ob[r] = a * v.a12 + b * v.a22;
    }
  }
}

void blk_times_full(int n, const CVector& V, const CMatrix& Q, CMatrix& out) {
  const int m = 2 * n;
  for (int c = 0; c < m; ++c) {
    const cplx* q = Q.col(c);
    cplx* o = out.col(c);
    for (int i = 0; i < n; ++i) {
      // Copies again allow out to be Q: rows i and n + i of a column are replaced together from
      // their old values.
      const cplx a = q[i], b = q[n + i];
      o[i] = V[i] * a + V[n + i] * b;
      o[n + i] = V[2 * n + i] * a + V[3 * n + i] * b;
    }
  }
}

void rt_link_blk(const CVector& A2, const CVector& A1, const CVector& B2, const CVector& B1,
                 CMatrix& C, CMatrix& D, int n, Workspace* ws) {
  if (n <= 0) return;
  const int m = 2 * n;
  Workspace local;
  Workspace& w = use(ws, local);
  // W := A1 C + A2, factorised; then C := (B1 C + B2) W^-1, D := D W^-1.
  CMatrix& W = scratch(w.lu, m);
  // W needs the old C, so it is formed and factorised before C is overwritten by the numerator B1
  // C + B2.
  blk_times_full(n, A1, C, W);
  add_blk(n, W, A2);
  lu_factor(m, W, w.ipiv);
  blk_times_full(n, B1, C, C);
  add_blk(n, C, B2);
  cplx* T = room(w.trans, static_cast<std::size_t>(m) * m);
  // One factorisation serves both solves; T is m x m scratch shared by them.
  lu_solve_right(m, W, w.ipiv, C, T);
  lu_solve_right(m, W, w.ipiv, D, T);
}

void rti_link_blk(const CVector& A2, const CVector& A1, const CVector& B2, const CVector& B1,
                  CMatrix& C, CMatrix& D, int n, Workspace* ws, const IVector* cols) {
  if (n <= 0) return;
  const int m = 2 * n;
  const std::size_t mm = static_cast<std::size_t>(m) * m;
  Workspace local;
  Workspace& w = use(ws, local);
  // W := B1 - C A1, factorised.
  CMatrix& W = scratch(w.lu, m);
  full_times_blk(n, C, A1, W);
  cplx* wp = W.data();
  // Subtracting from zero, unlike a unary minus, leaves zero elements as +0.
  for (std::size_t k = 0; k < mm; ++k) wp[k] = cplx(0.0, 0.0) - wp[k];
  add_blk(n, W, B1);
  lu_factor(m, W, w.ipiv);
  // C := C A2 - B2, the right-hand sides.
  full_times_blk(n, C, A2, C);
  // C was overwritten only after W had taken its product with the old C. B2 touches just the 4n
  // block-diagonal elements.
  for (int i = 0; i < n; ++i) put(C, n, i, sub(get(C, n, i), get(B2, n, i)));
  if (cols == nullptr) {
    // C := W^-1 C; D := D (A1 C + A2).
    lu_solve(m, W, w.ipiv, C.data(), m);
    positive_zeros(mm, C.data());
    CMatrix& P = scratch(w.rhs, m);
    blk_times_full(n, A1, C, P);
    add_blk(n, P, A2);
    // The factors in W are spent once C is solved, so W can receive the product; D is an input
    // here and cannot receive it directly.
    lapack::gemm(D, P, W);
    copy_mat(m, D, W);
    return;
  }
  // Column j of the new C is x = W^-1 C e_j; that of the new D is D (A1 x + A2 e_j).
  const int k_cols = static_cast<int>(cols->size());
  const std::size_t ld = static_cast<std::size_t>(m);
  // Solutions are packed: column k of X belongs to column (*cols)[k] of C, and Z below follows the
  // same packing.
  const cplx* X = solve_step_columns(m, *cols, W, w.ipiv, C, w);
  cplx* Z = scratch(w.rhs, m).data();
  for (int k = 0; k < k_cols; ++k) {
    const int j = (*cols)[k];
    const cplx* x = X + k * ld;
    cplx* z = Z + k * ld;
    for (int i = 0; i < n; ++i) {
      z[i] = A1[i] * x[i] + A1[n + i] * x[n + i];
      z[n + i] = A1[2 * n + i] * x[i] + A1[3 * n + i] * x[n + i];
    }
    // Column j of A2: order i = j mod n, first or second member of its pair.
    const int i = j < n ? j : j - n;
    // For n = 3 and j = 4, i is 1 and column 4 of A2 has entries only in rows 1 and 4, namely
    // A2[4] and A2[10].
    z[i] += j < n ? A2[i] : A2[n + i];
    z[n + i] += j < n ? A2[2 * n + i] : A2[3 * n + i];
  }
  // D still holds the old state here, as the products D z require.
  set_step_columns(m, *cols, X, Z, C, D, w);
}

// Scalar example for one order, each matrix a multiple of the unit matrix: A1 = 1, A2 = 2, B1 = 3,
// B2 = 4, C = 2 give w = 1/4, so C becomes 10/4 = 2.5 and D is divided by 4. No temporary vector
// is needed because nothing outside the current order is cleared.
void rt_link_blk_diag(const CVector& A2, const CVector& A1, const CVector& B2,
                      const CVector& B1, CMatrix& C, CMatrix& D, int n) {
  for (int i = 0; i < n; ++i) {
    const Blk c = get(C, n, i);
    const Blk w = inv_exact(add(mul(get(A1, n, i), c), get(A2, n, i)));
    put(C, n, i, positive_zeros(mul(add(mul(get(B1, n, i), c), get(B2, n, i)), w)));
    put(D, n, i, positive_zeros(mul(get(D, n, i), w)));
  }
}

// Undoes the forward step: with the same numbers and C = 2.5, w = 1/(3 - 2.5) = 2 and C returns to
// 2(5 - 4) = 2, after which D is multiplied by 2 + 2 = 4.
void rti_link_blk_diag(const CVector& A2, const CVector& A1, const CVector& B2,
                       const CVector& B1, CMatrix& C, CMatrix& D, int n) {
  for (int i = 0; i < n; ++i) {
    const Blk c = get(C, n, i);
    const Blk w = inv_exact(sub(get(B1, n, i), mul(c, get(A1, n, i))));
    const Blk cn = mul(w, sub(mul(c, get(A2, n, i)), get(B2, n, i)));
    put(C, n, i, positive_zeros(cn));
    put(D, n, i, positive_zeros(mul(get(D, n, i), add(mul(get(A1, n, i), cn), get(A2, n, i)))));
  }
}

}  // namespace numerics

#include "numerics/recursion.h"

#include <cstddef>

#include "numerics/lapack.h"
#include "numerics/matrix_ops.h"

namespace numerics {

namespace {

std::size_t count(int n) { return static_cast<std::size_t>(n) * static_cast<std::size_t>(n); }

// C := alpha A B (ZGEMM 'N','N', beta 0) of order n; C is neither A nor B.
void blas_mul(int n, const CMatrix& A, const CMatrix& B, CMatrix& C, double alpha = 1.0) {
  lapack::zgemm('N', 'N', n, n, n, cplx(alpha, 0.0), A.data(), n, B.data(), n, cplx(0.0, 0.0),
                C.data(), n);
}

// X := X + Y, element by element.
void add_to(int n, CMatrix& X, const CMatrix& Y) {
  cplx* x = X.data();
  const cplx* y = Y.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k) x[k] += y[k];
}

// X := X - Y, element by element.
void sub_from(int n, CMatrix& X, const CMatrix& Y) {
  cplx* x = X.data();
  const cplx* y = Y.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k) x[k] -= y[k];
}

// Admittance of one order: kz for TE, kz / (-eps) for TM.
cplx admittance(bool l_te, cplx kz, cplx eps) { return l_te ? kz : kz / (-eps); }

// The end of a forward step whose inverted matrix is factorised in w.lu: C := C W^-1 and
// D := D W^-1.
void solve_right_both(int n, Workspace& w, CMatrix& C, CMatrix& D) {
  cplx* T = room(w.trans, count(n));
  lu_solve_right(n, w.lu, w.ipiv, C, T);
  lu_solve_right(n, w.lu, w.ipiv, D, T);
}

// The end of an inverse step whose new C stands in w.rhs: C := it, then
// D := D (A1 C + A2).
void finish_inverse(int n, Workspace& w, const CMatrix& A2, const CMatrix& A1, CMatrix& C,
                    CMatrix& D) {
  CMatrix& Y = w.rhs;
  copy_mat(n, C, Y);
  blas_mul(n, A1, C, Y);
  add_to(n, Y, A2);
  blas_mul(n, D, Y, w.lu);
  copy_mat(n, D, w.lu);
}

// C := (s B1 C + B2)(A1 C + A2)^-1 and D := D (A1 C + A2)^-1, s = 1 or -1: the general
// step (s = 1) and the layer step (A1 = A2 = A, B1 = B2 = B, s = -1).
void forward_step(int n, const CMatrix& A2, const CMatrix& A1, const CMatrix& B2,
                  const CMatrix& B1, double s, CMatrix& C, CMatrix& D, Workspace* ws) {
  if (n <= 0) return;
  Workspace local;
  Workspace& w = use(ws, local);
  CMatrix& W = scratch(w.lu, n);
  blas_mul(n, A1, C, W);
  add_to(n, W, A2);
  lu_factor(n, W, w.ipiv);
  CMatrix& Y = scratch(w.rhs, n);
  blas_mul(n, B1, C, Y, s);
  add_to(n, Y, B2);
  copy_mat(n, C, Y);
  solve_right_both(n, w, C, D);
}

// The forward step of a medium of admittances Y: C := diag(Y)(I - C)(I + C)^-1 and
// D := D (I + C)^-1, with LU (order n) and T (n n numbers) as scratch.
void forward_admittance(int n, const CVector& Y, CMatrix& C, CMatrix& D, CMatrix& LU, cplx* T,
                        IVector& ipiv) {
  copy_mat(n, LU, C);
  for (int i = 0; i < n; ++i) LU(i, i) += 1.0;
  lu_factor(n, LU, ipiv);
  cplx* c = C.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k) c[k] = cplx(0.0, 0.0) - c[k];
  for (int i = 0; i < n; ++i) C(i, i) += 1.0;
  lu_solve_right(n, LU, ipiv, C, T);
  for (int j = 0; j < n; ++j) {
    cplx* cj = C.col(j);
    for (int i = 0; i < n; ++i) cj[i] = Y[i] * cj[i];
  }
  lu_solve_right(n, LU, ipiv, D, T);
}

}  // namespace

void rt_link_gen(const CMatrix& A2, const CMatrix& A1, const CMatrix& B2, const CMatrix& B1,
                 CMatrix& C, CMatrix& D, int n, Workspace* ws) {
  forward_step(n, A2, A1, B2, B1, 1.0, C, D, ws);
}

void rt_link_layer(const CMatrix& A, const CMatrix& B, CMatrix& C, CMatrix& D, int n,
                   Workspace* ws) {
  forward_step(n, A, A, B, B, -1.0, C, D, ws);
}

void rt_link_homog(bool /*l_info*/, bool l_te, const CVector& kz, cplx eps, CVector& Y,
                   CMatrix& C, CMatrix& D, CMatrix& W1, CMatrix& W2, int n, Workspace* ws) {
  if (n <= 0) return;
  Workspace local;
  Workspace& w = use(ws, local);
  for (int i = 0; i < n; ++i) Y[i] = admittance(l_te, kz[i], eps);
  forward_admittance(n, Y, C, D, W1, W2.data(), w.ipiv);
}

void rt_link_admittance(const CVector& Y, CMatrix& C, CMatrix& D, int n, Workspace* ws) {
  if (n <= 0) return;
  Workspace local;
  Workspace& w = use(ws, local);
  forward_admittance(n, Y, C, D, scratch(w.lu, n), room(w.trans, count(n)), w.ipiv);
}

void rt_link_homog_diag(bool l_te, const CVector& kz, cplx eps, CMatrix& C, CMatrix& D, int n) {
  for (int i = 0; i < n; ++i) {
    const cplx y = admittance(l_te, kz[i], eps);
    const cplx c = C(i, i);
    const cplx r = 1.0 / (1.0 + c);
    C(i, i) = y * (1.0 - c) * r;
    D(i, i) = D(i, i) * r;
  }
}

void rti_link_gen(const CMatrix& A2, const CMatrix& A1, const CMatrix& B2, const CMatrix& B1,
                  CMatrix& C, CMatrix& D, int n, Workspace* ws) {
  if (n <= 0) return;
  Workspace local;
  Workspace& w = use(ws, local);
  const std::size_t nn = count(n);
  // W := B1 - C A1.
  CMatrix& W = scratch(w.lu, n);
  blas_mul(n, C, A1, W);
  cplx* wp = W.data();
  const cplx* b1 = B1.data();
  for (std::size_t k = 0; k < nn; ++k) wp[k] = b1[k] - wp[k];
  lu_factor(n, W, w.ipiv);
  CMatrix& Y = scratch(w.rhs, n);
  blas_mul(n, C, A2, Y);
  sub_from(n, Y, B2);
  lu_solve(n, W, w.ipiv, Y.data(), n);
  finish_inverse(n, w, A2, A1, C, D);
}

void rti_link_layer(const CMatrix& A, const CMatrix& B, CMatrix& C, CMatrix& D, int n,
                    Workspace* ws) {
  if (n <= 0) return;
  Workspace local;
  Workspace& w = use(ws, local);
  // W := C A + B and Y := B - C A, from one product.
  CMatrix& W = scratch(w.lu, n);
  CMatrix& Y = scratch(w.rhs, n);
  blas_mul(n, C, A, W);
  copy_mat(n, Y, B);
  sub_from(n, Y, W);
  add_to(n, W, B);
  lu_factor(n, W, w.ipiv);
  lu_solve(n, W, w.ipiv, Y.data(), n);
  finish_inverse(n, w, A, A, C, D);
}

void rti_link_homog(bool /*l_info*/, bool l_te, const CVector& kz, cplx eps, CVector& h,
                    CMatrix& C, CMatrix& D, CMatrix& W1, CMatrix& W2, int n, Workspace* ws) {
  if (n <= 0) return;
  Workspace local;
  Workspace& w = use(ws, local);
  for (int i = 0; i < n; ++i) h[i] = l_te ? 0.5 / kz[i] : (0.5 / kz[i]) * (-eps);
  // C := R = diag(h) C.
  for (int j = 0; j < n; ++j) {
    cplx* cj = C.col(j);
    for (int i = 0; i < n; ++i) cj[i] = h[i] * cj[i];
  }
  // W1 := R + I/2, factorised.
  copy_mat(n, W1, C);
  for (int i = 0; i < n; ++i) W1(i, i) += 0.5;
  lu_factor(n, W1, w.ipiv);
  // C := (I/2 - R)(R + I/2)^-1, D := D (R + I/2)^-1.
  cplx* c = C.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k) c[k] = cplx(0.0, 0.0) - c[k];
  for (int i = 0; i < n; ++i) C(i, i) += 0.5;
  lu_solve_right(n, W1, w.ipiv, C, W2.data());
  lu_solve_right(n, W1, w.ipiv, D, W2.data());
}

void rti_link_admittance(const CVector& Y, CMatrix& C, CMatrix& D, int n, Workspace* ws,
                         const IVector* cols) {
  if (n <= 0) return;
  Workspace local;
  Workspace& w = use(ws, local);
  // W := C + diag(Y), factorised.
  CMatrix& W = scratch(w.lu, n);
  copy_mat(n, W, C);
  for (int i = 0; i < n; ++i) W(i, i) += Y[i];
  lu_factor(n, W, w.ipiv);
  // C := diag(Y) - C, the right-hand sides.
  cplx* c = C.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k) c[k] = cplx(0.0, 0.0) - c[k];
  for (int i = 0; i < n; ++i) C(i, i) += Y[i];
  if (cols == nullptr) {
    // C := W^-1 C; D := D (C + I).
    lu_solve(n, W, w.ipiv, C.data(), n);
    positive_zeros(nn, C.data());
    CMatrix& P = scratch(w.rhs, n);
    copy_mat(n, P, C);
    for (int i = 0; i < n; ++i) P(i, i) += 1.0;
    blas_mul(n, D, P, W);
    copy_mat(n, D, W);
    return;
  }
  // Column j of the new C is x = W^-1 C e_j; that of the new D is D (x + e_j).
  const int m = static_cast<int>(cols->size());
  const std::size_t ld = static_cast<std::size_t>(n);
  const cplx* X = solve_step_columns(n, *cols, W, w.ipiv, C, w);
  cplx* Z = scratch(w.rhs, n).data();
  for (int k = 0; k < m; ++k) {
    const int j = (*cols)[k];
    for (int i = 0; i < n; ++i) Z[k * ld + i] = X[k * ld + i];
    Z[k * ld + j] += 1.0;
  }
  set_step_columns(n, *cols, X, Z, C, D, w);
}

void rti_link_homog_diag(bool l_te, const CVector& kz, cplx eps, CMatrix& C, CMatrix& D,
                         int n) {
  for (int i = 0; i < n; ++i) {
    const cplx y = admittance(l_te, kz[i], eps);
    const cplx c = (y - C(i, i)) / (y + C(i, i));
    C(i, i) = c;
    D(i, i) = D(i, i) * (1.0 + c);
  }
}

namespace {

// P := M2 C + M1 (P of the order of C).
void m2_c_plus_m1(const CMatrix& M2, const CMatrix& C, const CMatrix& M1, CMatrix& P) {
  lapack::gemm(M2, C, P);
  cplx* p = P.data();
  const cplx* m1 = M1.data();
  for (std::size_t k = 0; k < P.size(); ++k) p[k] += m1[k];
}

}  // namespace

void rti_link_grating(const CMatrix& M1, const CMatrix& M2, const CMatrix& M3, CMatrix& C,
                      CMatrix& D, int n, Workspace* ws) {
  if (n < 1) return;
  const int m = 2 * n;
  Workspace local;
  Workspace& w = use(ws, local);
  const cplx one(1.0, 0.0), zero(0.0, 0.0);
  // P = C(:, TE) M1(TE, :) and Q = C(:, TM) M1(TM, :): C M1 = P + Q, C J M1 = P - Q.
  CMatrix& P = scratch(w.lu, m);
  CMatrix& Q = scratch(w.rhs, m);
  lapack::zgemm('N', 'N', m, m, n, one, C.data(), m, M1.data(), m, zero, P.data(), m);
  lapack::zgemm('N', 'N', m, m, n, one, C.col(n), m, M1.data() + n, m, zero, Q.data(), m);
  // W := B1 - C A1 = M3 + C J M1 J into P, Y := C A2 - B2 = C M1 - M3 into Q.
  const cplx* m3 = M3.data();
  cplx* p = P.data();
  cplx* q = Q.data();
  for (int c = 0; c < m; ++c) {
    const cplx sign = c < n ? one : -one;
    for (int r = 0; r < m; ++r) {
      const std::size_t k = static_cast<std::size_t>(c) * m + r;
      const cplx pk = p[k], qk = q[k];
      p[k] = m3[k] + (pk - qk) * sign;
      q[k] = (pk + qk) - m3[k];
    }
  }
  lu_factor(m, P, w.ipiv);
  lu_solve(m, P, w.ipiv, Q.data(), m);
  copy_mat(m, C, Q);
  // D := D (A1 C + A2) = D (M2 C + M1).
  m2_c_plus_m1(M2, C, M1, Q);
  lapack::gemm(D, Q, P);
  copy_mat(m, D, P);
}

void rt_link_grating(const CMatrix& M1, const CMatrix& M2, const CMatrix& M3, CMatrix& C,
                     CMatrix& D, int n, Workspace* ws) {
  if (n < 1) return;
  const int m = 2 * n;
  const std::size_t mm = static_cast<std::size_t>(m) * m;
  Workspace local;
  Workspace& w = use(ws, local);
  const cplx one(1.0, 0.0), zero(0.0, 0.0);
  // W := A1 C + A2 = M2 C + M1, factorised.
  CMatrix& W = scratch(w.lu, m);
  m2_c_plus_m1(M2, C, M1, W);
  lu_factor(m, W, w.ipiv);
  // C := B1 C + B2 = M3 (C + I), block row by block row of M3.
  for (int i = 0; i < m; ++i) C(i, i) += 1.0;
  CMatrix& Y = scratch(w.rhs, m);
  lapack::zgemm('N', 'N', n, m, n, one, M3.data(), m, C.data(), m, zero, Y.data(), m);
  lapack::zgemm('N', 'N', n, m, n, one, M3.col(n) + n, m, C.data() + n, m, zero, Y.data() + n,
                m);
  copy_mat(m, C, Y);
  cplx* T = room(w.trans, mm);
  lu_solve_right(m, W, w.ipiv, C, T);
  lu_solve_right(m, W, w.ipiv, D, T);
}

const cplx* solve_step_columns(int n, const IVector& cols, const CMatrix& LU,
                               const IVector& ipiv, const CMatrix& C, Workspace& w) {
  const int m = static_cast<int>(cols.size());
  const std::size_t ld = static_cast<std::size_t>(n);
  cplx* X = room(w.trans, ld * m);
  for (int k = 0; k < m; ++k) {
    const cplx* cj = C.col(cols[k]);
    for (int i = 0; i < n; ++i) X[k * ld + i] = cj[i];
  }
  lu_solve(n, LU, ipiv, X, m);
  positive_zeros(ld * m, X);
  return X;
}

void set_step_columns(int n, const IVector& cols, const cplx* X, const cplx* Z, CMatrix& C,
                      CMatrix& D, Workspace& w) {
  const int m = static_cast<int>(cols.size());
  cplx* T = scratch(w.prod, n).data();
  lapack::zgemm('N', 'N', n, m, n, cplx(1.0, 0.0), D.data(), n, Z, n, cplx(0.0, 0.0), T, n);
  set_columns(n, cols, X, C);
  set_columns(n, cols, T, D);
}

}  // namespace numerics

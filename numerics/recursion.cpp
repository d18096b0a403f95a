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

// dst := src (n n numbers).
void copy_all(int n, CMatrix& dst, const CMatrix& src) {
  cplx* d = dst.data();
  const cplx* s = src.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k) d[k] = s[k];
}

// Admittance of one order: kz for TE, kz / (-eps) for TM.
cplx admittance(bool l_te, cplx kz, cplx eps) { return l_te ? kz : kz / (-eps); }

}  // namespace

void rt_link_gen(const CMatrix& A2, const CMatrix& A1, const CMatrix& B2, const CMatrix& B1,
                 CMatrix& C, CMatrix& D, int n) {
  if (n <= 0) return;
  CMatrix W1(n);
  CMatrix W2(n);
  int info = 0;
  blas_mul(n, A1, C, W2);
  add_to(n, W2, A2);
  copy_all(n, W1, W2);
  inv_mat(n, W1, info);
  blas_mul(n, B1, C, W2);
  add_to(n, W2, B2);
  blas_mul(n, W2, W1, C);
  copy_all(n, W2, D);
  blas_mul(n, W2, W1, D);
}

void rt_link_layer(const CMatrix& A, const CMatrix& B, CMatrix& C, CMatrix& D, int n) {
  if (n <= 0) return;
  CMatrix W1(n);
  CMatrix W2(n);
  int info = 0;
  blas_mul(n, A, C, W2);
  add_to(n, W2, A);
  copy_all(n, W1, W2);
  inv_mat(n, W1, info);
  blas_mul(n, B, C, W2, -1.0);
  add_to(n, W2, B);
  blas_mul(n, W2, W1, C);
  copy_all(n, W2, D);
  blas_mul(n, W2, W1, D);
}

void rt_link_homog(bool /*l_info*/, bool l_te, const CVector& kz, cplx eps, CVector& Y,
                   CMatrix& C, CMatrix& D, CMatrix& W1, CMatrix& W2, int n) {
  if (n <= 0) return;
  int info = 0;
  for (int i = 0; i < n; ++i) Y[i] = admittance(l_te, kz[i], eps);
  // W2 := (I + C)^-1.
  copy_all(n, W1, C);
  for (int i = 0; i < n; ++i) W1(i, i) += 1.0;
  copy_all(n, W2, W1);
  inv_mat(n, W2, info);
  // C := I - C.
  cplx* c = C.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k) c[k] = cplx(0.0, 0.0) - c[k];
  for (int i = 0; i < n; ++i) C(i, i) += 1.0;
  mul_mat(n, C, W2, W1);
  for (int j = 0; j < n; ++j) {
    cplx* cj = C.col(j);
    const cplx* wj = W1.col(j);
    for (int i = 0; i < n; ++i) cj[i] = Y[i] * wj[i];
  }
  copy_all(n, W1, D);
  mul_mat(n, W1, W2, D);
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
                  CMatrix& C, CMatrix& D, int n) {
  if (n <= 0) return;
  CMatrix W1(n);
  CMatrix W2(n);
  int info = 0;
  const std::size_t nn = count(n);
  // W1 := (B1 - C A1)^-1.
  blas_mul(n, C, A1, W2);
  cplx* w2 = W2.data();
  const cplx* b1 = B1.data();
  for (std::size_t k = 0; k < nn; ++k) w2[k] = b1[k] - w2[k];
  copy_all(n, W1, W2);
  inv_mat(n, W1, info);
  blas_mul(n, C, A2, W2);
  sub_from(n, W2, B2);
  blas_mul(n, W1, W2, C);
  blas_mul(n, A1, C, W1);
  add_to(n, W1, A2);
  copy_all(n, W2, D);
  blas_mul(n, W2, W1, D);
}

void rti_link_layer(const CMatrix& A, const CMatrix& B, CMatrix& C, CMatrix& D, int n) {
  if (n <= 0) return;
  CMatrix W1(n);
  CMatrix W2(n);
  int info = 0;
  const std::size_t nn = count(n);
  // W1 := -(C A + B)^-1.
  blas_mul(n, C, A, W2);
  cplx* w2 = W2.data();
  const cplx* b = B.data();
  for (std::size_t k = 0; k < nn; ++k) w2[k] = -(w2[k] + b[k]);
  copy_all(n, W1, W2);
  inv_mat(n, W1, info);
  blas_mul(n, C, A, W2);
  sub_from(n, W2, B);
  blas_mul(n, W1, W2, C);
  blas_mul(n, A, C, W1);
  add_to(n, W1, A);
  copy_all(n, W2, D);
  blas_mul(n, W2, W1, D);
}

void rti_link_homog(bool /*l_info*/, bool l_te, const CVector& kz, cplx eps, CVector& h,
                    CMatrix& C, CMatrix& D, CMatrix& W1, CMatrix& W2, int n) {
  if (n <= 0) return;
  int info = 0;
  for (int i = 0; i < n; ++i) h[i] = l_te ? 0.5 / kz[i] : (0.5 / kz[i]) * (-eps);
  // C := R = diag(h) C.
  for (int j = 0; j < n; ++j) {
    cplx* cj = C.col(j);
    for (int i = 0; i < n; ++i) cj[i] = h[i] * cj[i];
  }
  // W2 := (R + I/2)^-1.
  copy_all(n, W1, C);
  for (int i = 0; i < n; ++i) W1(i, i) += 0.5;
  copy_all(n, W2, W1);
  inv_mat(n, W2, info);
  // W1 := I/2 - R.
  const cplx* c = C.data();
  cplx* w1 = W1.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k) w1[k] = cplx(0.0, 0.0) - c[k];
  for (int i = 0; i < n; ++i) W1(i, i) += 0.5;
  mul_mat(n, W1, W2, C);
  copy_all(n, W1, D);
  mul_mat(n, W1, W2, D);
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

}  // namespace numerics

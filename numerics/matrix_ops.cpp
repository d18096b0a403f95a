#include "numerics/matrix_ops.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "numerics/lapack.h"

namespace numerics {

namespace {

std::size_t count(int n) { return static_cast<std::size_t>(n) * static_cast<std::size_t>(n); }

}  // namespace

void inv_mat(int n, CMatrix& A, int& info) {
  info = 0;
  if (n == 0) return;
  if (n < 0) {
    // The status a solve reports for a negative order; A is left as it is.
    info = -2;
    return;
  }
  std::vector<int> ipiv(static_cast<std::size_t>(n));
  CMatrix X(n);
  X.set_identity();
  lapack::zgetrf(n, n, A.data(), n, ipiv.data(), info);
  // The solve runs whatever the factorisation reported, and its status replaces it:
  // a singular matrix comes back with non-finite elements and no report.
  lapack::zgetrs('N', n, n, A.data(), n, ipiv.data(), X.data(), n, info);
  lapack::zcopy(n * n, X.data(), 1, A.data(), 1);
}

void inv_comb_mat(int n, double c, double s, const CMatrix& P, const CMatrix& Q, CMatrix& M) {
  if (n <= 0) return;
  const double c2 = c * c;
  const double s2 = s * s;
  const cplx* p = P.data();
  const cplx* q = Q.data();
  cplx* m = M.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k)
    m[k] = cplx(c2 * p[k].real() + s2 * q[k].real(), c2 * p[k].imag() + s2 * q[k].imag());
  int info = 0;
  inv_mat(n, M, info);
}

void mul_mat(int n, const CMatrix& A, const CMatrix& B, CMatrix& C) {
  if (n <= 0) return;
  // Column by column; each C(i, j) still sums its products over k in increasing order.
  for (int j = 0; j < n; ++j) {
    double* cj = reinterpret_cast<double*>(C.col(j));
    for (int i = 0; i < 2 * n; ++i) cj[i] = 0.0;
    const cplx* bj = B.col(j);
    for (int k = 0; k < n; ++k) {
      const double br = bj[k].real();
      const double bi = bj[k].imag();
      const double* ak = reinterpret_cast<const double*>(A.col(k));
      for (int i = 0; i < n; ++i) {
        const double ar = ak[2 * i];
        const double ai = ak[2 * i + 1];
        cj[2 * i] += ar * br - ai * bi;
        cj[2 * i + 1] += ar * bi + ai * br;
      }
    }
  }
}

void scalar_mat(int n, CMatrix& M, cplx s) {
  if (n <= 0) return;
  cplx* m = M.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k) m[k] = cplx(0.0, 0.0);
  for (int i = 0; i < n; ++i) M(i, i) = s;
}

void diag_mul_mat(int n, const CVector& v, const CMatrix& M, CMatrix& out) {
  if (n <= 0) return;
  for (int j = 0; j < n; ++j) {
    const cplx* mj = M.col(j);
    cplx* oj = out.col(j);
    for (int i = 0; i < n; ++i) oj[i] = v[i] * mj[i];
  }
}

void shift_mat(bool neg, int n, cplx s, const CMatrix& M, CMatrix& out) {
  if (n <= 0) return;
  const cplx* m = M.data();
  cplx* o = out.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k) o[k] = m[k];
  for (int i = 0; i < n; ++i) out(i, i) += s;
  if (neg)
    for (std::size_t k = 0; k < nn; ++k) o[k] = -o[k];
}

void add_sub_mat(bool add, int n, const CMatrix& A, const CMatrix& B, CMatrix& C) {
  if (n <= 0) return;
  const cplx* a = A.data();
  const cplx* b = B.data();
  cplx* c = C.data();
  const std::size_t nn = count(n);
  if (add) {
    for (std::size_t k = 0; k < nn; ++k) c[k] = a[k] + b[k];
  } else {
    for (std::size_t k = 0; k < nn; ++k) c[k] = a[k] - b[k];
  }
}

void scale_mat(int n, CMatrix& M, double x) {
  if (n <= 0) return;
  cplx* m = M.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k) m[k] = cplx(x * m[k].real(), x * m[k].imag());
}

void neg_mat(int n, CMatrix& M) {
  if (n <= 0) return;
  cplx* m = M.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k) m[k] = -m[k];
}

void copy_mat(int n, CMatrix& dst, const CMatrix& src) {
  if (n <= 0) return;
  const cplx* s = src.data();
  cplx* d = dst.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k) d[k] = s[k];
}

void copy_vec(int n, CVector& dst, const CVector& src) {
  for (int i = 0; i < n; ++i) dst[i] = src[i];
}

void lin_comb_mat(int n, double a, double b, const CMatrix& X, const CMatrix& Y, CMatrix& out) {
  if (n <= 0) return;
  const cplx* x = X.data();
  const cplx* y = Y.data();
  cplx* o = out.data();
  const std::size_t nn = count(n);
  for (std::size_t k = 0; k < nn; ++k)
    o[k] = cplx(a * x[k].real() + b * y[k].real(), a * x[k].imag() + b * y[k].imag());
}

void vec_elem(int k, int /*unused*/, const CVector& v, cplx& out) { out = v[k]; }

double inv_fact(int n) {
  double f = 1.0;
  for (int k = 1; k <= n; ++k) f = f / k;
  return f;
}

float norm_frob(int n, const CMatrix& M) {
  if (n <= 0) return 0.0f;
  // The running sum is held in single precision: rounded after every addition.
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const cplx z = M(i, j);
      const double a2 = z.real() * z.real() + z.imag() * z.imag();
      sum = static_cast<float>(static_cast<double>(sum) + a2);
    }
  }
  return std::sqrt(sum);
}

}  // namespace numerics

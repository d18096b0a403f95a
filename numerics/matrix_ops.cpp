#include "numerics/matrix_ops.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "numerics/lapack.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RCWA_MUL_MAT_AVX 1
#else
#define RCWA_MUL_MAT_AVX 0
#endif

namespace numerics {

namespace {

std::size_t count(int n) { return static_cast<std::size_t>(n) * static_cast<std::size_t>(n); }

// dst := src^T for column-major matrices of order n, in tiles that stay in the cache.
void transpose(int n, const cplx* src, cplx* dst) {
  constexpr int kTile = 32;
  const std::size_t ld = static_cast<std::size_t>(n);
  for (int j0 = 0; j0 < n; j0 += kTile)
    for (int i0 = 0; i0 < n; i0 += kTile) {
      const int j1 = j0 + kTile < n ? j0 + kTile : n;
      const int i1 = i0 + kTile < n ? i0 + kTile : n;
      for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i) dst[i * ld + j] = src[j * ld + i];
    }
}

// The product C := A B of the plain loop, on the interleaved (real, imaginary) numbers
// of column-major matrices of order n. Every C(i, j) starts at 0 and adds, for k in
// increasing order, the product (ar br - ai bi, ar bi + ai br) of A(i, k) and B(k, j),
// each product and sum rounded as written.
void mul_mat_loops(int n, const double* a, const double* b, double* c) {
  const std::size_t ld = 2 * static_cast<std::size_t>(n);
  for (int j = 0; j < n; ++j) {
    double* cj = c + j * ld;
    for (std::size_t i = 0; i < ld; ++i) cj[i] = 0.0;
    const double* bj = b + j * ld;
    for (int k = 0; k < n; ++k) {
      const double br = bj[2 * k];
      const double bi = bj[2 * k + 1];
      const double* ak = a + k * ld;
      for (int i = 0; i < n; ++i) {
        const double ar = ak[2 * i];
        const double ai = ak[2 * i + 1];
        cj[2 * i] += ar * br - ai * bi;
        cj[2 * i + 1] += ar * bi + ai * br;
      }
    }
  }
}

#if RCWA_MUL_MAT_AVX
// The same arithmetic four lanes at a time. A register holds two complex numbers of a
// column, (ar, ai, ar', ai'); with br and bi broadcast, addsub(a br, swap(a) bi) is
// (ar br - ai bi, ai br + ar bi) exactly as the plain loop rounds it (a sum does not
// depend on the order of its two terms), and each lane adds it to its own running sum.
// A tile of four rows by up to four columns of C is kept in registers over a block of k,
// so that every element of A is loaded once for four columns; between blocks the sums
// rest in C, which stores them exactly. The sum over k keeps its order. The block's
// columns of A are copied into strips of four rows, read in sequence by the tiles.

constexpr int kSumBlock = 128;  // k per block: its strips of A stay in the level-2 cache

// Rows i0 .. i0 + 3 and columns j0 .. j0 + NR - 1 of C, the terms k0 .. k1 - 1 added;
// ap is the strip of those rows, A(i0 .. i0 + 3, k) at ap + 8 (k - k0).
template <int NR>
__attribute__((target("avx"))) void tile_rows4(std::size_t ld, const double* ap, const double* b,
                                               double* c, int i0, int j0, int k0, int k1) {
  __m256d lo[NR], hi[NR];
  for (int u = 0; u < NR; ++u) {
    double* cu = c + (j0 + u) * ld + 2 * i0;
    if (k0 == 0) {
      lo[u] = _mm256_setzero_pd();
      hi[u] = _mm256_setzero_pd();
    } else {
      lo[u] = _mm256_loadu_pd(cu);
      hi[u] = _mm256_loadu_pd(cu + 4);
    }
  }
  for (int k = k0; k < k1; ++k) {
    const double* ak = ap + 8 * (k - k0);
    const __m256d a0 = _mm256_loadu_pd(ak);
    const __m256d a1 = _mm256_loadu_pd(ak + 4);
    const __m256d s0 = _mm256_permute_pd(a0, 0x5);
    const __m256d s1 = _mm256_permute_pd(a1, 0x5);
    for (int u = 0; u < NR; ++u) {
      const double* bk = b + (j0 + u) * ld + 2 * k;
      const __m256d br = _mm256_broadcast_sd(bk);
      const __m256d bi = _mm256_broadcast_sd(bk + 1);
      lo[u] = _mm256_add_pd(lo[u], _mm256_addsub_pd(_mm256_mul_pd(a0, br), _mm256_mul_pd(s0, bi)));
      hi[u] = _mm256_add_pd(hi[u], _mm256_addsub_pd(_mm256_mul_pd(a1, br), _mm256_mul_pd(s1, bi)));
    }
  }
  for (int u = 0; u < NR; ++u) {
    double* cu = c + (j0 + u) * ld + 2 * i0;
    _mm256_storeu_pd(cu, lo[u]);
    _mm256_storeu_pd(cu + 4, hi[u]);
  }
}

// One row i of C over columns j0 .. j0 + NR - 1, the terms k0 .. k1 - 1 added.
template <int NR>
__attribute__((target("avx"))) void tile_row1(std::size_t ld, const double* a, const double* b,
                                              double* c, int i, int j0, int k0, int k1) {
  __m128d acc[NR];
  for (int u = 0; u < NR; ++u)
    acc[u] = k0 == 0 ? _mm_setzero_pd() : _mm_loadu_pd(c + (j0 + u) * ld + 2 * i);
  for (int k = k0; k < k1; ++k) {
    const __m128d x = _mm_loadu_pd(a + k * ld + 2 * i);
    const __m128d sx = _mm_shuffle_pd(x, x, 0x1);
    for (int u = 0; u < NR; ++u) {
      const double* bk = b + (j0 + u) * ld + 2 * k;
      const __m128d br = _mm_set1_pd(bk[0]);
      const __m128d bi = _mm_set1_pd(bk[1]);
      acc[u] = _mm_add_pd(acc[u], _mm_addsub_pd(_mm_mul_pd(x, br), _mm_mul_pd(sx, bi)));
    }
  }
  for (int u = 0; u < NR; ++u) _mm_storeu_pd(c + (j0 + u) * ld + 2 * i, acc[u]);
}

// Columns j0 .. j0 + NR - 1 of C, the terms k0 .. k1 - 1 added.
template <int NR>
__attribute__((target("avx"))) void column_block(int n, std::size_t ld, const double* a,
                                                 const double* pack, const double* b, double* c,
                                                 int j0, int k0, int k1) {
  int i = 0;
  for (; i + 4 <= n; i += 4)
    tile_rows4<NR>(ld, pack + static_cast<std::size_t>(i) * 2 * kSumBlock, b, c, i, j0, k0, k1);
  for (; i < n; ++i) tile_row1<NR>(ld, a, b, c, i, j0, k0, k1);
}

__attribute__((target("avx"))) void mul_mat_avx(int n, const double* a, const double* b,
                                                double* c) {
  const std::size_t ld = 2 * static_cast<std::size_t>(n);
  std::vector<double> pack(static_cast<std::size_t>(n) * 2 * kSumBlock);
  for (int k0 = 0; k0 < n; k0 += kSumBlock) {
    const int k1 = k0 + kSumBlock < n ? k0 + kSumBlock : n;
    // Strips of four rows of A(:, k0 .. k1 - 1), each k's four numbers side by side.
    for (int i = 0; i + 4 <= n; i += 4) {
      double* strip = pack.data() + static_cast<std::size_t>(i) * 2 * kSumBlock;
      for (int k = k0; k < k1; ++k) {
        const double* ak = a + k * ld + 2 * i;
        double* dst = strip + 8 * (k - k0);
        for (int t = 0; t < 8; ++t) dst[t] = ak[t];
      }
    }
    int j = 0;
    for (; j + 4 <= n; j += 4) column_block<4>(n, ld, a, pack.data(), b, c, j, k0, k1);
    switch (n - j) {
      case 3: column_block<3>(n, ld, a, pack.data(), b, c, j, k0, k1); break;
      case 2: column_block<2>(n, ld, a, pack.data(), b, c, j, k0, k1); break;
      case 1: column_block<1>(n, ld, a, pack.data(), b, c, j, k0, k1); break;
      default: break;
    }
  }
}
#endif

}  // namespace

void inv_mat(int n, CMatrix& A, int& info, Workspace* ws) {
  info = 0;
  if (n == 0) return;
  if (n < 0) {
    // The status a solve reports for a negative order; A is left as it is.
    info = -2;
    return;
  }
  Workspace local;
  Workspace& w = use(ws, local);
  int* ipiv = room(w.ipiv, static_cast<std::size_t>(n));
  CMatrix& X = scratch(w.inv, n);
  X.set_identity();
  lapack::zgetrf(n, n, A.data(), n, ipiv, info);
  // The solve runs whatever the factorisation reported, and its status replaces it:
  // a singular matrix comes back with non-finite elements and no report.
  lapack::zgetrs('N', n, n, A.data(), n, ipiv, X.data(), n, info);
  // Column by column: n * n elements can be more than a 32-bit count holds.
  for (int j = 0; j < n; ++j) lapack::zcopy(n, X.col(j), 1, A.col(j), 1);
}

void inv_comb_mat(int n, double c, double s, const CMatrix& P, const CMatrix& Q, CMatrix& M) {
  if (n <= 0) return;
  lin_comb_mat(n, c * c, s * s, P, Q, M);
  int info = 0;
  inv_mat(n, M, info);
}

void lu_factor(int n, CMatrix& M, IVector& ipiv) {
  if (n <= 0) return;
  int info = 0;
  lapack::zgetrf(n, n, M.data(), n, room(ipiv, static_cast<std::size_t>(n)), info);
}

void lu_solve(int n, const CMatrix& LU, const IVector& ipiv, cplx* B, int nrhs) {
  if (n <= 0 || nrhs <= 0) return;
  int info = 0;
  lapack::zgetrs('N', n, nrhs, LU.data(), n, ipiv.data(), B, n, info);
}

void positive_zeros(std::size_t count, cplx* x) {
  for (std::size_t k = 0; k < count; ++k) x[k] += cplx(0.0, 0.0);
}

void set_columns(int n, const IVector& cols, const cplx* X, CMatrix& M) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  M.fill(cplx(nan, nan));
  const std::size_t ld = static_cast<std::size_t>(n);
  for (std::size_t k = 0; k < cols.size(); ++k) {
    cplx* m = M.col(cols[k]);
    for (int i = 0; i < n; ++i) m[i] = X[k * ld + i];
  }
}

void lu_solve_right(int n, const CMatrix& LU, const IVector& ipiv, CMatrix& X, cplx* T) {
  if (n <= 0) return;
  transpose(n, X.data(), T);
  int info = 0;
  lapack::zgetrs('T', n, n, LU.data(), n, ipiv.data(), T, n, info);
  transpose(n, T, X.data());
}

void mul_mat(int n, const CMatrix& A, const CMatrix& B, CMatrix& C) {
  if (n <= 0) return;
  const double* a = reinterpret_cast<const double*>(A.data());
  const double* b = reinterpret_cast<const double*>(B.data());
  double* c = reinterpret_cast<double*>(C.data());
#if RCWA_MUL_MAT_AVX
  if (__builtin_cpu_supports("avx")) {
    mul_mat_avx(n, a, b, c);
    return;
  }
#endif
  mul_mat_loops(n, a, b, c);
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

/*
 * Passes the C++ callers' matrix arguments on to the Fortran LAPACK and BLAS routines and keeps
 * account of the library's work buffer. Each wrapper takes scalars by value and hands over the
 * addresses of its own copies, since Fortran receives every argument by reference; arrays go
 * through uncopied, so results land in the caller's storage. The buffer's size is reported until
 * take_library_buffer has run, so a caller wanting the figure must ask first.
 */
#include "numerics/lapack.h"

#include <cstddef>

extern "C" {
// Fortran interface; the trailing size_t arguments are the hidden lengths of the
// character arguments.
void zgetrf_(const int* m, const int* n, std::complex<double>* a, const int* lda, int* ipiv,
             int* info);
void zgetrs_(const char* trans, const int* n, const int* nrhs, const std::complex<double>* a,
             const int* lda, const int* ipiv, std::complex<double>* b, const int* ldb, int* info,
             std::size_t trans_len);
void zgeevx_(const char* balanc, const char* jobvl, const char* jobvr, const char* sense,
             const int* n, std::complex<double>* a, const int* lda, std::complex<double>* w,
             std::complex<double>* vl, const int* ldvl, std::complex<double>* vr,
             const int* ldvr, int* ilo, int* ihi, double* scale, double* abnrm, double* rconde,
             double* rcondv, std::complex<double>* work, const int* lwork, double* rwork,
             int* info, std::size_t, std::size_t, std::size_t, std::size_t);
void zgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const std::complex<double>* alpha, const std::complex<double>* a, const int* lda,
            const std::complex<double>* b, const int* ldb, const std::complex<double>* beta,
            std::complex<double>* c, const int* ldc, std::size_t, std::size_t);
void zcopy_(const int* n, const std::complex<double>* x, const int* incx,
            std::complex<double>* y, const int* incy);
void zswap_(const int* n, std::complex<double>* x, const int* incx, std::complex<double>* y,
            const int* incy);
// Present in OpenBLAS only; weak, so that other libraries link as well.
int openblas_get_parallel() __attribute__((weak));
}

namespace numerics::lapack {

// Row exchanges come back in ipiv as 1-based indices, which zgetrs expects unchanged. A positive
// info marks an exactly zero pivot: the factors are complete, but solving with them would divide
// by zero.
void zgetrf(int m, int n, cplx* a, int lda, int* ipiv, int& info) {
  zgetrf_(&m, &n, a, &lda, ipiv, &info);
}

void zgetrs(char trans, int n, int nrhs, const cplx* a, int lda, const int* ipiv, cplx* b,
            int ldb, int& info) {
  zgetrs_(&trans, &n, &nrhs, a, &lda, ipiv, b, &ldb, &info, 1);
}

// Destroys a. Only work has its length passed along (lwork); rwork has none, so the caller alone
// guarantees its 2n reals.
void zgeevx(char balanc, char jobvl, char jobvr, char sense, int n, cplx* a, int lda, cplx* w,
            cplx* vl, int ldvl, cplx* vr, int ldvr, int& ilo, int& ihi, double* scale,
            double& abnrm, double* rconde, double* rcondv, cplx* work, int lwork, double* rwork,
            int& info) {
  zgeevx_(&balanc, &jobvl, &jobvr, &sense, &n, a, &lda, w, vl, &ldvl, vr, &ldvr, &ilo, &ihi,
          scale, &abnrm, rconde, rcondv, work, &lwork, rwork, &info, 1, 1, 1, 1);
}

void zgemm(char transa, char transb, int m, int n, int k, cplx alpha, const cplx* a, int lda,
           const cplx* b, int ldb, cplx beta, cplx* c, int ldc) {
  zgemm_(&transa, &transb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc, 1, 1);
}

void zcopy(int n, const cplx* x, int incx, cplx* y, int incy) { zcopy_(&n, x, &incx, y, &incy); }

void zswap(int n, cplx* x, int incx, cplx* y, int incy) { zswap_(&n, x, &incx, y, &incy); }

// C := alpha A B for square matrices of one order. C must already have A's order, because it is
// not resized here, and must not share storage with A or B.
void gemm(const CMatrix& A, const CMatrix& B, CMatrix& C, cplx alpha) {
  const int n = A.order();
  if (n < 1) return;
  // With beta zero the old elements of C are not read, so a scratch matrix with unspecified values
  // will do.
  zgemm('N', 'N', n, n, n, alpha, A.data(), n, B.data(), n, cplx(0.0, 0.0), C.data(), n);
}

namespace {
bool buffer_taken = false;
}  // namespace

double library_buffer_bytes() {
  // OpenBLAS is known by a routine that only it has.
  if (buffer_taken || !openblas_get_parallel) return 0.0;
  return 128.0 * 1024.0 * 1024.0;
}

void take_library_buffer() {
  const cplx one(1.0, 0.0);
  cplx c;
  // A 1 x 1 product, the smallest call that still goes through the library's multiply; its result
  // is dropped.
  zgemm('N', 'N', 1, 1, 1, one, &one, 1, &one, 1, cplx(0.0, 0.0), &c, 1);
  buffer_taken = true;
}

}  // namespace numerics::lapack

// The one place that declares and calls LAPACK and BLAS. Each wrapper has the
// routine's own name and arguments (column-major, 32-bit integers), so that the rest
// of the system reads in its own vocabulary.
#pragma once

#include "numerics/cmatrix.h"

namespace numerics::lapack {

// LU factorisation with partial pivoting (ZGETRF).
void zgetrf(int m, int n, cplx* a, int lda, int* ipiv, int& info);
// Solve with the LU factors (ZGETRS), trans 'N', 'T' or 'C'.
void zgetrs(char trans, int n, int nrhs, const cplx* a, int lda, const int* ipiv, cplx* b,
            int ldb, int& info);
// Eigenvalues and right eigenvectors (ZGEEVX); the caller supplies every array.
void zgeevx(char balanc, char jobvl, char jobvr, char sense, int n, cplx* a, int lda, cplx* w,
            cplx* vl, int ldvl, cplx* vr, int ldvr, int& ilo, int& ihi, double* scale,
            double& abnrm, double* rconde, double* rcondv, cplx* work, int lwork, double* rwork,
            int& info);
// C := alpha op(A) op(B) + beta C (ZGEMM).
void zgemm(char transa, char transb, int m, int n, int k, cplx alpha, const cplx* a, int lda,
           const cplx* b, int ldb, cplx beta, cplx* c, int ldc);
void zcopy(int n, const cplx* x, int incx, cplx* y, int incy);
void zswap(int n, cplx* x, int incx, cplx* y, int incy);

// C := alpha A B of three square matrices of one order (ZGEMM 'N','N', beta 0);
// C must be a different matrix from A and B.
void gemm(const CMatrix& A, const CMatrix& B, CMatrix& C, cplx alpha = cplx(1.0, 0.0));

// Address space that the BLAS library maps for its own use at its first call and keeps
// to the end of the process: OpenBLAS's buffer of 128 MiB, whose mapping it retries
// without end while it fails; none for a library without one, and none once
// take_library_buffer has run.
double library_buffer_bytes();
// Makes the library take that buffer now (a product of order 1), while the room for it
// is known to be there.
void take_library_buffer();

}  // namespace numerics::lapack

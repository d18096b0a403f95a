// Dense complex matrix toolkit: the LU inverse used by every inversion of the
// system, the inverse of a weighted sum, a plain-loop product and elementwise and
// structural operations. Matrices are of order n (CMatrix); nothing is written for
// n <= 0 except where stated.
#pragma once

#include <cstddef>

#include "numerics/cmatrix.h"
#include "numerics/workspace.h"

namespace numerics {

// A := A^-1 by ZGETRF and ZGETRS against the identity; info is the solve's status. The
// pivots and the identity are taken from ws when one is given.
void inv_mat(int n, CMatrix& A, int& info, Workspace* ws = nullptr);
// M := (c^2 P + s^2 Q)^-1.
void inv_comb_mat(int n, double c, double s, const CMatrix& P, const CMatrix& Q, CMatrix& M);

// Solves with LU factors, for the steps that need a product with an inverse rather than
// the inverse itself. A singular matrix is not reported: its solutions are not finite.
// M := its LU factors (ZGETRF); ipiv receives the n pivots.
void lu_factor(int n, CMatrix& M, IVector& ipiv);
// B := M^-1 B for the nrhs columns of B (leading dimension n), M given by its LU factors.
void lu_solve(int n, const CMatrix& LU, const IVector& ipiv, cplx* B, int nrhs);
// X := X M^-1 for the matrix X of order n (M^T X^T = X^T solved by ZGETRS); T is scratch of
// n n numbers.
void lu_solve_right(int n, const CMatrix& LU, const IVector& ipiv, CMatrix& X, cplx* T);
// x := x + 0 for count numbers: exact zeros of a solution become +0, as a product gives
// them (its sums start at +0), and nothing else changes. The sign of a zero amplitude
// decides the phase written for an order that carries nothing.
void positive_zeros(std::size_t count, cplx* x);
// M := the columns X(:, k) (leading dimension n) at the columns cols[k] of M, every other
// element NaN: the result of a step that forms only what is read of it.
void set_columns(int n, const IVector& cols, const cplx* X, CMatrix& M);
// C := A B by plain loops; C must differ from A and B.
void mul_mat(int n, const CMatrix& A, const CMatrix& B, CMatrix& C);
// M := s I.
void scalar_mat(int n, CMatrix& M, cplx s);
// out := diag(v) M.
void diag_mul_mat(int n, const CVector& v, const CMatrix& M, CMatrix& out);
// out := M + s I, or -(M + s I) when neg.
void shift_mat(bool neg, int n, cplx s, const CMatrix& M, CMatrix& out);
// C := A + B when add, else A - B.
void add_sub_mat(bool add, int n, const CMatrix& A, const CMatrix& B, CMatrix& C);
void scale_mat(int n, CMatrix& M, double x);
void neg_mat(int n, CMatrix& M);
void copy_mat(int n, CMatrix& dst, const CMatrix& src);
void copy_vec(int n, CVector& dst, const CVector& src);
// out := a X + b Y.
void lin_comb_mat(int n, double a, double b, const CMatrix& X, const CMatrix& Y, CMatrix& out);
// out := v(k), k a 0-based position; the second argument is not used.
void vec_elem(int k, int unused, const CVector& v, cplx& out);
// 1/n!, 1 for n <= 0.
double inv_fact(int n);
// Frobenius norm with the running sum held in single precision.
float norm_frob(int n, const CMatrix& M);

}  // namespace numerics

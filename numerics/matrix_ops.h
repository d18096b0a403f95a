// Dense complex matrix toolkit: the LU inverse used by every inversion of the
// system, the inverse of a weighted sum, a plain-loop product and elementwise and
// structural operations. Matrices are of order n (CMatrix); nothing is written for
// n <= 0 except where stated.
#pragma once

#include "numerics/cmatrix.h"

namespace numerics {

// A := A^-1 by ZGETRF and ZGETRS against the identity; info is the solve's status.
void inv_mat(int n, CMatrix& A, int& info);
// M := (c^2 P + s^2 Q)^-1.
void inv_comb_mat(int n, double c, double s, const CMatrix& P, const CMatrix& Q, CMatrix& M);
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

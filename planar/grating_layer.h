// Unslanted grating layers solved per polarisation and joined to a stack state, the
// eigen-matrices that the conical program shares, and the two-sided propagation.
#pragma once

#include "numerics/cmatrix.h"
#include "numerics/workspace.h"

namespace planar {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics::RVector;

// The scratch of the inversions, the eigen solver and the steps comes from ws when one is
// given.
void grating_layer_te(int n, bool l_info, CVector& q, const RVector& kx, double d, CMatrix& VR,
                      CMatrix& M, const CMatrix& E, CMatrix& first, CMatrix& second, CMatrix& C,
                      CMatrix& D, numerics::Workspace* ws = nullptr);
void grating_layer_tm(int n, bool l_info, CMatrix& T, CMatrix& S, CVector& q, const RVector& kx,
                      double d, CMatrix& VR, CMatrix& M, const CMatrix& E, CMatrix& Einv,
                      const CMatrix& A, CMatrix& Ainv, CMatrix& first, CMatrix& second,
                      CMatrix& C, CMatrix& D, numerics::Workspace* ws = nullptr);
// M = Kx^2 - E.
void eig_matrix_te(int n, const CMatrix& E, const RVector& kx, CMatrix& M);
// S = Kx P Kx - I, M = Q S (plain-loop product).
void eig_matrix_tm(int n, const CMatrix& P, const CMatrix& Q, const RVector& kx, CMatrix& S,
                   CMatrix& M);
// C(i, j) *= exp(+i d q1(i)) exp(-i d q2(j)); D(i, j) *= exp(-i d q2(j)).
void propagate_slanted(double d, const CVector& q1, const CVector& q2, CMatrix& C, CMatrix& D,
                       int n);

}  // namespace planar

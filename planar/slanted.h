// Eigen-matrices of order 2n of slanted grating layers (slant in radians).
#pragma once

#include "numerics/cmatrix.h"

namespace planar {

using numerics::CMatrix;
using numerics::RVector;

void slanted_matrix_te(int n, const CMatrix& E, double slant, const RVector& kx, CMatrix& M);
// The third argument is not read.
void slanted_matrix_tm(int n, const CMatrix& E, const CMatrix& unused, const CMatrix& Ainv,
                       double slant, const RVector& kx, CMatrix& M);
void slanted_matrix_tm_alt(int n, const CMatrix& P, const CMatrix& Q, double slant,
                           const RVector& kx, CMatrix& M);

}  // namespace planar

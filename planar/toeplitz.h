// Toeplitz matrices of a grating layer: E(i, j) = c(i - j) of k0^2 eps(x) and
// A(i, j) = a(i - j) of 1/(k0^2 eps(x)), from a step profile or from samples.
#pragma once

#include "numerics/cmatrix.h"

namespace planar {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics::RVector;

// Step profile of ieps segments (values v, boundaries xs); v is left holding 1/v.
void toeplitz_eps_steps(int ieps, CVector& v, const RVector& xs, double perd, int n, CMatrix& E,
                        CMatrix& A);
// E alone; v unchanged.
void toeplitz_eps_steps_alt(int ieps, const CVector& v, const RVector& xs, double perd, int n,
                            CMatrix& E);
// N samples (a power of two, N >= n); v is left holding its normalised transform.
void toeplitz_eps_samples(int N, CVector& v, int n, CMatrix& E, CMatrix& A);
void toeplitz_from_samples(int N, CVector& v, int n, CMatrix& E);

}  // namespace planar

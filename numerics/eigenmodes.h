// Layer eigenmodes through ZGEEVX: propagation constants of unslanted layers, the
// ordering of the modes of slanted layers, and the reordering of a mode set.
// Whatever reorders the modes moves W(j) and column j of VR together.
#pragma once

#include "numerics/cmatrix.h"

namespace numerics {

// Eigenvalues W, right eigenvectors VR and propagation constants q (q^2 = -(W + ky^2),
// Im q >= 0) of the eigen-matrix M of order N; M is destroyed. A solver failure
// prints " error during eigenroutine" and the run goes on.
void eig_modes(int N, CMatrix& M, double ky, CVector& q, CVector& W, CMatrix& VR);
// Eigenvalues and eigenvectors of M (order N, destroyed), ordered by sort_modes.
void eig_gen_sorted(int unused_flag, int N, CMatrix& M, CVector& W, CMatrix& VR);
void sort_modes(int N, CVector& W, CMatrix& VR);
// W(i) := old W(p(i)) and column i of VR := old column p(i); p holds 0-based positions.
void permute_modes(int N, CVector& W, CMatrix& VR, const IVector& p);

}  // namespace numerics

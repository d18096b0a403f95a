// Further orderings of a mode set (N eigenvalues W, eigenvectors VR, column j belonging
// to W(j)), the pairing step of sort_modes on its own, an eigen-residual check and two
// index routines. Whatever moves W(j) moves column j of VR with it. Permutation
// vectors hold 0-based positions.
//
// Middle-out placement: the e-th element (e = 0 .. N-1) of a sorted order goes to
// position N/2 + (e+1)/2 when e is even and N/2 - (e+1)/2 when e is odd, that is to
// N/2, N/2 - 1, N/2 + 1, N/2 - 2, ...; every position is reached once.
#pragma once

#include "numerics/cmatrix.h"

namespace numerics {

// R := A V - V diag(lambda), by plain loops; R gets order N.
void eig_residual(int N, const CMatrix& A, const CMatrix& V, const CVector& lambda, CMatrix& R);
// The pairing of sort_modes for the layout [nc complex modes sorted, nr real modes
// sorted] (see pair_order); nothing is done unless nc, nr >= 0 and nc + nr = N.
void pair_modes(int N, int nc, int nr, CVector& W, CMatrix& VR);
// y := x sorted ascending by a stable insertion sort, y(i) = x(p(i)). N >= 1.
void sort_real_idx(int N, const RVector& x, RVector& y, IVector& p);
// Ascending by Im W; then positions N/2 + m and N - 1 - m are exchanged for
// m < (N/2)/2, which for even N turns the second half descending. N >= 1.
void sort_modes_imag(int N, CVector& W, CMatrix& VR);
// The first and second N/2 modes change places; for odd N the last mode stays.
void swap_halves(int N, CVector& W, CMatrix& VR);
// z holds N/2 complex numbers: x(m) = Re z(m), x(N/2 + m) = Im z(m), and p the
// positions of these parts in the interleaved storage of z (2m and 2m + 1). For odd
// N the last entry is x = 0, p = N - 1.
void split_re_im(int N, const CVector& z, RVector& x, IVector& p);
// Ascending by |W| (selection sort, not stable), then placed middle-out: the mode of
// smallest modulus lands at N/2. a receives the sorted moduli; Wt and VRt are scratch.
void sort_modes_abs(int N, CVector& W, CVector& Wt, CMatrix& VR, RVector& a, CMatrix& VRt);
// Descending by Re W (selection sort); from the first mode with Re W below the
// single-precision 1e-10 on, ascending by Im W; then placed middle-out, so the mode of
// largest real part lands at N/2. W2 is reordered with W; t1, t2, VRt and a are scratch.
void sort_modes_re_im(int N, CVector& W2, CVector& t1, CMatrix& VR, CVector& W, CVector& t2,
                      CMatrix& VRt, RVector& a);

}  // namespace numerics

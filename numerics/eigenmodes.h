// Layer eigenmodes through ZGEEVX: propagation constants of unslanted layers, the
// ordering of the modes of slanted layers, and the reordering of a mode set.
// Whatever reorders the modes moves W(j) and column j of VR together.
#pragma once

#include "numerics/cmatrix.h"
#include "numerics/workspace.h"

namespace numerics {

// Eigenvalues W, right eigenvectors VR and propagation constants q (q^2 = -(W + ky^2),
// Im q >= 0) of the eigen-matrix M of order N; M is destroyed. A solver failure
// prints " error during eigenroutine" and the run goes on. The solver's scratch comes from
// ws when one is given.
void eig_modes(int N, CMatrix& M, double ky, CVector& q, CVector& W, CMatrix& VR,
               Workspace* ws = nullptr);
// Eigenvalues and eigenvectors of M (order N, destroyed), ordered by sort_modes.
void eig_gen_sorted(int unused_flag, int N, CMatrix& M, CVector& W, CMatrix& VR,
                    Workspace* ws = nullptr);
// Orders a mode set: the complex eigenvalues (|Im W| > 1e-10) ascending by Im W and the
// real ones ascending by Re W, then paired so that the first half holds the smaller
// halves of both groups ascending and the second half their larger halves descending
// (positions k and N/2 + k are partners), then neighbours of the first half exchanged
// where that brings a mode nearer in Re W to its partner.
void sort_modes(int N, CVector& W, CMatrix& VR);
// The pairing of sort_modes as a permutation: p(i) is the 0-based position, in the
// layout [nc complex modes sorted, nr real modes sorted], of the mode that goes to
// position i. The middle mode of an odd group, which the pairing rules leave out, goes
// to the last free position: with both groups odd the complex one to N/2 - 1 and the
// real one to N - 1. Needs nc, nr >= 0 and nc + nr = N.
void pair_order(int N, int nc, int nr, IVector& p);
// W(i) := old W(p(i)) and column i of VR := old column p(i); p holds 0-based positions.
void permute_modes(int N, CVector& W, CMatrix& VR, const IVector& p);

}  // namespace numerics

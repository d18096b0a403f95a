// The direction split of the modes of a slanted grating layer.
//
// The eigenvalue order of sort_modes does not always put the modes that travel toward
// the substrate into the first half: for real eigenvalues it fails once a mode's angle
// in the layer and the slant add past 90 degrees. split_modes_by_direction puts every
// mode into the half that its direction requires. The planar program calls it with
// the eigenproblem of order 2n; the conical one (order 4n, two families) with its own
// flux terms.
#pragma once

#include <vector>

#include "numerics/cmatrix.h"

namespace planar {

using numerics::CMatrix;
using numerics::CVector;

// One term of a mode's power flux toward the substrate:
// sign * Re(conj(VR(row_f, j)) * VR(row_h, j)), where row_f holds a first and row_h the
// matching second tangential field component of one order. sign makes the flux
// positive for a wave toward the substrate: planar TE (row_f = i, row_h = n + i)
// +1, planar TM -1 (its second component is the field over -eps); a conical layer
// lists the pairs of both families with the signs of its own components.
struct FluxTerm {
  int row_f;
  int row_h;
  double sign;
};

// Reorders the N modes (W, columns of VR; N even) so that positions 0 .. N/2 - 1 hold
// the modes that travel toward the substrate and N/2 .. N - 1 those that travel away
// from it. Modes vary as exp(-i W zeta), zeta growing toward the substrate.
// Direction of mode j, with P its flux (sum of the flux terms) and f, h the norms of
// its first and second components over the flux terms:
//  - by the sign of P (P > 0: toward) when W is real (|Im W| <= 1e-10, the test of
//    sort_modes) or when P is resolved (|P| > 1e-6 f h), as for every propagating mode;
//  - otherwise by Im W (Im W < 0: toward), as for the evanescent modes, which carry
//    no flux in a lossless layer. In a passive layer the two tests agree wherever
//    both apply.
// Modes at positions k and N/2 + k (the partners of sort_modes) stay partners when
// they travel in opposite directions; modes misplaced in pairs are paired anew.
// Should the count of modes toward the substrate not be N/2 (degenerate or rounding-
// dominated modes), the N/2 modes with the strongest evidence for that direction go
// first. The order within a half carries no meaning for the recursion steps.
void split_modes_by_direction(int N, CVector& W, CMatrix& VR, const std::vector<FluxTerm>& flux);

// The flux terms of the planar eigenproblem of order 2n: rows i and n + i, sign +1
// for TE (l_te) and -1 for TM.
std::vector<FluxTerm> planar_flux_terms(int n, bool l_te);

}  // namespace planar

// The superstrate step joined with the homogeneous films that lie between the last layer
// coupling the orders and the superstrate.
//
// Such films couple no orders, so their scattering matrix together with the interface to
// the superstrate is formed order by order; the state then needs one solve of its order
// instead of two steps per film. The result equals, to rounding, the films' steps one by
// one (an inverse step, the propagation over the thickness and a forward step for each,
// from the lowest up) followed by the superstrate's inverse step.
//
// Each medium is given by its mode matrices A2, A1, B2, B1, as the recursion steps take
// them, which are block-diagonal: one K x K block per order, K = 1 for the planar
// program (the state is of order n) and K = 2 for the conical one (order 2n). The blocks
// are held as block-diagonal vectors: element (a, b) of the block of order i at
// (a K + b) n + i, so that K = 2 is the layout of numerics/block_diag.h and K = 1 a plain
// vector of n values; row and column a of a block belong to row and column a n + i of
// the state.
#pragma once

#include <functional>
#include <vector>

#include "numerics/cmatrix.h"
#include "numerics/workspace.h"

namespace numerics {

// A homogeneous film that a driver holds back until the next layer that couples the orders
// or the superstrate: its scaled permittivity and thickness.
struct Film {
  cplx eps;
  double d;
};

struct MediumModes {
  CVector A2, A1, B2, B1;  // toward the substrate (A2, B2) and away from it (A1, B1)
};

// films: the films from the lowest up, each with its modes and e, the factor
// exp(i q d) of its modes over its thickness (one per order; a film's modes of one
// order share it). C, D: the state in field form below the lowest film (order K n); the
// lowest film's modes define the amplitudes there. Afterwards C and D are the state in
// amplitude form in the superstrate, as rti_link_gen with the superstrate's modes would
// leave it above the films (no propagation over the superstrate's thickness). With
// `cols`, only those columns of C and D are formed and every other element is NaN.
// Needs at least one film.
void rti_link_films(int n, int K, const std::vector<MediumModes>& films,
                    const std::vector<CVector>& e, const MediumModes& sup, CMatrix& C, CMatrix& D,
                    Workspace* ws = nullptr, const IVector* cols = nullptr);

// A driver's modes of a homogeneous medium from its kz vector (n values) and scaled
// permittivity.
using MediumModesOf = std::function<MediumModes(const CVector& kz, cplx eps)>;

// The films held back, from the lowest up, as rti_link_films takes them: each film's kz by
// calc_kz (sign rule on) over the order set idx, k2 of n orders, its modes by `modes_of`,
// and e(i) = exp(i kz(i) d).
void held_films(int n, const std::vector<Film>& held, const IVector& idx, const RVector& k2,
                const MediumModesOf& modes_of, std::vector<MediumModes>& films,
                std::vector<CVector>& e);

}  // namespace numerics

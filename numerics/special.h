// Bessel function of integer order and complex argument, phase and modulus.
#pragma once

#include "numerics/cmatrix.h"

namespace numerics {

// J_n(z) by its power series (lsave true returns the never-filled saved table, 0).
cplx bessel_j(bool lsave, int n, cplx z);
// atan2(Im z, Re z) * 180 / pi, in [-180, 180].
double phase_deg(cplx z);
// sqrt(Re^2 + Im^2), without scaling.
double modulus(cplx z);

}  // namespace numerics

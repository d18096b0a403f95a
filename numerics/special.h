// Bessel function of integer order and complex argument, phase and modulus, and the
// powers of i.
#pragma once

#include "numerics/cmatrix.h"

namespace numerics {

// J_n(z) by its power series (lsave true returns the never-filled saved table, 0).
cplx bessel_j(bool lsave, int n, cplx z);
// i^m for any integer m, exactly (no rounding: each power is 1, i, -1 or -i).
cplx i_power(long long m);
// atan2(Im z, Re z) * 180 / pi, in [-180, 180].
double phase_deg(cplx z);
// sqrt(Re^2 + Im^2), without scaling.
double modulus(cplx z);

}  // namespace numerics

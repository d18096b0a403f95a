// Normal wave-vector components kz of the orders in a homogeneous medium, their phase
// factors over a thickness, the propagating orders of a half-space, and the complex square
// root with a chosen sign.
// Positions in idx are 0-based indices into k2 (and kx).
#pragma once

#include "numerics/cmatrix.h"

namespace numerics {

// kz(i) = sqrt(k0sq_eps - k2(idx(i))) with the floor 1e-8 and, when lsign, the sign rule.
void calc_kz(int n, bool lsign, cplx k0sq_eps, const IVector& idx, const RVector& k2,
             CVector& kz);
// out(i) = kx(idx(i)) sin t + kz(i) cos t, t in degrees.
void calc_kz_rot(int n, bool lsign, cplx k0sq_eps, const IVector& idx, const RVector& k2,
                 const RVector& kx, CVector& out, double t);
// exp(i q d), the factor of a mode of constant q over the thickness d: the complex
// exponential of (-Im q d, Re q d).
inline cplx phase_factor(cplx q, double d) { return std::exp(cplx(-q.imag() * d, q.real() * d)); }
// (sqrt((Re z + |z|)/2), s sqrt((|z| - Re z)/2)).
cplx csqrt_sign(cplx z, double s);
// Number and first (0-based) position of the orders with x - k2(idx(i)) >= 0;
// ifirst is written only when one exists.
void count_prop_orders(int n, double x, const RVector& k2, const IVector& idx, int& nprop,
                       int& ifirst);
void mask_prop_orders(int n, double x, const RVector& k2, const IVector& idx, int& nprop,
                      IVector& mask);

}  // namespace numerics

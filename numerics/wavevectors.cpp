#include "numerics/wavevectors.h"

#include <cmath>

namespace numerics {

namespace {

// kz of one order: radicand k0sq_eps - k2, lifted to real part 1e-8 when both parts
// are strictly below 1e-8 in magnitude, principal root, and with lsign the root turned
// into its negative when Re + Im < 0 (a NaN sum leaves it alone).
cplx kz_of(bool lsign, cplx k0sq_eps, double k2) {
  double re = k0sq_eps.real() - k2;
  const double im = k0sq_eps.imag();
  if (std::fabs(re) < 1e-8 && std::fabs(im) < 1e-8) re = 1e-8;
  // The complex sqrt keeps the sign of a zero imaginary part: (-4, -0) -> (0, -2).
  cplx kz = std::sqrt(cplx(re, im));
  if (lsign && kz.real() + kz.imag() < 0.0) kz = cplx(-kz.real(), -kz.imag());
  return kz;
}

}  // namespace

void calc_kz(int n, bool lsign, cplx k0sq_eps, const IVector& idx, const RVector& k2,
             CVector& kz) {
  for (int i = 0; i < n; ++i) kz[i] = kz_of(lsign, k0sq_eps, k2[idx[i]]);
}

void calc_kz_rot(int n, bool lsign, cplx k0sq_eps, const IVector& idx, const RVector& k2,
                 const RVector& kx, CVector& out, double t) {
  const double tr = t * 0.017453292519943295;
  const double st = std::sin(tr);
  const double ct = std::cos(tr);
  for (int i = 0; i < n; ++i) {
    const cplx kz = kz_of(lsign, k0sq_eps, k2[idx[i]]);
    out[i] = cplx(kx[idx[i]] * st + kz.real() * ct, kz.imag() * ct);
  }
}

cplx csqrt_sign(cplx z, double s) {
  const double re = z.real();
  const double im = z.imag();
  // Modulus formed directly, without scaling.
  const double m = std::sqrt(re * re + im * im);
  return cplx(std::sqrt((re + m) * 0.5), s * std::sqrt((m - re) * 0.5));
}

void count_prop_orders(int n, double x, const RVector& k2, const IVector& idx, int& nprop,
                       int& ifirst) {
  nprop = 0;
  bool found = false;
  for (int i = 0; i < n; ++i) {
    if (x - k2[idx[i]] >= 0.0) {
      ++nprop;
      if (!found) {
        ifirst = i;
        found = true;
      }
    }
  }
}

void mask_prop_orders(int n, double x, const RVector& k2, const IVector& idx, int& nprop,
                      IVector& mask) {
  nprop = 0;
  for (int i = 0; i < n; ++i) {
    mask[i] = x - k2[idx[i]] >= 0.0 ? 1 : 0;
    nprop += mask[i];
  }
}

}  // namespace numerics

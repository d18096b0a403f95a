#include "numerics/special.h"

#include <cmath>

namespace numerics {

namespace {

double abs_direct(cplx z) { return std::sqrt(z.real() * z.real() + z.imag() * z.imag()); }

// z^m by repeated squaring; 1 for m = 0.
cplx int_power(cplx z, long long m) {
  cplx p(1.0, 0.0);
  cplx x = z;
  while (m > 0) {
    if (m & 1) p *= x;
    m >>= 1;
    if (m > 0) x *= x;
  }
  return p;
}

}  // namespace

cplx bessel_j(bool lsave, int n, cplx z) {
  // Saved values for the orders 0 to 100; nothing fills them, so they stay 0.
  static const cplx saved[101] = {};
  const long long m = n < 0 ? -static_cast<long long>(n) : static_cast<long long>(n);
  cplx v;
  if (lsave) {
    v = m <= 100 ? saved[m] : cplx(0.0, 0.0);
  } else if (z.real() == 0.0 && z.imag() == 0.0) {
    v = m == 0 ? cplx(1.0, 0.0) : cplx(0.0, 0.0);
  } else {
    double f = 1.0;
    for (long long k = 1; k <= m; ++k) f = f / static_cast<double>(k);
    const cplx p = int_power(cplx(z.real() * 0.5, z.imag() * 0.5), m);
    cplx t(f * p.real(), f * p.imag());
    cplx s = t;
    const double zr = z.real();
    const double zi = z.imag();
    const cplx w((zr * zr - zi * zi) / 4.0, (2.0 * zr * zi) / 4.0);
    for (int k = 1; k <= 100000; ++k) {
      const double dk = static_cast<double>(k);
      const double dmk = static_cast<double>(m + k);
      t = cplx(-t.real() / dk, -t.imag() / dk) * w;
      t = cplx(t.real() / dmk, t.imag() / dmk);
      const double as = abs_direct(s);
      // The next term is not added once it falls below 1e-25 of the partial sum.
      if (as != 0.0 && abs_direct(t) / as < 1e-25) break;
      s += t;
    }
    v = s;
  }
  if (n < 0 && (m & 1)) v = -v;
  return v;
}

double phase_deg(cplx z) { return std::atan2(z.imag(), z.real()) * 180.0 / 3.141592653589793; }

double modulus(cplx z) { return abs_direct(z); }

}  // namespace numerics

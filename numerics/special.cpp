#include "numerics/special.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace numerics {

namespace {

const double kPi = 3.141592653589793;
// log of the largest double: beyond it a modulus overflows.
const double kLogMax = 709.782712893384;

double abs_direct(cplx z) { return std::sqrt(z.real() * z.real() + z.imag() * z.imag()); }

// |z| without overflow or underflow of the squares; the direct form wherever its squares
// are safe, so that the series keeps its stop decisions there.
double abs_safe(cplx z) {
  const double a = std::max(std::fabs(z.real()), std::fabs(z.imag()));
  if (a > 1e-150 && a < 1e150) return abs_direct(z);
  return std::hypot(z.real(), z.imag());
}

double abs1(cplx z) { return std::fabs(z.real()) + std::fabs(z.imag()); }

bool is_finite(cplx z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// A finite value that is 0 or of full precision (not subnormal).
bool is_normal_or_zero(cplx z) {
  const double a = std::max(std::fabs(z.real()), std::fabs(z.imag()));
  return a == 0.0 || a >= std::numeric_limits<double>::min();
}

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

// exp(log_mod) (cos phase, sin phase), which may overflow to infinite parts but never
// gives a NaN.
cplx from_log_polar(double log_mod, double phase) {
  const double r = std::exp(log_mod);
  const double c = std::cos(phase), s = std::sin(phase);
  return cplx(c == 0.0 ? 0.0 : r * c, s == 0.0 ? 0.0 : r * s);
}

// The power series of J_m(z) (m >= 0, z not 0): the terms t_k = t_0 (-w)^k / (k! (m+1)...(m+k)),
// w = z^2/4, are summed until the next one falls below 1e-25 of the sum. t_0 = (z/2)^m / m!
// is 1/m! times (z/2)^m where both are safe, else the running product of z/(2k), so that
// no term becomes 0 * Inf. Gives false when the sum is not finite, does not converge,
// has lost more than four digits to cancellation (the sum of the term moduli measures
// the loss), or starts from an underflowed t_0 while the terms grow.
bool series(long long m, cplx z, cplx& v) {
  const double hr = z.real() * 0.5, hi = z.imag() * 0.5;
  cplx t;
  bool plain = false;
  if (m <= 170) {
    double f = 1.0;
    for (long long k = 1; k <= m; ++k) f = f / static_cast<double>(k);
    const cplx p = int_power(cplx(hr, hi), m);
    t = cplx(f * p.real(), f * p.imag());
    plain = is_finite(t) && is_normal_or_zero(t) && (t.real() != 0.0 || t.imag() != 0.0);
  }
  if (!plain) {
    t = cplx(1.0, 0.0);
    const cplx h(hr, hi);
    for (long long k = 1; k <= m; ++k) {
      t *= h;
      t = cplx(t.real() / static_cast<double>(k), t.imag() / static_cast<double>(k));
    }
  }
  const double zr = z.real();
  const double zi = z.imag();
  const cplx w((zr * zr - zi * zi) / 4.0, (2.0 * zr * zi) / 4.0);
  if (!is_finite(t)) return false;
  const bool grows = abs_safe(w) > static_cast<double>(m + 1);
  if (!is_normal_or_zero(t) || (t.real() == 0.0 && t.imag() == 0.0)) {
    if (grows) return false;
  }
  cplx s = t;
  double sum_abs = abs1(t);
  bool converged = false;
  for (int k = 1; k <= 100000; ++k) {
    const double dk = static_cast<double>(k);
    const double dmk = static_cast<double>(m + k);
    t = cplx(-t.real() / dk, -t.imag() / dk) * w;
    t = cplx(t.real() / dmk, t.imag() / dmk);
    if (t.real() == 0.0 && t.imag() == 0.0) {
      converged = true;
      break;
    }
    const double as = abs_safe(s);
    // The next term is not added once it falls below 1e-25 of the partial sum.
    if (as != 0.0 && abs_safe(t) / as < 1e-25) {
      converged = true;
      break;
    }
    s += t;
    sum_abs += abs1(t);
    if (!std::isfinite(sum_abs)) return false;  // overflow or NaN: no use going on
  }
  if (!converged || !is_finite(s)) return false;
  if (sum_abs > 1e4 * abs1(s)) return false;
  v = s;
  return true;
}

// log J_m(z) from the leading term of Debye's expansion, for z in the closed first
// quadrant away from the turning point z = m:
// J_m(z) ~ exp(s - m log((m + s) / z)) / sqrt(2 pi s), s = sqrt(m^2 - z^2).
cplx debye_log(long long m, cplx z) {
  const double dm = static_cast<double>(m);
  const cplx s = std::sqrt(cplx(dm * dm, 0.0) - z * z);
  return s - dm * std::log((dm + s) / z) - std::log(std::sqrt(2.0 * kPi * s));
}

// e^{y} v for y >= 0 without overflow on the way: infinite parts when the product is
// beyond the double range.
cplx scale_by_exp(cplx v, double y) {
  if (v.real() == 0.0 && v.imag() == 0.0) return v;
  if (y < 600.0) return v * std::exp(y);
  return from_log_polar(std::log(abs_safe(v)) + y, std::arg(v));
}

// Hankel's expansion for large |z| (|z| >= 64 and |z| >= m^2), z in the closed first
// quadrant: J_m(z) = sqrt(2/(pi z)) (P cos chi - Q sin chi), chi = z - (2m+1) pi/4, with
// P and Q the alternating sums of the even and odd terms a_k(m) / z^k,
// a_k = a_(k-1) (4m^2 - (2k-1)^2) / (8k), taken while they fall. The cosine and sine are
// formed from e^{-i chi} and e^{i chi}, both taken times e^{-y}, which is undone last.
cplx hankel(long long m, cplx z) {
  const double mu = 4.0 * static_cast<double>(m) * static_cast<double>(m);
  const cplx u = 1.0 / z;
  cplx p(1.0, 0.0), q(0.0, 0.0);
  cplx term(1.0, 0.0);  // a_k / z^k
  double last = 1.0;
  for (int k = 1; k <= 200; ++k) {
    const double odd = 2.0 * k - 1.0;
    term *= u * ((mu - odd * odd) / (8.0 * k));
    const double at = abs_safe(term);
    if (at > last) break;  // the asymptotic terms begin to grow
    last = at;
    // (-1)^(k/2) a_k / z^k into P for even k, (-1)^((k-1)/2) into Q for odd k.
    const double sign = ((k / 2) % 2 == 0) ? 1.0 : -1.0;
    if (k % 2 == 0)
      p += sign * term;
    else
      q += sign * term;
    if (at < 1e-17 * abs_safe(p)) break;
  }
  const cplx iq(-q.imag(), q.real());
  const double x = z.real(), y = z.imag();
  const cplx e_pi4(std::sqrt(0.5), std::sqrt(0.5));
  // e^{-i chi} = e^{y} e^{-ix} i^m e^{i pi/4}; e^{i chi} = e^{-y} e^{ix} (-i)^m e^{-i pi/4}.
  const cplx down = cplx(std::cos(x), -std::sin(x)) * i_power(m) * e_pi4;
  const cplx up = cplx(std::cos(x), std::sin(x)) * std::conj(i_power(m)) * std::conj(e_pi4) *
                  std::exp(-2.0 * y);
  const cplx v = std::sqrt(2.0 / (kPi * z)) * 0.5 * ((p + iq) * up + (p - iq) * down);
  return scale_by_exp(v, y);
}

// Miller's backward recurrence J_{k-1} = (2k/z) J_k - J_{k+1} from an order far above m
// and |z|, normalised by e^{-iz} = J_0 + 2 sum_k (-i)^k J_k (Im z >= 0). The values are
// scaled down by 2^-830 whenever they grow past 1e250; the scalings after J_m was taken
// are counted and undone in logarithms.
cplx backward_recurrence(long long m, cplx z) {
  const double top = std::max(static_cast<double>(m), abs_safe(z));
  const long long N = m + 1 + static_cast<long long>(top - static_cast<double>(m) + 20.0 +
                                                     10.0 * std::cbrt(top));
  const cplx two_over_z = 2.0 / z;
  const double shrink = std::ldexp(1.0, -830);
  cplx above(0.0, 0.0), cur(1.0, 0.0);  // J_{k+1}, J_k (scaled)
  cplx sum(0.0, 0.0), jm(0.0, 0.0);
  long long scalings = 0;
  bool have_jm = false;
  for (long long k = N; k >= 1; --k) {
    sum += 2.0 * std::conj(i_power(k)) * cur;
    if (k == m) {
      jm = cur;
      have_jm = true;
    }
    const cplx below = two_over_z * static_cast<double>(k) * cur - above;
    above = cur;
    cur = below;
    if (std::max(std::fabs(cur.real()), std::fabs(cur.imag())) > 1e250) {
      cur *= shrink;
      above *= shrink;
      sum *= shrink;
      if (have_jm) ++scalings;
    }
  }
  sum += cur;
  if (m == 0) jm = cur;
  if (jm.real() == 0.0 && jm.imag() == 0.0) return jm;
  const cplx r = jm / sum;
  const double y = z.imag();
  if (scalings == 0 && y < 600.0 && is_finite(r) && is_normal_or_zero(r))
    return r * std::exp(cplx(y, -z.real()));
  const double log_mod = std::log(abs_safe(jm)) - std::log(abs_safe(sum)) -
                         static_cast<double>(scalings) * 830.0 * std::log(2.0) + y;
  return from_log_polar(log_mod, std::arg(jm) - std::arg(sum) - z.real());
}

// J_m(z) for m >= 0, z finite and not 0.
cplx bessel_nonzero(long long m, cplx z) {
  const double a = abs_safe(z);
  const double y = std::fabs(z.imag());
  const double dm = static_cast<double>(m);
  // The other methods work in the first quadrant: J_m(-z) = (-1)^m J_m(z) and
  // J_m(conj z) = conj J_m(z).
  const cplx zq(std::fabs(z.real()), y);
  // Far beyond the double range every method overflows: the value is infinite.
  const bool beyond = y > 700.0 && debye_log(m, zq).real() > kLogMax + 40.0;
  // The series, unless it plainly cancels (a large real part at an order below |z|).
  cplx v;
  if (!beyond && !(a - y > 40.0 && a > dm) && series(m, z, v)) return v;
  if (beyond) {
    const cplx e = debye_log(m, zq);
    v = from_log_polar(e.real(), e.imag());
  } else {
    v = (a >= 64.0 && a >= dm * dm) ? hankel(m, zq) : backward_recurrence(m, zq);
  }
  const bool flip = z.real() < 0.0;
  const bool mirror = z.imag() < 0.0;
  if (flip != mirror) v = std::conj(v);
  if (flip && (m & 1)) v = -v;
  // On the axes J_m is real (real z) or i^m times a real (imaginary z).
  if (z.imag() == 0.0) v = cplx(v.real(), 0.0);
  if (z.real() == 0.0) v = (m & 1) ? cplx(0.0, v.imag()) : cplx(v.real(), 0.0);
  return v;
}

}  // namespace

cplx i_power(long long m) {
  switch (((m % 4) + 4) % 4) {
    case 0: return cplx(1.0, 0.0);
    case 1: return cplx(0.0, 1.0);
    case 2: return cplx(-1.0, 0.0);
    default: return cplx(0.0, -1.0);
  }
}

cplx bessel_j(bool lsave, int n, cplx z) {
  // Saved values for the orders 0 to 100; nothing fills them, so they stay 0.
  static const cplx saved[101] = {};
  const long long m = n < 0 ? -static_cast<long long>(n) : static_cast<long long>(n);
  cplx v;
  if (lsave) {
    v = m <= 100 ? saved[m] : cplx(0.0, 0.0);
  } else if (z.real() == 0.0 && z.imag() == 0.0) {
    v = m == 0 ? cplx(1.0, 0.0) : cplx(0.0, 0.0);
  } else if (!is_finite(z)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    v = cplx(nan, nan);
  } else {
    v = bessel_nonzero(m, z);
  }
  if (n < 0 && (m & 1)) v = -v;
  return v;
}

double phase_deg(cplx z) { return std::atan2(z.imag(), z.real()) * 180.0 / 3.141592653589793; }

double modulus(cplx z) { return abs_direct(z); }

}  // namespace numerics

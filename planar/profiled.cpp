#include "planar/profiled.h"

#include <algorithm>
#include <cmath>

#include "numerics/special.h"

namespace planar {

namespace {

const cplx I1(0.0, 1.0);

// The phase constant of a case: 2 -(q + r), 3 q + r, 4 r - q, any other q - r.
cplx case_constant(int icase, cplx q, cplx r) {
  switch (icase) {
    case 2: return -(q + r);
    case 3: return q + r;
    case 4: return r - q;
    default: return q - r;
  }
}

bool is_zero(cplx z) { return z.real() == 0.0 && z.imag() == 0.0; }

// Slope and intercept of the line through (x_a, y_a) and (x_b, y_b), x_b != x_a.
void line_through(double y_b, double y_a, double x_b, double x_a, double& a, double& b) {
  a = (y_b - y_a) / (x_b - x_a);
  b = (y_a * x_b - y_b * x_a) / (x_b - x_a);
}

// Integral of exp(i g y(x)) exp(i dk x) from x_a to x_b, y linear on the segment.
cplx segment_term(cplx g, double dk, double y_b, double y_a, double x_b, double x_a) {
  if (x_b == x_a) return cplx(0.0, 0.0);
  double a, b;
  line_through(y_b, y_a, x_b, x_a, a, b);
  const cplx c = I1 * (a * g + dk);
  const cplx e = std::exp(I1 * g * b);
  if (is_zero(c)) return (x_b - x_a) * e;
  return e * (std::exp(c * x_b) - std::exp(c * x_a)) / c;
}

// Derivative of segment_term with respect to g at g = 0:
// i times the integral of y(x) exp(i dk x) from x_a to x_b.
cplx segment_slope_at_zero(double dk, double y_b, double y_a, double x_b, double x_a) {
  if (x_b == x_a) return cplx(0.0, 0.0);
  double a, b;
  line_through(y_b, y_a, x_b, x_a, a, b);
  if (dk == 0.0) return I1 * (a * (x_b * x_b - x_a * x_a) / 2.0 + b * (x_b - x_a));
  const cplx c(0.0, dk);
  auto antiderivative = [&](double x) { return ((a * x + b) / c - a / (c * c)) * std::exp(c * x); };
  return I1 * (antiderivative(x_b) - antiderivative(x_a));
}

// The profile of one interface: F(g) = (1/perd) * integral over one period of
// exp(i g y(x)) exp(i dk x) dx, and F(g)/g where g is exactly 0.
struct Profile {
  bool lpoly;
  double perd, x0, y0;
  const RVector& xs;
  const RVector& ys;
  int ns;

  cplx coefficient(cplx g, double dk, int m) const {
    if (!lpoly) return numerics::i_power(m) * numerics::bessel_j(false, m, y0 * g) * std::exp(I1 * (x0 * dk));
    return polygon_coefficient(g, dk, perd, xs, ys, ns);
  }

  // The limit of F(g)/g at g = 0 where F(0) = 0 (off the diagonal): dF/dg at 0.
  cplx slope_at_zero(double dk, int m) const {
    if (!lpoly) {
      // d/dg of i^m J_m(y0 g) at 0: only |m| = 1 contributes, J_1'(0) = 1/2, J_-1 = -J_1.
      if (m != 1 && m != -1) return cplx(0.0, 0.0);
      return numerics::i_power(m) * (0.5 * y0 * m) * std::exp(I1 * (x0 * dk));
    }
    cplx sum(0.0, 0.0);
    for (int u = 0; u + 1 < ns; ++u)
      sum += segment_slope_at_zero(dk, ys[u + 1], ys[u], xs[u + 1], xs[u]);
    return sum / perd;
  }
};

}  // namespace

cplx polygon_coefficient(cplx g, double dk, double perd, const RVector& xs, const RVector& ys,
                         int ns) {
  cplx sum(0.0, 0.0);
  if (ns < 2) return sum;
  // e exp(c x) at a segment's end is exp(i g (a x + b) + i dk x), the point's own term.
  auto point_term = [&](int u) { return std::exp(I1 * (g * ys[u] + dk * xs[u])); };
  cplx p_a = point_term(0);
  for (int u = 0; u + 1 < ns; ++u) {
    const double x_a = xs[u], x_b = xs[u + 1];
    const cplx p_b = point_term(u + 1);
    if (x_b != x_a) {
      double a, b;
      line_through(ys[u + 1], ys[u], x_b, x_a, a, b);
      const cplx c = I1 * (a * g + dk);
      if (is_zero(c))
        sum += (x_b - x_a) * std::exp(I1 * g * b);
      else
        sum += (p_b - p_a) / c;
    }
    p_a = p_b;
  }
  return sum / perd;
}

void rf_layer_matrices(bool /*lsave*/, bool lte, bool lpoly, const CVector& kz_2,
                       const CVector& kz_1, const RVector& kx, cplx eps_2, cplx eps_1,
                       double perd, CMatrix& rf_11, CMatrix& rf_12, CMatrix& rf_21,
                       CMatrix& rf_22, int n, double x0, double y0, const RVector& xs,
                       const RVector& ys, int ns) {
  if (n < 1) return;
  int npts = 0;  // the points that both arrays hold
  if (lpoly) npts = std::min<int>(ns, static_cast<int>(std::min(xs.size(), ys.size())));
  const Profile profile{lpoly, perd, x0, y0, xs, ys, npts};
  const cplx deps = eps_2 - eps_1;
  const bool same_media = is_zero(deps);

  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double dk = kx[j] - kx[i];
      const int m = i - j;
      const cplx k1 = kz_1[i];
      const cplx k2 = kz_2[j];
      const cplx g[4] = {k2 - k1, -(k2 + k1), k2 + k1, k1 - k2};
      // Where a phase constant is exactly 0, the kernel (eps_2 - eps_1) F(g)/g takes its
      // continuous value: on the diagonal eps_2 - eps_1 = kz_2^2 - kz_1^2, so that it is
      // F(g) times kz_2 + kz_1, kz_1 - kz_2, kz_2 - kz_1 or -(kz_2 + kz_1); off the
      // diagonal F(0) = 0 and the limit is (eps_2 - eps_1) dF/dg(0), 0 for equal media.
      const cplx diag_factor[4] = {k2 + k1, k1 - k2, k2 - k1, -(k2 + k1)};
      cplx Q[4];
      for (int k = 0; k < 4; ++k) {
        if (!is_zero(g[k])) {
          Q[k] = deps * profile.coefficient(g[k], dk, m) / g[k];
        } else if (i == j) {
          Q[k] = diag_factor[k] * profile.coefficient(g[k], dk, m);
        } else {
          Q[k] = same_media ? cplx(0.0, 0.0) : deps * profile.slope_at_zero(dk, m);
        }
      }

      cplx A11, A12, A21, A22, Y1, v;
      if (lte) {
        const cplx w = 1.0 / (2.0 * k1);
        A11 = w * Q[0];
        A12 = w * Q[1];
        A21 = -w * Q[2];
        A22 = -w * Q[3];
        Y1 = k1;
        v = 0.5 / k2;
      } else {
        const cplx w = 1.0 / (2.0 * eps_2 * k1);
        const cplx p = k1 * k2;
        const double s = kx[i] * kx[j];
        A11 = w * Q[0] * (p + s);
        A12 = -w * Q[1] * (p - s);
        A21 = w * Q[2] * (p - s);
        A22 = -w * Q[3] * (p + s);
        Y1 = k1 / (-eps_1);
        v = -0.5 * eps_2 / k2;
      }
      const cplx B11 = A11 + A21;
      const cplx B12 = A12 + A22;
      const cplx B21 = (A11 - A21) * Y1;
      const cplx B22 = (A12 - A22) * Y1;
      rf_11(i, j) = (B11 + B12) / 2.0;
      rf_12(i, j) = (B11 - B12) * v;
      rf_21(i, j) = (B21 + B22) / 2.0;
      rf_22(i, j) = (B21 - B22) * v;
    }
  }
}

void rf_coef_sine(cplx& out, bool /*lsave*/, int icase, int /*unused*/, double d, double h,
                  cplx q, cplx r, double w, int m) {
  const cplx c = case_constant(icase, q, r);
  out = numerics::i_power(m) * numerics::bessel_j(false, m, d * c) * std::exp(I1 * (w * h));
}

void rf_coef_segment(cplx& out, int icase, bool lstd, double perd, double y_b, double y_a,
                     double x_b, double x_a, cplx q, cplx r, double dk) {
  if (x_b == x_a) {
    out = cplx(0.0, 0.0);
    return;
  }
  const cplx g = case_constant(icase, q, r);
  if (lstd) {
    out = segment_term(g, dk, y_b, y_a, x_b, x_a) / perd;
    return;
  }
  double a, b;
  line_through(y_b, y_a, x_b, x_a, a, b);
  const cplx c = I1 * (a * g + dk);
  const cplx e = std::exp(I1 * g * b);
  if (is_zero(c)) {
    out = (x_b - x_a) * e / perd;
    return;
  }
  const cplx s = I1 * a / c;
  out = -I1 * e * ((y_b - s) * std::exp(c * x_b) - (y_a - s) * std::exp(c * x_a)) / c / perd;
}

void rf_coef_polygon(cplx& out, int icase, bool lboth, double perd, double y_b, double y_a,
                     double x_b, double x_a, cplx q, cplx r, double dk) {
  if (x_b == x_a) {
    out = cplx(0.0, 0.0);
    return;
  }
  double a, b;
  line_through(y_b, y_a, x_b, x_a, a, b);
  if (lboth) {
    const cplx g = case_constant(icase, q, r);
    const cplx c = I1 * (a * g - dk);
    const cplx e = std::exp(I1 * g * b);
    if (is_zero(c)) {
      out = (x_b - x_a) * e / perd;
    } else {
      out = e * (std::exp(c * x_b) - std::exp(c * x_a)) / (c * perd);
    }
    return;
  }
  const cplx g = (icase == 2 || icase == 4) ? -q : q;
  const double sigma = (icase == 3 || icase == 4) ? -1.0 : 1.0;
  const cplx kappa = dk - a * g;
  const cplx e = std::exp(I1 * g * b);
  if (is_zero(kappa)) {
    out = -sigma * e * (x_b - x_a) / perd;
    return;
  }
  const cplx s = I1 * a / kappa;
  out = -sigma * e *
        ((y_b + s) * std::exp(-I1 * kappa * x_b) - (y_a + s) * std::exp(-I1 * kappa * x_a)) /
        (kappa * perd);
}

}  // namespace planar

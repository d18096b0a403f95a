#include "planar/toeplitz.h"

#include <cmath>
#include <cstddef>

#include "numerics/fft.h"

namespace planar {

namespace {

constexpr double two_pi = 6.283185307179586;

// Fills M(i, j) = coef[i - j + (n - 1)] from the 2n - 1 distinct coefficients.
void fill_toeplitz(int n, const CVector& coef, CMatrix& M) {
  for (int j = 0; j < n; ++j) {
    cplx* col = M.col(j);
    const cplx* c = coef.data() + (n - 1 - j);
    for (int i = 0; i < n; ++i) col[i] = c[i];
  }
}

// The coefficients c(m), m = -(n-1) .. n-1, of a step profile, stored at m + n - 1:
// c(m) = (1/perd) * integral over one period of eps(x) exp(-i m K x) dx.
// d and phi are scratch vectors of ieps and ieps + 1 elements.
void step_coefficients(int ieps, const CVector& v, const RVector& xs, double perd, int n,
                       CVector& coef, CVector& d, RVector& phi, RVector& sd, RVector& cd) {
  const double K = two_pi / perd;
  d[0] = cplx(0.0, 0.0);
  for (int k = 1; k < ieps; ++k) d[k] = v[k] - v[0];

  cplx c0 = v[0] * xs[0];
  for (int k = 1; k < ieps; ++k) c0 += v[k] * (xs[k] - xs[k - 1]);
  c0 += v[0] * (perd - xs[ieps - 1]);
  coef[n - 1] = c0 / perd;

  for (int m = -(n - 1); m <= n - 1; ++m) {
    if (m == 0) continue;
    const double mK = static_cast<double>(m) * K;
    const double denom = two_pi * static_cast<double>(m);
    // phi[k + 1] holds the phase at xs(k); phi[0] that at the last boundary.
    for (int k = 0; k < ieps; ++k) phi[k + 1] = xs[k] * mK;
    phi[0] = phi[ieps];
    for (int k = 0; k < ieps; ++k) {
      sd[k] = (std::sin(phi[k + 1]) - std::sin(phi[k])) / denom;
      cd[k] = (std::cos(phi[k + 1]) - std::cos(phi[k])) / denom;
    }
    cplx sum(0.0, 0.0);
    for (int k = 0; k < ieps; ++k) sum += d[k] * cplx(sd[k], cd[k]);
    coef[m + n - 1] = sum;
  }
}

void steps_to_matrix(int ieps, const CVector& v, const RVector& xs, double perd, int n,
                     CMatrix& E) {
  const std::size_t ne = static_cast<std::size_t>(ieps);
  CVector coef(static_cast<std::size_t>(2 * n - 1));
  CVector d(ne);
  RVector phi(ne + 1), sd(ne), cd(ne);
  step_coefficients(ieps, v, xs, perd, n, coef, d, phi, sd, cd);
  fill_toeplitz(n, coef, E);
}

// X(k) = (1/N) sum_l v(l) exp(+i 2 pi l k / N) in place; then E(i, j) = X((i - j) mod N).
void samples_to_matrix(int N, CVector& v, int n, CMatrix& E) {
  numerics::fft_inplace(N, v.data(), +1);
  const double dn = static_cast<double>(N);
  for (int l = 0; l < N; ++l) v[l] /= dn;
  for (int j = 0; j < n; ++j) {
    cplx* col = E.col(j);
    for (int i = 0; i < n; ++i) {
      const int m = (i - j) % N;  // N >= n keeps this within one wrap
      col[i] = v[m >= 0 ? m : N + m];
    }
  }
}

}  // namespace

// An empty profile (ieps < 1) or no orders builds nothing.
void toeplitz_eps_steps(int ieps, CVector& v, const RVector& xs, double perd, int n, CMatrix& E,
                        CMatrix& A) {
  if (n < 1 || ieps < 1) return;
  steps_to_matrix(ieps, v, xs, perd, n, E);
  for (int k = 0; k < ieps; ++k) v[k] = cplx(1.0, 0.0) / v[k];
  steps_to_matrix(ieps, v, xs, perd, n, A);
}

void toeplitz_eps_steps_alt(int ieps, const CVector& v, const RVector& xs, double perd, int n,
                            CMatrix& E) {
  if (n < 1 || ieps < 1) return;
  steps_to_matrix(ieps, v, xs, perd, n, E);
}

void toeplitz_eps_samples(int N, CVector& v, int n, CMatrix& E, CMatrix& A) {
  if (n < 1 || N < 1) return;
  CVector w(static_cast<std::size_t>(N));
  for (int l = 0; l < N; ++l) w[l] = cplx(1.0, 0.0) / v[l];
  samples_to_matrix(N, v, n, E);
  samples_to_matrix(N, w, n, A);
}

void toeplitz_from_samples(int N, CVector& v, int n, CMatrix& E) {
  if (n < 1 || N < 1) return;
  samples_to_matrix(N, v, n, E);
}

}  // namespace planar

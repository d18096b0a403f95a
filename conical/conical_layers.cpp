/*
 * Turns a layer's or interface's data into the matrices that the conical recursion steps consume.
 * A step profile first becomes Toeplitz matrices; these feed either the order-4n eigen-matrix of a
 * slanted layer or, once the two mode families of an unslanted layer are known, its field blocks.
 * Profiled interfaces skip the eigenproblem and get amplitude coupling matrices from an integral
 * for each pair of orders, using the rotation of each order's TE/TM basis. The only shared state
 * is period_block, read for the Fourier coefficients, so its period must be set before they are
 * formed. Outputs are written in place, so callers size them beforehand.
 */
#include "conical/conical_layers.h"

#include <cmath>
#include <limits>

#include "conical/period_block.h"
#include "numerics/lapack.h"
#include "numerics/matrix_ops.h"
#include "numerics/special.h"
#include "planar/profiled.h"

namespace conical {

namespace {

const cplx kI(0.0, 1.0);

// |(kx, ky)| = sqrt(kx^2 + ky^2). Where the sum of squares leaves the normal range (it
// underflows for components below about 1e-154, to 0 under flush-to-zero, or overflows)
// it is formed from the components scaled by the larger one, as hypot does, so that
// only kx = ky = 0 has no direction of its own.
double order_modulus(double kx, double ky) {
  const double sum = kx * kx + ky * ky;
  // A NaN sum fails both comparisons and so also takes the slower path below.
  if (sum >= std::numeric_limits<double>::min() && sum <= std::numeric_limits<double>::max())
    return std::sqrt(sum);
  const double big = std::fmax(std::fabs(kx), std::fabs(ky));
  // Zero and infinite components leave here, because scaling by them would give 0/0 or inf/inf,
  // that is NaN instead of 0 or infinity.
  if (big == 0.0 || !std::isfinite(big)) return std::sqrt(sum);
  const double a = kx / big, b = ky / big;
  // For kx = 3e-200, ky = 4e-200 the plain sum underflows, but here big = 4e-200, a = 0.75, b = 1,
  // and the result is 4e-200 * 1.25 = 5e-200.
  return big * std::sqrt(a * a + b * b);
}

// Coefficients c(m), m = -(n-1)..n-1, of the step profile v over one period:
// c(m) = (1/perd) integral of v(x) exp(-i m K x) dx, held in coef[m + n - 1].
void step_coefficients(int ieps, const CVector& v, const RVector& xs, double perd, double two_pi,
                       int n, CVector& coef) {
  const double K = two_pi / perd;
  CVector d(ieps);
  d[0] = cplx(0.0, 0.0);
  // Subtracting the constant v[0] changes no coefficient with m != 0, and it removes segment 0,
  // the one that would need the wrap-around from the end of the period.
  for (int k = 1; k < ieps; ++k) d[k] = v[k] - v[0];
  cplx c0 = v[0] * xs[0];
  for (int k = 1; k < ieps; ++k) c0 += v[k] * (xs[k] - xs[k - 1]);
  // Segment 0 also fills whatever remains between the last boundary and the end of the period; the
  // term is zero when xs ends at perd.
  c0 += v[0] * (perd - xs[ieps - 1]);
  coef.assign(2 * n - 1, cplx(0.0, 0.0));
  coef[n - 1] = c0 / perd;
  RVector sn(ieps), cs(ieps);
  for (int m = -(n - 1); m <= n - 1; ++m) {
    if (m == 0) continue;
    const double mK = m * K;
    for (int k = 0; k < ieps; ++k) {
      const double phi = xs[k] * mK;
      sn[k] = std::sin(phi);
      cs[k] = std::cos(phi);
    }
    const double den = two_pi * m;
    cplx sum(0.0, 0.0);
    // The term of segment 1 vanishes (d(1) = 0); its predecessor is segment ieps.
    for (int k = 1; k < ieps; ++k) {
      const double sd = (sn[k] - sn[k - 1]) / den;
      const double cd = (cs[k] - cs[k - 1]) / den;
      // Integrating exp(-i m K x) over a segment gives (delta sin + i delta cos)/(2 pi m), hence
      // sines in the real part. With xs = {0.75, 1.5}, perd = 1.5 and m = 1 the phases are pi and
      // 2 pi, so sd = 0, cd = 2/(2 pi) and c(1) = i (v[1] - v[0])/pi.
      sum += d[k] * cplx(sd, cd);
    }
    coef[m + n - 1] = sum;
  }
}

// Entry (i, j) depends only on i - j, which runs over -(n-1)..n-1; the shift by n - 1 maps that
// onto the 2n - 1 entries of coef.
void fill_toeplitz(int n, const CVector& coef, CMatrix& T) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) T(i, j) = coef[i - j + n - 1];
}

}  // namespace

void fourier_eps_piecewise_conical(int ieps, CVector& v, const RVector& xs, int n, CMatrix& E,
                                   CMatrix& A) {
  if (n < 1 || ieps < 1) return;
  const double perd = period_block.perd;
  const double two_pi = period_block.pi + period_block.pi;
  CVector coef;
  step_coefficients(ieps, v, xs, perd, two_pi, n, coef);
  fill_toeplitz(n, coef, E);
  // E must be complete before this point, since the values are overwritten by their reciprocals
  // for A. Each v[k] has to be nonzero, and a caller that needs the original values must keep a
  // copy.
  for (int k = 0; k < ieps; ++k) v[k] = 1.0 / v[k];
  step_coefficients(ieps, v, xs, perd, two_pi, n, coef);
  fill_toeplitz(n, coef, A);
}

void field_blocks_grating_conical(int n, int n_mat, CMatrix& V_te, CMatrix& V_tm,
                                  const CVector& W_te, const CVector& W_tm, const CMatrix& A,
                                  const CMatrix& Einv, const CMatrix& Ainv, double ky,
                                  const RVector& kx, CMatrix& work1, CMatrix& work2,
                                  const CVector& q1, const CVector& q2, CMatrix& M1, CMatrix& M2,
                                  CMatrix& M3, CMatrix& M4) {
  (void)Ainv;
  if (n < 1) return;
  // Second components (H'x, Ex): V_te for the TE modes; Ex = A V_tm for the TM modes,
  // whose eigenvectors are profiles of H'y.
  numerics::mul_mat(n, A, V_tm, work1);
  // The second components use the eigenvectors as passed in, so M3 has to be filled before V_te
  // and V_tm are divided by their eigenvalues below. It also frees work1 for reuse.
  M3.fill(cplx(0.0, 0.0));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      M3(i, j) = V_te(i, j);
      M3(n + i, n + j) = work1(i, j);
    }
  M4 = M3;
  (void)n_mat;

  for (int j = 0; j < n; ++j) {
    const cplx rte = 1.0 / W_te[j];
    const cplx rtm = 1.0 / W_tm[j];
    for (int i = 0; i < n; ++i) {
      V_te(i, j) *= rte;
      V_tm(i, j) *= rtm;
    }
  }
  // work2 := Einv Kx V_tm W_tm^-1 (the Ey of the TM modes, up to ky).
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) work1(i, j) = kx[i] * V_tm(i, j);
  numerics::mul_mat(n, Einv, work1, work2);

  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      M1(i, j) = -V_te(i, j) * q1[j];
      M1(i, n + j) = ky * work2(i, j);
      M1(n + i, j) = (ky * kx[i]) * V_te(i, j);
      M1(n + i, n + j) = V_tm(i, j) * q2[j];
    }
  // Reversing the direction of a mode changes the sign of q. Only the diagonal blocks are
  // proportional to q1 or q2, so M2 flips those and keeps the ky coupling blocks.
  M2 = M1;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      M2(i, j) = -M1(i, j);
      M2(n + i, n + j) = -M1(n + i, n + j);
    }
}

void field_blocks_grating_conical_alt(int n, int n_mat, double r, const CMatrix& V_1,
                                      const CMatrix& V_2, const CVector& w_1, const CVector& w_2,
                                      const CMatrix& unused, const CMatrix& P, const CMatrix& Q,
                                      double ky, const RVector& kx, CMatrix& work1,
                                      CMatrix& work2, const CVector& p_1, const CVector& p_2,
                                      CMatrix& O_1, CMatrix& O_2, CMatrix& O_3, CMatrix& O_4) {
  (void)unused;
  (void)n_mat;
  if (n < 1) return;
  CMatrix PQ(n);
  numerics::mul_mat(n, P, Q, PQ);
  numerics::mul_mat(n, PQ, V_2, work1);  // P Q V_2
  O_1.fill(cplx(0.0, 0.0));
  O_3.fill(cplx(0.0, 0.0));
  // The coupling blocks carry this factor, so r must be nonzero; at ky = 0 they vanish and the two
  // families decouple.
  const double f = ky / r;
  for (int j = 0; j < n; ++j) {
    const cplx r1 = 1.0 / w_1[j];
    const cplx r2 = 1.0 / w_2[j];
    for (int i = 0; i < n; ++i) {
      O_1(i, j) = V_1(i, j);
      O_1(n + i, n + j) = V_2(i, j);
      // The scaled vectors go to scratch or straight into O_3, so V_1 and V_2 stay unchanged,
      // unlike in field_blocks_grating_conical.
      work2(i, j) = V_2(i, j) * r2;
      O_3(i, j) = V_1(i, j) * p_1[j];
      O_3(i, n + j) = (f * kx[i]) * work2(i, j);
      O_3(n + i, j) = (f * kx[i]) * (V_1(i, j) * r1);
      O_3(n + i, n + j) = work1(i, j) * p_2[j];
    }
  }
  O_2 = O_1;
  O_4 = O_3;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      O_4(i, j) = -O_3(i, j);
      O_4(n + i, n + j) = -O_3(n + i, n + j);
    }
}

void eigen_matrix_conical(int n, const CMatrix& E, const CMatrix& unused, const CMatrix& Ainv,
                          double slant, double ky, const RVector& kx, CMatrix& M) {
  (void)unused;
  // Clearing first matters: blocks (2, 1) and (3, 0) are never assigned, and four others receive
  // only their diagonals. With n < 1 the matrix is still cleared.
  M.fill(cplx(0.0, 0.0));
  if (n < 1) return;
  const double s = std::sin(slant), c = std::cos(slant);
  CMatrix G(n), P1(n), P2(n), P3(n);
  // G = (c^2 E + s^2 Ainv)^-1. At zero slant G = E^-1 and P3 reduces to Ainv, while the four
  // diagonal blocks and the blocks (0, 3) and (1, 2) vanish with s.
  numerics::inv_comb_mat(n, c, s, E, Ainv, G);
  numerics::lapack::gemm(G, Ainv, P1);
  numerics::lapack::gemm(Ainv, G, P2);
  numerics::lapack::gemm(P2, E, P3);
  const double ky2 = ky * ky;
  // Block (r, k) of M starts at row r n, column k n (0-based block indices).
  auto at = [&](int r, int k, int i, int j) -> cplx& { return M(r * n + i, k * n + j); };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double dij = i == j ? 1.0 : 0.0;
      at(0, 1, i, j) = -c * ky * G(i, j) * kx[j];
      at(0, 2, i, j) = -c * dij + c * ky2 * G(i, j);
      at(0, 3, i, j) = -s * ky * dij + s * ky * P1(i, j);
      at(1, 1, i, j) = s * P2(i, j) * kx[j];
      at(1, 2, i, j) = s * ky * dij - s * ky * P2(i, j);
      at(1, 3, i, j) = -c * ky2 * dij + c * P3(i, j);
      at(2, 0, i, j) = c * (dij * kx[i] * kx[i] - E(i, j));
      at(3, 1, i, j) = c * (dij - kx[i] * G(i, j) * kx[j]);
      at(3, 2, i, j) = c * ky * kx[i] * G(i, j);
      at(3, 3, i, j) = s * kx[i] * P1(i, j);
    }
    at(0, 0, j, j) = s * kx[j];
    at(1, 0, j, j) = c * ky * kx[j];
    at(2, 2, j, j) = s * kx[j];
    at(2, 3, j, j) = -c * ky * kx[j];
  }
}

// Takes the products ready-made, so Q must have been formed with the same slant as passed here.
// For a uniform layer, where Ainv = E, the products G Ainv and Ainv G of eigen_matrix_conical are
// the identity and both functions give the same matrix.
void eigen_matrix_conical_alt(int n, const CMatrix& P, const CMatrix& Q, const CMatrix& R,
                              double slant, double ky, const RVector& kx, CMatrix& M) {
  M.fill(cplx(0.0, 0.0));
  if (n < 1) return;
  const double s = std::sin(slant), c = std::cos(slant);
  const double ky2 = ky * ky;
  auto at = [&](int r, int k, int i, int j) -> cplx& { return M(r * n + i, k * n + j); };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double dij = i == j ? 1.0 : 0.0;
      at(0, 1, i, j) = -c * ky * Q(i, j) * kx[j];
      at(0, 2, i, j) = -c * dij + c * ky2 * Q(i, j);
      at(1, 3, i, j) = -c * ky2 * dij + c * R(i, j);
      at(2, 0, i, j) = c * (dij * kx[i] * kx[i] - P(i, j));
      at(3, 1, i, j) = c * (dij - kx[i] * Q(i, j) * kx[j]);
      at(3, 2, i, j) = c * ky * kx[i] * Q(i, j);
    }
    at(0, 0, j, j) = s * kx[j];
    at(1, 0, j, j) = c * ky * kx[j];
    at(1, 1, j, j) = s * kx[j];
    at(2, 2, j, j) = s * kx[j];
    at(2, 3, j, j) = -c * ky * kx[j];
    at(3, 3, j, j) = s * kx[j];
  }
}

void half_inverse_blocks_conical(const CVector& kz, cplx eps, CMatrix& H1, CMatrix& H2,
                                 CMatrix& H3, CMatrix& H4, int n, int n_mat) {
  (void)n_mat;
  H1.fill(cplx(0.0, 0.0));
  H2.fill(cplx(0.0, 0.0));
  H3.fill(cplx(0.0, 0.0));
  H4.fill(cplx(0.0, 0.0));
  for (int i = 0; i < n; ++i) {
    const cplx y_te = kz[i];
    // The TM admittance has the opposite sign and needs eps nonzero. With kz = 1.5 and eps = 2.25,
    // H1 holds 0.75 for TE and -1/3 for TM, and H3 the negatives.
    const cplx y_tm = kz[i] / (-eps);
    H1(i, i) = y_te / 2.0;
    H1(n + i, n + i) = y_tm / 2.0;
    H3(i, i) = -y_te / 2.0;
    H3(n + i, n + i) = -y_tm / 2.0;
    H2(i, i) = H2(n + i, n + i) = cplx(0.5, 0.0);
    H4(i, i) = H4(n + i, n + i) = cplx(0.5, 0.0);
  }
}

void order_rotation_conical(int sgn, double phi_i, const RVector& kx, double ky, int n,
                            RVector& c, RVector& s, bool& underflow) {
  underflow = false;
  // The test keeps a negative n from turning into a huge unsigned size.
  c.assign(n > 0 ? n : 0, 0.0);
  s.assign(n > 0 ? n : 0, 0.0);
  double s_prev = 0.0;
  for (int j = 0; j < n; ++j) {
    const double g = order_modulus(kx[j], ky);
    if (g != 0.0) {
      // For kx = 3, ky = 4 the modulus is 5, giving c = 0.6 and s = 0.8 times sgn.
      c[j] = kx[j] / g;
      s[j] = sgn * ky / g;
    } else if (kx[j] == 0.0 && ky == 0.0) {
      c[j] = std::cos(phi_i);
      s[j] = std::sin(phi_i);
    } else {
      underflow = true;
      c[j] = kx[j];
      s[j] = s_prev;
    }
    s_prev = s[j];
  }
}

void coupling_profile_conical(bool lsave, bool lpoly, const CVector& kz_1, const CVector& kz_2,
                              double ky, double phi_i, const RVector& kx, cplx eps_1, cplx eps_2,
                              double perd, CMatrix& M1, CMatrix& M2, CMatrix& M3, CMatrix& M4,
                              int n, int n_mat, double x0, double y0, const RVector& xs,
                              const RVector& ys, int ns) {
  (void)lsave;
  (void)n_mat;
  if (n < 1) return;
  // The angle between the in-plane wave vectors of orders j and i from the per-order
  // bases; this also covers the order with kx = ky = 0, whose basis is the azimuth's.
  RVector co, si;
  bool underflow = false;
  order_rotation_conical(1, phi_i, kx, ky, n, co, si, underflow);
  RVector g(n);
  for (int i = 0; i < n; ++i) g[i] = order_modulus(kx[i], ky);
  const bool equal_media = eps_1 == eps_2;
  const cplx d_eps = eps_1 - eps_2;

  auto F = [&](cplx gk, int i, int j) -> cplx {
    const double dk = kx[j] - kx[i];
    if (lpoly) return planar::polygon_coefficient(gk, dk, perd, xs, ys, ns);
    // The cosine integral follows from the Jacobi-Anger expansion: order difference m picks the
    // term i^m J_m(y0 gk), and a shift of the profile by x0 adds only the phase exp(i x0 dk). With
    // y0 = 0 only m = 0 survives, as at a flat interface.
    const int m = i - j;
    return numerics::i_power(m) * numerics::bessel_j(false, m, y0 * gk) * std::exp(kI * (x0 * dk));
  };

  for (int j = 0; j < n; ++j) {      // order of medium 1 (columns)
    for (int i = 0; i < n; ++i) {    // order of medium 2 (rows)
      const cplx v = kz_1[j];
      const cplx w = kz_2[i];
      const double c_ij = co[i] * co[j] + si[i] * si[j];
      // This is the sine of the angle from order i to order j. It vanishes for i = j, so an order
      // couples its own TE and TM parts only through other orders.
      const double s_ij = co[i] * si[j] - si[i] * co[j];
      const double u_ij = g[i] * g[j];
      const cplx g1 = v - w, g2 = -(v + w), g3 = v + w, g4 = w - v;
      cplx Q1, Q2, Q3, Q4;
      if (i == j) {
        // On the diagonal eps_1 - eps_2 = v^2 - w^2, so each kernel (eps_1 - eps_2)/g_k
        // is a plain sum or difference of v and w: no 0/0 for equal media.
        Q1 = (v + w) * F(g1, i, j);
        Q2 = (w - v) * F(g2, i, j);
        Q3 = (v - w) * F(g3, i, j);
        Q4 = -(v + w) * F(g4, i, j);
      } else if (equal_media) {
        // Without a contrast there is no coupling between different orders. The case needs its own
        // branch because g1 can be 0 here, for example for orders +1 and -1 at normal incidence,
        // whose kz are equal.
        Q1 = Q2 = Q3 = Q4 = cplx(0.0, 0.0);
      } else {
        Q1 = d_eps * F(g1, i, j) / g1;
        Q2 = d_eps * F(g2, i, j) / g2;
        Q3 = d_eps * F(g3, i, j) / g3;
        Q4 = d_eps * F(g4, i, j) / g4;
      }
      // The division by w turns fields into amplitudes of medium 2, so kz_2 must be nonzero, as
      // must eps_1 below.
      const cplx alpha = c_ij / (2.0 * w);
      const cplx beta = s_ij * v / (2.0 * w * eps_1);
      const cplx gamma = s_ij / 2.0;
      const cplx t_plus = (c_ij * w * v + u_ij) / (2.0 * w * eps_1);
      const cplx t_minus = (c_ij * w * v - u_ij) / (2.0 * w * eps_1);
      // TE and TM alternate here, whereas the mode matrices above keep them in separate halves;
      // the two layouts cannot be combined without reordering.
      const int r0 = 2 * i, r1 = 2 * i + 1, k0 = 2 * j, k1 = 2 * j + 1;
      // Flat-interface check with v = 1, w = 1.5 and i = j: Q1 = 2.5 and alpha = 1/3 give a TE
      // entry of 0.833, and Q2 = 0.5 gives 0.167 in M2. Equal media give 1 and 0.
      M1(r0, k0) = Q1 * alpha;
      M1(r0, k1) = -Q1 * beta;
      M1(r1, k0) = Q1 * gamma;
      M1(r1, k1) = Q1 * t_plus;
      M2(r0, k0) = Q2 * alpha;
      M2(r0, k1) = Q2 * beta;
      M2(r1, k0) = Q2 * gamma;
      M2(r1, k1) = -Q2 * t_minus;
      M3(r0, k0) = -Q3 * alpha;
      M3(r0, k1) = Q3 * beta;
      M3(r1, k0) = Q3 * gamma;
      M3(r1, k1) = Q3 * t_minus;
      M4(r0, k0) = -Q4 * alpha;
      M4(r0, k1) = -Q4 * beta;
      M4(r1, k0) = Q4 * gamma;
      M4(r1, k1) = -Q4 * t_plus;
    }
  }
}

}  // namespace conical

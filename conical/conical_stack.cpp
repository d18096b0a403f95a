#include "conical/conical_stack.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "conical/conical_layers.h"
#include "conical/period_block.h"
#include "materials_io/text_records.h"
#include "numerics/eigenmodes.h"
#include "numerics/matrix_ops.h"
#include "numerics/recursion.h"
#include "numerics/wavevectors.h"
#include "planar/grating_layer.h"
#include "planar/slanted_modes.h"
#include "platform/platform.h"

namespace conical {

namespace {

void trace(const ConicalRun& run, const char* label) {
  if (run.l_info) platform::console_write(label);
}

// exp(i q d) as the complex exponential of (-Im q d, Re q d).
cplx phase_factor(cplx q, double d) {
  return std::exp(cplx(-q.imag() * d, q.real() * d));
}

}  // namespace

void set_kx_orders_conical(int iomin, int n, double K, double k_div, double kx0, double ky,
                           RVector& kx, IVector& idx, RVector& k2) {
  if (n < 1) return;
  kx.resize(n);
  idx.resize(n);
  k2.resize(n);
  for (int i = 0; i < n; ++i) {
    idx[i] = i;
    const double m = static_cast<double>(iomin + i);
    kx[i] = m * K / k_div + kx0;
    k2[i] = kx[i] * kx[i] + ky * ky;
  }
}

void homogeneous_layer_conical(int n, CMatrix& Y, CMatrix& X, const CVector& kz, cplx eps,
                               double d) {
  if (n < 1) return;
  Y.fill(cplx(0.0, 0.0));
  X.fill(cplx(0.0, 0.0));
  for (int i = 0; i < n; ++i) {
    Y(i, i) = kz[i];
    Y(n + i, n + i) = kz[i] / (-eps);
    const cplx e = phase_factor(kz[i], d);
    X(i, i) = e;
    X(n + i, n + i) = e;
  }
}

void rot_mat(int sgn, double phi_i, const RVector& kx, double ky, CMatrix& Q1, CMatrix& Q2,
             CMatrix& Q3, CMatrix& Q4, int n, int n_mat) {
  (void)n_mat;
  if (n < 1) return;
  RVector c, s;
  bool underflow = false;
  order_rotation_conical(sgn, phi_i, kx, ky, n, c, s, underflow);
  if (underflow) materials_io::console_message("error in rot_mat");
  Q1.fill(cplx(0.0, 0.0));
  Q2.fill(cplx(0.0, 0.0));
  Q3.fill(cplx(0.0, 0.0));
  Q4.fill(cplx(0.0, 0.0));
  for (int j = 0; j < n; ++j) {
    Q1(j, j) = Q1(n + j, n + j) = cplx(c[j], 0.0);
    Q4(j, j) = Q4(n + j, n + j) = cplx(c[j], 0.0);
    Q2(j, n + j) = Q2(n + j, j) = cplx(s[j], 0.0);
    Q3(j, n + j) = Q3(n + j, j) = cplx(-s[j], 0.0);
  }
}

void propagate_conical(double d, const CVector& q1, const CVector& q2, CMatrix& C, CMatrix& D,
                       int n, int n_mat) {
  if (n < 1) return;
  CVector e(n_mat);
  for (int i = 0; i < n; ++i) {
    e[i] = phase_factor(q1[i], d);
    e[n + i] = phase_factor(q2[i], d);
  }
  for (int c = 0; c < n_mat; ++c)
    for (int r = 0; r < n_mat; ++r) {
      C(r, c) *= e[r] * e[c];
      D(r, c) *= e[c];
    }
}

void homogeneous_blocks_conical(int n, int n_mat, cplx eps, double ky, const RVector& kx,
                                const CVector& kz, CMatrix& M1, CMatrix& M2, CMatrix& M3,
                                CMatrix& M4) {
  const cplx zero(0.0, 0.0);
  numerics::scalar_mat(n_mat, M1, zero);
  numerics::scalar_mat(n_mat, M2, zero);
  numerics::scalar_mat(n_mat, M3, zero);
  numerics::scalar_mat(n_mat, M4, zero);
  for (int i = 0; i < n; ++i) {
    const cplx u(kx[i] * ky, 0.0);
    const cplx v = -(kz[i] * kz[i] + ky * ky);
    M1(i, i) = -kz[i];
    M1(i, n + i) = u;
    M1(n + i, i) = u;
    M1(n + i, n + i) = kz[i] * eps;
    M2(i, i) = kz[i];
    M2(i, n + i) = u;
    M2(n + i, i) = u;
    M2(n + i, n + i) = -kz[i] * eps;
    M3(i, i) = M3(n + i, n + i) = v;
    M4(i, i) = M4(n + i, n + i) = v;
  }
}

void halfspace_modes_conical(const CVector& kz, cplx eps, CMatrix& M1, CMatrix& M2,
                             CMatrix& M3, CMatrix& M4, int n, int n_mat) {
  (void)n_mat;
  if (n < 1) return;
  M1.fill(cplx(0.0, 0.0));
  M2.fill(cplx(0.0, 0.0));
  M3.fill(cplx(0.0, 0.0));
  M4.fill(cplx(0.0, 0.0));
  for (int i = 0; i < n; ++i) {
    M1(i, i) = M1(n + i, n + i) = cplx(1.0, 0.0);
    M2(i, i) = M2(n + i, n + i) = cplx(1.0, 0.0);
    M3(i, i) = kz[i];
    M3(n + i, n + i) = kz[i] / (-eps);
    M4(i, i) = -M3(i, i);
    M4(n + i, n + i) = -M3(n + i, n + i);
  }
}

void split_slanted_modes_conical(int n, CVector& W, CMatrix& VR) {
  if (n < 1) return;
  // Flux toward the substrate: Re sum(Ey conj(H'x)) - Re sum(Ex conj(H'y)).
  std::vector<planar::FluxTerm> flux;
  flux.reserve(2 * n);
  for (int m = 0; m < n; ++m) {
    flux.push_back(planar::FluxTerm{m, 2 * n + m, 1.0});
    flux.push_back(planar::FluxTerm{n + m, 3 * n + m, -1.0});
  }
  planar::split_modes_by_direction(4 * n, W, VR, flux);
}

double run_bytes_conical(int n) {
  if (n > std::numeric_limits<int>::max() / 12) return HUGE_VAL;
  const double dn = n, dm = 2.0 * dn;
  const double matrices = (6.0 * dm * dm + 2.0 * dn * dn) * sizeof(cplx);
  const double vectors = dn * (2.0 * sizeof(double) + sizeof(int) + 4.0 * sizeof(cplx));
  return matrices + vectors;
}

void start_run_conical(ConicalRun& run, int iomin, int n, double lambda, double theta_i,
                       double phi_i, cplx nk_sup, double d_sup, bool l_info) {
  const double pi = period_block.pi;
  run.n = n;
  run.n_mat = 2 * n;
  run.iomin = iomin;
  run.l_info = l_info;
  run.lambda = lambda;
  run.theta_i = theta_i;
  run.phi_i = phi_i;
  run.nk_sup = nk_sup;
  run.d_sup = d_sup;

  run.k0 = (pi + pi) / lambda;
  const double k0sq = run.k0 * run.k0;
  const double nr = nk_sup.real(), ni = nk_sup.imag();
  run.eps_sup = cplx((nr * nr - ni * ni) * k0sq, 2.0 * nr * ni * k0sq);
  run.K = (pi + pi) / period_block.perd;
  run.kx0 = run.k0 * nr * std::sin(theta_i) * std::cos(phi_i);
  run.ky = run.k0 * nr * std::sin(theta_i) * std::sin(phi_i);
  set_kx_orders_conical(iomin, n, run.K, 1.0, run.kx0, run.ky, run.kx, run.idx, run.k2);

  run.kz_sup.assign(n, cplx(0.0, 0.0));
  numerics::calc_kz(n, true, run.eps_sup, run.idx, run.k2, run.kz_sup);
  numerics::count_prop_orders(n, run.eps_sup.real(), run.k2, run.idx, run.nprop_sup,
                              run.ifirst_sup);

  const int m = run.n_mat;
  run.C.resize(m);
  run.D.resize(m);
  run.M1.resize(m);
  run.M2.resize(m);
  run.M3.resize(m);
  run.M4.resize(m);
  run.q1.assign(n, cplx(0.0, 0.0));
  run.q2.assign(n, cplx(0.0, 0.0));
  run.S.resize(n);
  run.work.resize(n);
}

void join_substrate_conical(ConicalRun& run, cplx nk_sub, double d_sub) {
  const int n = run.n;
  run.nk_sub = nk_sub;
  run.d_sub = d_sub;
  run.eps_sub = (run.k0 * run.k0 * nk_sub) * nk_sub;
  run.kz_sub.assign(n, cplx(0.0, 0.0));
  numerics::calc_kz(n, true, run.eps_sub, run.idx, run.k2, run.kz_sub);
  numerics::count_prop_orders(n, run.eps_sub.real(), run.k2, run.idx, run.nprop_sub,
                              run.ifirst_sub);
  homogeneous_layer_conical(n, run.C, run.D, run.kz_sub, run.eps_sub, d_sub);
}

void rotate_to_fixed_frame(ConicalRun& run) {
  rot_mat(1, run.phi_i, run.kx, run.ky, run.M1, run.M2, run.M3, run.M4, run.n, run.n_mat);
  trace(run, "rt_link : rot");
  numerics::rt_link_gen(run.M1, run.M2, run.M3, run.M4, run.C, run.D, run.n_mat);
}

void join_homogeneous_layer_conical(ConicalRun& run, cplx eps, double d) {
  const int n = run.n;
  CVector kz(n);
  numerics::calc_kz(n, true, eps, run.idx, run.k2, kz);
  homogeneous_blocks_conical(n, run.n_mat, eps, run.ky, run.kx, kz, run.M1, run.M2, run.M3,
                             run.M4);
  // The modes away from the substrate are (M2, M4), not (M1, -M3), once kx ky is not 0:
  // the general steps are needed.
  trace(run, "rti_link: g1 ");
  numerics::rti_link_gen(run.M1, run.M2, run.M3, run.M4, run.C, run.D, run.n_mat);
  propagate_conical(d, kz, kz, run.C, run.D, n, run.n_mat);
  trace(run, "rt_link : g1");
  numerics::rt_link_gen(run.M1, run.M2, run.M3, run.M4, run.C, run.D, run.n_mat);
}

// Joining a profiled interface. Below it the state is in field form in the fixed frame,
// on medium 2's side of the reference plane; the coupling matrices give medium 2's
// amplitudes (t_2, r_2) from medium 1's (t_1, r_1) in each order's TE/TM basis. So:
//  1. rti_link_gen(Kc, Ks, -Ks, Kc): back to field form (f, h) in the order bases;
//  2. rti_link_layer(I, diag(Y_2)): with f = t + r, h = Y_2 (t - r), C maps t_2 to r_2;
//  3. rti_link_gen(M1, M2, M3, M4) of the de-interleaved coupling matrices: since
//     t_2 = M1 t_1 + M2 r_1 and r_2 = M3 t_1 + M4 r_1, C now maps t_1 to r_1, and D
//     (times M1 + M2 C) still maps to the transmitted amplitudes;
//  4. rt_link_layer(I, diag(Y_1)): field form on medium 1's side;
//  5. rt_link_gen(Kc, Ks, -Ks, Kc): the fixed frame again.
// A flat interface makes step 3 the continuity of f and h, so that steps 2 to 4 cancel.
void join_profiled_interface_conical(ConicalRun& run, cplx eps_1, cplx eps_2, bool lpoly,
                                     const RVector& xs, const RVector& ys, double x0,
                                     double y0) {
  const int n = run.n, m = run.n_mat;
  CVector kz_1(n), kz_2(n);
  numerics::calc_kz(n, true, eps_1, run.idx, run.k2, kz_1);
  numerics::calc_kz(n, true, eps_2, run.idx, run.k2, kz_2);
  const int ns = lpoly ? static_cast<int>(std::min(xs.size(), ys.size())) : 0;
  coupling_profile_conical(false, lpoly, kz_1, kz_2, run.ky, run.phi_i, run.kx, eps_1, eps_2,
                           period_block.perd, run.M1, run.M2, run.M3, run.M4, n, m, x0, y0, xs,
                           ys, ns);
  trace(run, "rt_link : j23");

  // De-interleave: row 2i -> i (TE), 2i + 1 -> n + i (TM), columns likewise.
  CMatrix P1(m), P2(m), P3(m), P4(m);
  auto pos = [n](int k) { return (k % 2 == 0) ? k / 2 : n + k / 2; };
  for (int c = 0; c < m; ++c)
    for (int r = 0; r < m; ++r) {
      const int pr = pos(r), pc = pos(c);
      P1(pr, pc) = run.M1(r, c);
      P2(pr, pc) = run.M2(r, c);
      P3(pr, pc) = run.M3(r, c);
      P4(pr, pc) = run.M4(r, c);
    }

  CMatrix Kc(m), Ks(m), Ksn(m), Kc2(m);
  rot_mat(1, run.phi_i, run.kx, run.ky, Kc, Ks, Ksn, Kc2, n, m);
  numerics::rti_link_gen(Kc, Ks, Ksn, Kc2, run.C, run.D, m);

  CMatrix I(m), Y(m), unused1(m), unused2(m);
  halfspace_modes_conical(kz_2, eps_2, I, unused1, Y, unused2, n, m);
  numerics::rti_link_layer(I, Y, run.C, run.D, m);
  numerics::rti_link_gen(P1, P2, P3, P4, run.C, run.D, m);
  halfspace_modes_conical(kz_1, eps_1, I, unused1, Y, unused2, n, m);
  numerics::rt_link_layer(I, Y, run.C, run.D, m);

  numerics::rt_link_gen(Kc, Ks, Ksn, Kc2, run.C, run.D, m);
}

void join_grating_layer_conical(ConicalRun& run, const CMatrix& E, const CMatrix& A, double d,
                                double slant_deg) {
  if (slant_deg == 0.0)
    join_unslanted_grating_conical(run, E, A, d);
  else
    join_slanted_grating_conical(run, E, A, d, slant_deg);
}

void join_unslanted_grating_conical(ConicalRun& run, const CMatrix& E, const CMatrix& A,
                                    double d) {
  const int n = run.n, m = run.n_mat;
  int info = 0;
  CMatrix Einv = E, Ainv = A;
  numerics::inv_mat(n, Einv, info);
  numerics::inv_mat(n, Ainv, info);

  CMatrix M(n), V_te(n), V_tm(n);
  CVector W_te(n), W_tm(n);
  run.q1.assign(n, cplx(0.0, 0.0));
  run.q2.assign(n, cplx(0.0, 0.0));
  planar::eig_matrix_te(n, E, run.kx, M);
  numerics::eig_modes(n, M, run.ky, run.q1, W_te, V_te);
  planar::eig_matrix_tm(n, Einv, Ainv, run.kx, run.S, M);
  numerics::eig_modes(n, M, run.ky, run.q2, W_tm, V_tm);
  field_blocks_grating_conical(n, m, V_te, V_tm, W_te, W_tm, A, Einv, Ainv, run.ky, run.kx,
                               run.S, run.work, run.q1, run.q2, run.M1, run.M2, run.M3, run.M4);

  trace(run, "rti_link: g45");
  numerics::rti_link_gen(run.M1, run.M2, run.M3, run.M4, run.C, run.D, m);
  propagate_conical(d, run.q1, run.q2, run.C, run.D, n, m);
  trace(run, "rt_link : g45");
  numerics::rt_link_gen(run.M1, run.M2, run.M3, run.M4, run.C, run.D, m);
}

void join_slanted_grating_conical(ConicalRun& run, const CMatrix& E, const CMatrix& A, double d,
                                  double slant_deg) {
  const int n = run.n, m = run.n_mat, N = 4 * n;
  int info = 0;
  CMatrix Einv = E, Ainv = A;
  numerics::inv_mat(n, Einv, info);
  numerics::inv_mat(n, Ainv, info);

  const double sigma = slant_deg * period_block.pi / 180.0;
  CMatrix M(N), V(N);
  CVector W(N);
  eigen_matrix_conical(n, E, Einv, Ainv, sigma, run.ky, run.kx, M);
  numerics::eig_gen_sorted(1, N, M, W, V);
  split_slanted_modes_conical(n, W, V);

  run.q1.assign(W.begin(), W.begin() + m);
  run.q2.assign(W.begin() + m, W.end());
  for (int c = 0; c < m; ++c)
    for (int r = 0; r < m; ++r) {
      run.M1(r, c) = V(r, c);
      run.M2(r, c) = V(r, m + c);
      run.M3(r, c) = V(m + r, c);
      run.M4(r, c) = V(m + r, m + c);
    }

  trace(run, "rti_link: g45");
  numerics::rti_link_gen(run.M1, run.M2, run.M3, run.M4, run.C, run.D, m);
  planar::propagate_slanted(d / std::cos(sigma), run.q2, run.q1, run.C, run.D, m);
  trace(run, "rt_link : g45");
  numerics::rt_link_gen(run.M1, run.M2, run.M3, run.M4, run.C, run.D, m);

  // The layer's modes are expressed in x - z tan(slant): above it the orders carry the
  // phase of the lateral shift d tan(slant), which is taken out again here.
  const double shift = d * std::tan(sigma);
  CVector S(m);
  for (int i = 0; i < n; ++i) S[i] = S[n + i] = std::exp(cplx(0.0, -run.kx[i] * shift));
  for (int c = 0; c < m; ++c) {
    const cplx sc = 1.0 / S[c];
    for (int r = 0; r < m; ++r) {
      run.C(r, c) = S[r] * run.C(r, c) * sc;
      run.D(r, c) *= sc;
    }
  }
}

void rotate_to_order_frames(ConicalRun& run) {
  rot_mat(1, run.phi_i, run.kx, run.ky, run.M1, run.M2, run.M3, run.M4, run.n, run.n_mat);
  trace(run, "rt_link : rot");
  numerics::rti_link_gen(run.M1, run.M2, run.M3, run.M4, run.C, run.D, run.n_mat);
}

void join_superstrate_conical(ConicalRun& run) {
  halfspace_modes_conical(run.kz_sup, run.eps_sup, run.M1, run.M2, run.M3, run.M4, run.n,
                          run.n_mat);
  trace(run, "rti_link: sup");
  numerics::rti_link_layer(run.M1, run.M3, run.C, run.D, run.n_mat);
  propagate_conical(run.d_sup, run.kz_sup, run.kz_sup, run.C, run.D, run.n, run.n_mat);
}

void scale_cross_blocks_conical(ConicalRun& run) {
  const int n = run.n;
  const cplx kappa = run.k0 * run.nk_sup;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) {
      run.C(j, n + k) *= kappa;
      run.C(n + k, j) /= kappa;
      run.D(j, n + k) *= run.k0;
      run.D(n + k, j) /= run.k0;
    }
}

}  // namespace conical

#include "conical/conical_stack.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "conical/conical_layers.h"
#include "conical/period_block.h"
#include "materials_io/text_records.h"
#include "numerics/block_diag.h"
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

// propagate_conical on a block-diagonal state: only the block-diagonal elements, the
// others being 0.
void propagate_blocks(double d, const CVector& q1, const CVector& q2, CMatrix& C, CMatrix& D,
                      int n) {
  for (int i = 0; i < n; ++i) {
    const int r[2] = {i, n + i};
    const cplx e[2] = {numerics::phase_factor(q1[i], d), numerics::phase_factor(q2[i], d)};
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < 2; ++a) {
        C(r[a], r[b]) *= e[a] * e[b];
        D(r[a], r[b]) *= e[b];
      }
  }
}

// Y = (kz, kz/(-eps)), the admittances of both families of a homogeneous medium.
void admittances_conical(const CVector& kz, cplx eps, CVector& Y, int n) {
  for (int i = 0; i < n; ++i) {
    Y[i] = kz[i];
    Y[n + i] = kz[i] / (-eps);
  }
}

// Gives each vector the length of a block-diagonal vector, 4n.
void fit_blocks(int n, std::initializer_list<CVector*> vs) {
  for (CVector* v : vs) v->resize(4 * static_cast<std::size_t>(n > 0 ? n : 0));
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
    const cplx e = numerics::phase_factor(kz[i], d);
    X(i, i) = e;
    X(n + i, n + i) = e;
  }
}

void rotation_blocks(int sgn, double phi_i, const RVector& kx, double ky, int n, CVector& Kc,
                     CVector& Ks, CVector& Ksn) {
  fit_blocks(n, {&Kc, &Ks, &Ksn});
  if (n < 1) return;
  RVector c, s;
  bool underflow = false;
  order_rotation_conical(sgn, phi_i, kx, ky, n, c, s, underflow);
  if (underflow) materials_io::console_message("error in rot_mat");
  const cplx zero(0.0, 0.0);
  for (int j = 0; j < n; ++j) {
    const cplx cj(c[j], 0.0), sj(s[j], 0.0), msj(-s[j], 0.0);
    Kc[j] = Kc[3 * n + j] = cj;
    Kc[n + j] = Kc[2 * n + j] = zero;
    Ks[j] = Ks[3 * n + j] = zero;
    Ks[n + j] = Ks[2 * n + j] = sj;
    Ksn[j] = Ksn[3 * n + j] = zero;
    Ksn[n + j] = Ksn[2 * n + j] = msj;
  }
}

void rot_mat(int sgn, double phi_i, const RVector& kx, double ky, CMatrix& Q1, CMatrix& Q2,
             CMatrix& Q3, CMatrix& Q4, int n, int n_mat) {
  (void)n_mat;
  if (n < 1) return;
  CVector Kc, Ks, Ksn;
  rotation_blocks(sgn, phi_i, kx, ky, n, Kc, Ks, Ksn);
  numerics::blk_to_full(n, Kc, Q1);
  numerics::blk_to_full(n, Ks, Q2);
  numerics::blk_to_full(n, Ksn, Q3);
  numerics::blk_to_full(n, Kc, Q4);
}

void propagate_conical(double d, const CVector& q1, const CVector& q2, CMatrix& C, CMatrix& D,
                       int n, int n_mat) {
  if (n < 1) return;
  CVector e(n_mat);
  for (int i = 0; i < n; ++i) {
    e[i] = numerics::phase_factor(q1[i], d);
    e[n + i] = numerics::phase_factor(q2[i], d);
  }
  for (int c = 0; c < n_mat; ++c)
    for (int r = 0; r < n_mat; ++r) {
      C(r, c) *= e[r] * e[c];
      D(r, c) *= e[c];
    }
}

void homogeneous_blocks_vec(int n, cplx eps, double ky, const RVector& kx, const CVector& kz,
                            CVector& M1, CVector& M2, CVector& M3, CVector& M4) {
  fit_blocks(n, {&M1, &M2, &M3, &M4});
  const cplx zero(0.0, 0.0);
  for (int i = 0; i < n; ++i) {
    const cplx u(kx[i] * ky, 0.0);
    const cplx v = -(kz[i] * kz[i] + ky * ky);
    M1[i] = -kz[i];
    M1[n + i] = u;
    M1[2 * n + i] = u;
    M1[3 * n + i] = kz[i] * eps;
    M2[i] = kz[i];
    M2[n + i] = u;
    M2[2 * n + i] = u;
    M2[3 * n + i] = -kz[i] * eps;
    M3[i] = M3[3 * n + i] = v;
    M3[n + i] = M3[2 * n + i] = zero;
    M4[i] = M4[3 * n + i] = v;
    M4[n + i] = M4[2 * n + i] = zero;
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
  if (n < 1) return;
  CVector V1, V2, V3, V4;
  homogeneous_blocks_vec(n, eps, ky, kx, kz, V1, V2, V3, V4);
  numerics::blk_to_full(n, V1, M1);
  numerics::blk_to_full(n, V2, M2);
  numerics::blk_to_full(n, V3, M3);
  numerics::blk_to_full(n, V4, M4);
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

double run_bytes_conical(int n, const planar::StackKinds& kinds, int /*ipol*/,
                         bool matrix_files) {
  if (n > std::numeric_limits<int>::max() / 12) return HUGE_VAL;
  const double dn = n;
  const bool coupling = run_calls_library_conical(kinds);
  const bool toeplitz = kinds.grating || kinds.slanted;
  // Counted in matrices of order n (one of order 2n is 4), beside the whole run's 26
  // (state and mode matrices of order 2n, two work matrices). The workspace of the full
  // steps: the LU factors, the right-hand sides and their transpose (order 2n), and the
  // identity of the inverses of a grating.
  const double steps = coupling ? 12.0 + (toeplitz ? 1.0 : 0.0) : 0.0;
  double layer = 0.0;
  // An unslanted grating: E, A, their inverses, the eigen-matrix and the eigenvectors of
  // both families. A profiled interface: its four coupling matrices reordered by family.
  if (kinds.grating) layer = std::fmax(layer, 7.0 + steps);
  if (kinds.profiled) layer = std::fmax(layer, 16.0 + steps);
  // A slanted grating: E, A, their inverses and, of order 4n, the eigen-matrix, the
  // eigenvectors and while these are reordered their copy, beside the inverse's identity
  // or the workspace that another coupling layer before it left; then its steps.
  if (kinds.slanted) {
    layer = std::fmax(layer, 52.0 + (kinds.coupling > 1 ? steps : 1.0));
    layer = std::fmax(layer, 36.0 + steps);
  }
  // The superstrate step: a second product (order 2n) and, for full matrices, the
  // columns through the films above the last coupling layer.
  const double last = coupling ? steps + 4.0 : 0.0;
  if (coupling) layer = std::fmax(layer, last + (matrix_files ? 4.0 : 0.0));
  // The text of a diffraction-matrix file, 37 characters per element of order 2n, while
  // its string grows: up to three times that.
  if (matrix_files) layer = std::fmax(layer, last + 3.0 * 37.0 * 4.0 / sizeof(cplx));
  const double matrices = (26.0 + layer) * dn * dn * sizeof(cplx);
  // Vectors of n elements (order set, kz, block-diagonal matrices, the eigen solver's,
  // the row products' strips) and the points, segments or samples of one record with
  // their scratch.
  return matrices + 8192.0 * dn + 128.0 * static_cast<double>(kinds.max_values);
}

bool run_calls_library_conical(const planar::StackKinds& kinds) {
  return kinds.profiled || kinds.grating || kinds.slanted;
}

void start_run_conical(ConicalRun& run, int iomin, int n, double lambda, double theta_i,
                       double phi_i, cplx nk_sup, double d_sup, bool l_info,
                       numerics::RtColumns columns) {
  const double pi = period_block.pi;
  run.n = n;
  run.n_mat = 2 * n;
  run.iomin = iomin;
  run.l_info = l_info;
  run.full_matrices = columns == numerics::RtColumns::all;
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
  fit_blocks(n, {&run.Kc, &run.Ks, &run.Ks_neg, &run.film.A2, &run.film.A1, &run.film.B2,
                 &run.film.B1});
  run.blk_state = true;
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
  run.blk_state = true;
}

void rotate_to_fixed_frame(ConicalRun& run) {
  const int n = run.n;
  rotation_blocks(1, run.phi_i, run.kx, run.ky, n, run.Kc, run.Ks, run.Ks_neg);
  trace(run, "rt_link : rot");
  // The forward step with A2 = B1 = Kc, A1 = Ks, B2 = -Ks.
  if (run.blk_state)
    numerics::rt_link_blk_diag(run.Kc, run.Ks, run.Ks_neg, run.Kc, run.C, run.D, n);
  else
    numerics::rt_link_blk(run.Kc, run.Ks, run.Ks_neg, run.Kc, run.C, run.D, n, &run.ws);
}

namespace {

// The film's steps.
void join_film_conical(ConicalRun& run, cplx eps, double d) {
  const int n = run.n;
  CVector kz(n);
  numerics::calc_kz(n, true, eps, run.idx, run.k2, kz);
  numerics::MediumModes& m = run.film;
  homogeneous_blocks_vec(n, eps, run.ky, run.kx, kz, m.A2, m.A1, m.B2, m.B1);
  // The modes away from the substrate are (M2, M4), not (M1, -M3), once kx ky is not 0:
  // the general steps are needed, in their block-diagonal forms.
  if (run.blk_state) {
    numerics::rti_link_blk_diag(m.A2, m.A1, m.B2, m.B1, run.C, run.D, n);
    propagate_blocks(d, kz, kz, run.C, run.D, n);
  } else {
    numerics::rti_link_blk(m.A2, m.A1, m.B2, m.B1, run.C, run.D, n, &run.ws);
    propagate_conical(d, kz, kz, run.C, run.D, n, run.n_mat);
  }
  if (run.blk_state)
    numerics::rt_link_blk_diag(m.A2, m.A1, m.B2, m.B1, run.C, run.D, n);
  else
    numerics::rt_link_blk(m.A2, m.A1, m.B2, m.B1, run.C, run.D, n, &run.ws);
}

}  // namespace

void join_homogeneous_layer_conical(ConicalRun& run, cplx eps, double d) {
  // Both steps are traced, also when the film is held back.
  trace(run, "rti_link: g1 ");
  trace(run, "rt_link : g1");
  if (run.defer_films && !run.blk_state)
    run.films_above.push_back({eps, d});
  else
    join_film_conical(run, eps, d);
}

void join_films_above_conical(ConicalRun& run) {
  for (const numerics::Film& f : run.films_above) join_film_conical(run, f.eps, f.d);
  run.films_above.clear();
}

// Joining a profiled interface. Below it the state is in field form in the fixed frame,
// on medium 2's side of the reference plane; the coupling matrices give medium 2's
// amplitudes (t_2, r_2) from medium 1's (t_1, r_1) in each order's TE/TM basis. So:
//  1. the inverse step with (Kc, Ks, -Ks, Kc): back to field form (f, h) in the order
//     bases (rti_link_blk, the rotation blocks being per-order 2 x 2);
//  2. the inverse step with A = I, B = diag(Y_2) (rti_link_admittance): with f = t + r,
//     h = Y_2 (t - r), C maps t_2 to r_2;
//  3. rti_link_gen(M1, M2, M3, M4) of the de-interleaved coupling matrices: since
//     t_2 = M1 t_1 + M2 r_1 and r_2 = M3 t_1 + M4 r_1, C now maps t_1 to r_1, and D
//     (times M1 + M2 C) still maps to the transmitted amplitudes;
//  4. the forward step with A = I, B = diag(Y_1) (rt_link_admittance): field form on
//     medium 1's side;
//  5. the forward step with (Kc, Ks, -Ks, Kc) (rt_link_blk): the fixed frame again.
// A flat interface makes step 3 the continuity of f and h, so that steps 2 to 4 cancel.
void join_profiled_interface_conical(ConicalRun& run, cplx eps_1, cplx eps_2, bool lpoly,
                                     const RVector& xs, const RVector& ys, double x0,
                                     double y0) {
  join_films_above_conical(run);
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

  run.blk_state = false;
  rotation_blocks(1, run.phi_i, run.kx, run.ky, n, run.Kc, run.Ks, run.Ks_neg);
  numerics::rti_link_blk(run.Kc, run.Ks, run.Ks_neg, run.Kc, run.C, run.D, n, &run.ws);

  CVector Y(m);
  admittances_conical(kz_2, eps_2, Y, n);
  numerics::rti_link_admittance(Y, run.C, run.D, m, &run.ws);
  numerics::rti_link_gen(P1, P2, P3, P4, run.C, run.D, m, &run.ws);
  admittances_conical(kz_1, eps_1, Y, n);
  numerics::rt_link_admittance(Y, run.C, run.D, m, &run.ws);

  numerics::rt_link_blk(run.Kc, run.Ks, run.Ks_neg, run.Kc, run.C, run.D, n, &run.ws);
}

void join_grating_layer_conical(ConicalRun& run, const CMatrix& E, const CMatrix& A, double d,
                                double slant_deg) {
  if (slant_deg == 0.0)
    join_unslanted_grating_conical(run, E, A, d);
  else
    join_slanted_grating_conical(run, E, A, d, slant_deg);
}

namespace {

// The start of a grating layer: the films held back joined below it, and the inverses
// Einv := E^-1 and Ainv := A^-1 of its Toeplitz matrices.
void begin_grating_layer(ConicalRun& run, const CMatrix& E, const CMatrix& A, CMatrix& Einv,
                         CMatrix& Ainv) {
  join_films_above_conical(run);
  run.blk_state = false;
  int info = 0;
  Einv = E;
  Ainv = A;
  numerics::inv_mat(run.n, Einv, info, &run.ws);
  numerics::inv_mat(run.n, Ainv, info, &run.ws);
}

}  // namespace

void join_unslanted_grating_conical(ConicalRun& run, const CMatrix& E, const CMatrix& A,
                                    double d) {
  const int n = run.n, m = run.n_mat;
  CMatrix Einv, Ainv;
  begin_grating_layer(run, E, A, Einv, Ainv);

  CMatrix M(n), V_te(n), V_tm(n);
  CVector W_te(n), W_tm(n);
  run.q1.assign(n, cplx(0.0, 0.0));
  run.q2.assign(n, cplx(0.0, 0.0));
  planar::eig_matrix_te(n, E, run.kx, M);
  numerics::eig_modes(n, M, run.ky, run.q1, W_te, V_te, &run.ws);
  planar::eig_matrix_tm(n, Einv, Ainv, run.kx, run.S, M);
  numerics::eig_modes(n, M, run.ky, run.q2, W_tm, V_tm, &run.ws);
  field_blocks_grating_conical(n, m, V_te, V_tm, W_te, W_tm, A, Einv, Ainv, run.ky, run.kx,
                               run.S, run.work, run.q1, run.q2, run.M1, run.M2, run.M3, run.M4);

  trace(run, "rti_link: g45");
  numerics::rti_link_grating(run.M1, run.M2, run.M3, run.C, run.D, n, &run.ws);
  propagate_conical(d, run.q1, run.q2, run.C, run.D, n, m);
  trace(run, "rt_link : g45");
  numerics::rt_link_grating(run.M1, run.M2, run.M3, run.C, run.D, n, &run.ws);
}

void join_slanted_grating_conical(ConicalRun& run, const CMatrix& E, const CMatrix& A, double d,
                                  double slant_deg) {
  const int n = run.n, m = run.n_mat, N = 4 * n;
  CMatrix Einv, Ainv;
  begin_grating_layer(run, E, A, Einv, Ainv);

  const double sigma = slant_deg * period_block.pi / 180.0;
  CMatrix M(N), V(N);
  CVector W(N);
  eigen_matrix_conical(n, E, Einv, Ainv, sigma, run.ky, run.kx, M);
  numerics::eig_gen_sorted(1, N, M, W, V, &run.ws);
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
  numerics::rti_link_gen(run.M1, run.M2, run.M3, run.M4, run.C, run.D, m, &run.ws);
  planar::propagate_slanted(d / std::cos(sigma), run.q2, run.q1, run.C, run.D, m);
  trace(run, "rt_link : g45");
  numerics::rt_link_gen(run.M1, run.M2, run.M3, run.M4, run.C, run.D, m, &run.ws);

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

void join_superstrate_conical(ConicalRun& run) {
  const int n = run.n;
  rotation_blocks(1, run.phi_i, run.kx, run.ky, n, run.Kc, run.Ks, run.Ks_neg);
  trace(run, "rt_link : rot");
  trace(run, "rti_link: sup");
  // In each order's basis the superstrate's modes are A = I, B = diag(Y); the rotation's
  // fields f = Kc f' + Ks h', h = -Ks f' + Kc h' give them in the fixed frame:
  // A2 = Kc + Ks Y, B2 = -Ks + Kc Y toward the substrate, A1 = Kc - Ks Y, B1 = -Ks - Kc Y
  // away from it.
  CVector A2, A1, B2, B1;
  fit_blocks(n, {&A2, &A1, &B2, &B1});
  for (int i = 0; i < n; ++i) {
    const cplx c = run.Kc[i], s = run.Ks[n + i];
    const cplx y1 = run.kz_sup[i], y2 = run.kz_sup[i] / (-run.eps_sup);
    const cplx sy1 = s * y1, sy2 = s * y2, cy1 = c * y1, cy2 = c * y2;
    A2[i] = c;
    A2[n + i] = sy2;
    A2[2 * n + i] = sy1;
    A2[3 * n + i] = c;
    B2[i] = cy1;
    B2[n + i] = -s;
    B2[2 * n + i] = -s;
    B2[3 * n + i] = cy2;
    A1[i] = c;
    A1[n + i] = -sy2;
    A1[2 * n + i] = -sy1;
    A1[3 * n + i] = c;
    B1[i] = -cy1;
    B1[n + i] = -s;
    B1[2 * n + i] = -s;
    B1[3 * n + i] = -cy2;
  }
  if (run.blk_state) {
    numerics::rti_link_blk_diag(A2, A1, B2, B1, run.C, run.D, n);
    propagate_blocks(run.d_sup, run.kz_sup, run.kz_sup, run.C, run.D, n);
    return;
  }
  const int j0 = -run.iomin;
  const IVector order0{j0, n + j0};
  const IVector* cols = run.full_matrices ? nullptr : &order0;
  if (run.films_above.empty()) {
    numerics::rti_link_blk(A2, A1, B2, B1, run.C, run.D, n, &run.ws, cols);
  } else {
    std::vector<numerics::MediumModes> films;
    std::vector<CVector> e;
    numerics::held_films(n, run.films_above, run.idx, run.k2, [&](const CVector& kz, cplx eps) {
      numerics::MediumModes m;
      homogeneous_blocks_vec(n, eps, run.ky, run.kx, kz, m.A2, m.A1, m.B2, m.B1);
      return m;
    }, films, e);
    numerics::rti_link_films(n, 2, films, e, {A2, A1, B2, B1}, run.C, run.D, &run.ws, cols);
    run.films_above.clear();
  }
  propagate_conical(run.d_sup, run.kz_sup, run.kz_sup, run.C, run.D, n, run.n_mat);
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
